// The story calendar: pure functions between axis keys, day numbers (whole days from 1 January
// 1970, proleptic Gregorian, astronomical years) and text. Everything is UTC; nothing throws.

export interface TimelineCalendar {
  enabled: boolean;
  epoch_date: string;
  days_per_unit: number;
  date_field_id: string | null;
}

export type Granularity = 'day' | 'month' | 'year';

export const CALENDAR_OFF: TimelineCalendar = Object.freeze({
  enabled: false,
  epoch_date: '',
  days_per_unit: 1,
  date_field_id: null,
}) as TimelineCalendar;

const MS_PER_DAY = 86_400_000;
const LIMIT_DAYS = 100_000_000;
const MONTHS = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];

// To the nearest integer, halves towards positive infinity.
const round = (x: number) => Math.floor(x + 0.5);

// A UTC date at midnight for year/month(0-based)/day, the year set apart so that 0 to 99 are
// not read as 1900s.
function utcDate(year: number, monthIndex: number, day: number): Date {
  const date = new Date(Date.UTC(2000, monthIndex, day));
  date.setUTCFullYear(year, date.getUTCMonth(), date.getUTCDate());
  return date;
}

export function ymdToDayNumber(year: number, month: number, day: number): number {
  // Month and day resolved in 2000, a leap year; 29 February then rolls over where it must.
  const inLeapYear = utcDate(2000, month - 1, day);
  const date = new Date(Date.UTC(2000, 0, 1));
  date.setUTCFullYear(year, inLeapYear.getUTCMonth(), inLeapYear.getUTCDate());
  const n = date.getTime() / MS_PER_DAY;
  return Number.isFinite(n) && Math.abs(n) <= LIMIT_DAYS ? n : NaN;
}

export interface Ymd {
  y: number;
  m: number;
  d: number;
}

export function dayNumberToYmd(n: number): Ymd {
  const date = new Date(round(n) * MS_PER_DAY);
  return { y: date.getUTCFullYear(), m: date.getUTCMonth() + 1, d: date.getUTCDate() };
}

const inDateRange = (n: number) => Number.isFinite(n) && Math.abs(round(n)) <= LIMIT_DAYS;

export function isoToDayNumber(text: string): number | null {
  const match = /^(-?\d{1,6})-(\d{1,2})-(\d{1,2})$/.exec(String(text ?? '').trim());
  if (!match) return null;
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])];
  if (m < 1 || m > 12 || d < 1 || d > 31) return null;
  const n = ymdToDayNumber(y, m, d);
  return Number.isFinite(n) ? n : null;
}

export function dayNumberToIso(n: number): string {
  if (!inDateRange(n)) return '';
  const { y, m, d } = dayNumberToYmd(n);
  const year = (y < 0 ? '-' : '') + String(Math.abs(y)).padStart(4, '0');
  return `${year}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

// The day of key 0, when the calendar can be used at all.
function startDay(calendar: TimelineCalendar | null | undefined): number | null {
  if (!calendar || !calendar.enabled) return null;
  const perUnit = calendar.days_per_unit;
  if (typeof perUnit !== 'number' || !Number.isFinite(perUnit) || perUnit === 0) return null;
  return isoToDayNumber(calendar.epoch_date);
}

export function keyToDayNumber(key: number, calendar: TimelineCalendar | null | undefined): number | null {
  const start = startDay(calendar);
  if (start === null) return null;
  const n = round(start + key * calendar!.days_per_unit);
  return Number.isFinite(n) ? n : null;
}

export function dayNumberToKey(day: number, calendar: TimelineCalendar | null | undefined): number | null {
  const start = startDay(calendar);
  if (start === null) return null;
  const key = (day - start) / calendar!.days_per_unit;
  return Number.isFinite(key) ? key : null;
}

export function daysPerStep(step: number, calendar: TimelineCalendar | null | undefined): number {
  const perUnit = calendar?.days_per_unit;
  const days = typeof perUnit === 'number' && !Number.isNaN(perUnit) && perUnit !== 0 ? perUnit : 1;
  return Math.abs(step * days);
}

export function granularityForStep(days: number): Granularity {
  if (days < 45) return 'day';
  if (days < 730) return 'month';
  return 'year';
}

export function formatDayNumber(n: number, granularity: Granularity | string): string {
  if (!inDateRange(n)) return '';
  const { y, m, d } = dayNumberToYmd(n);
  const year = y >= 1 ? String(y) : `${1 - y} BC`;
  const month = MONTHS[m - 1].slice(0, 3);
  if (granularity === 'year') return year;
  if (granularity === 'month') return `${month} ${year}`;
  return `${d} ${month} ${year}`;
}

export function formatKeyAsDate(key: number, calendar: TimelineCalendar | null | undefined, granularity: Granularity | string): string | null {
  const day = keyToDayNumber(key, calendar);
  return day === null ? null : formatDayNumber(day, granularity);
}

export function formatDaySpan(days: number): string {
  const text = (n: number, unit: string) => `${n} ${unit}${n === 1 ? '' : 's'}`;
  if (days === 0) return '0 days';
  if (days < 1) return text(round(days * 24), 'hour');
  if (days < 14) return text(round(days), 'day');
  if (days < 61) return text(round(days / 7), 'week');
  if (days < 730) return text(round(days / 30.44), 'month');
  return text(round(days / 365.25), 'year');
}

export function formatElapsed(keys: number, calendar: TimelineCalendar | null | undefined): string | null {
  if (!calendar || !calendar.enabled) return null;
  const perUnit = calendar.days_per_unit;
  if (typeof perUnit !== 'number' || !Number.isFinite(perUnit) || perUnit === 0) return null;
  const days = Math.abs(keys * perUnit);
  return Number.isFinite(days) ? formatDaySpan(days) : null;
}

export function pluralizeUnit(label: string, count: number): string {
  const word = String(label ?? '').trim().toLowerCase() || 'unit';
  if (Math.abs(count) === 1) return word;
  if (/[^aeiou]y$/.test(word)) return `${word.slice(0, -1)}ies`;
  if (word === 'epoch' || word === 'monarch' || word === 'stomach') return `${word}s`;
  if (/(s|x|z|ch|sh)$/.test(word)) return `${word}es`;
  return `${word}s`;
}

export type DateOrder = 'mdy' | 'dmy';

export function localDateOrder(language: string | null | undefined = typeof navigator === 'undefined' ? null : navigator.language): DateOrder {
  return typeof language === 'string' && /^en-us(?![A-Za-z0-9_])/i.test(language) ? 'mdy' : 'dmy';
}

function monthFromName(name: string): number | null {
  const word = name.toLowerCase().replace(/\.$/, '');
  const full = MONTHS.findIndex((m) => m.toLowerCase() === word);
  if (full >= 0) return full + 1;
  const short = MONTHS.findIndex((m) => m.slice(0, 3).toLowerCase() === word);
  return short >= 0 ? short + 1 : null;
}

// A date from checked parts, or none.
function dateOf(y: number, m: number | null, d: number): number | null {
  if (m === null || m < 1 || m > 12 || d < 1 || d > 31) return null;
  const n = ymdToDayNumber(y, m, d);
  return Number.isFinite(n) ? n : null;
}

export function parseStoryDate(text: string | null | undefined, order?: DateOrder | null): number | null {
  const s = String(text ?? '').trim().replace(/,/g, ' ').replace(/\s+/g, ' ');
  if (s === '') return null;
  const iso = isoToDayNumber(s);
  if (iso !== null) return iso;
  let match = /^(\d{4})[/.](\d{1,2})[/.](\d{1,2})$/.exec(s);
  if (match) {
    const n = dateOf(Number(match[1]), Number(match[2]), Number(match[3]));
    if (n !== null) return n;
  }
  match = /^(\d{1,2})[-/.](\d{1,2})[-/.](\d{4})$/.exec(s);
  if (match) {
    const [a, b, y] = [Number(match[1]), Number(match[2]), Number(match[3])];
    let parts: [number, number] | null = null;
    if (a > 12) parts = [b, a];
    else if (b > 12) parts = [a, b];
    else if (order === 'mdy') parts = [a, b];
    else if (order === 'dmy') parts = [b, a];
    if (parts) {
      const n = dateOf(y, parts[0], parts[1]);
      if (n !== null) return n;
    }
  }
  match = /^(\d{1,2}) ([A-Za-z.]+) (\d{4})$/.exec(s);
  if (match) {
    const n = dateOf(Number(match[3]), monthFromName(match[2]), Number(match[1]));
    if (n !== null) return n;
  }
  match = /^([A-Za-z.]+) (\d{1,2}) (\d{4})$/.exec(s);
  if (match) {
    const n = dateOf(Number(match[3]), monthFromName(match[1]), Number(match[2]));
    if (n !== null) return n;
  }
  match = /^([A-Za-z.]+) (\d{4})$/.exec(s);
  if (match) {
    const n = dateOf(Number(match[2]), monthFromName(match[1]), 1);
    if (n !== null) return n;
  }
  match = /^(\d{4})$/.exec(s);
  if (match) return dateOf(Number(match[1]), 1, 1);
  return null;
}

export interface DatedEvent {
  story_date_label: string;
  story_sort_key: number;
}

// Proposes a calendar from the events whose story-date text reads as a date.
export function detectCalendar(events: readonly DatedEvent[]): { calendar: TimelineCalendar | null; matched: number } {
  const pairs: { x: number; y: number }[] = [];
  for (const event of events) {
    const y = parseStoryDate(event.story_date_label);
    const x = event.story_sort_key;
    if (y !== null && typeof x === 'number' && Number.isFinite(x)) pairs.push({ x, y });
  }
  if (pairs.length === 0) return { calendar: null, matched: 0 };
  const on = (epoch: number, perUnit: number): TimelineCalendar => ({
    ...CALENDAR_OFF,
    enabled: true,
    epoch_date: dayNumberToIso(epoch),
    days_per_unit: perUnit,
  });
  if (new Set(pairs.map((p) => p.x)).size < 2) {
    return { calendar: on(pairs[0].y - pairs[0].x, 1), matched: pairs.length };
  }
  const meanX = pairs.reduce((s, p) => s + p.x, 0) / pairs.length;
  const meanY = pairs.reduce((s, p) => s + p.y, 0) / pairs.length;
  let num = 0;
  let den = 0;
  for (const p of pairs) {
    num += (p.x - meanX) * (p.y - meanY);
    den += (p.x - meanX) ** 2;
  }
  let slope = num / den;
  if (!Number.isFinite(slope) || !(slope > 0)) slope = 1;
  slope = round(slope * 10_000) / 10_000;
  const intercept = meanY - slope * meanX;
  return { calendar: on(round(intercept), slope), matched: pairs.length };
}
