// The time board's geometry as pure functions: the axis range and widths, zoom and fit, ruler
// ticks and their labels, period rows, event label widths, the stacking of events into rows,
// gap labels and the snapping of moved events.
import type { Density } from './lanes';
import {
  dayNumberToKey,
  dayNumberToYmd,
  formatElapsed,
  keyToDayNumber,
  pluralizeUnit,
  ymdToDayNumber,
  type TimelineCalendar,
} from './storyCalendar';
import type { Measure } from './textWidth';

export interface DensitySizes {
  rowHeight: number;
  dot: number;
  barHeight: number;
  shortestBar: number;
  widestLabel: number;
  labelTop: number;
  // The marker line, from the row's top.
  markerLine: number;
}

const sizes = (rowHeight: number, dot: number, barHeight: number, shortestBar: number, widestLabel: number, labelTop: number): DensitySizes => ({
  rowHeight,
  dot,
  barHeight,
  shortestBar,
  widestLabel,
  labelTop,
  markerLine: Math.round((labelTop - 4) / 2),
});

export const DENSITY: Record<Density, DensitySizes> = {
  compact: sizes(34, 9, 6, 18, 220, 13),
  comfortable: sizes(52, 9, 7, 20, 260, 14),
  detailed: sizes(92, 10, 8, 22, 300, 15),
};

export const MIN_SCALE = 0.02;
export const MAX_SCALE = 240;
export const START_SCALE = 24;
export const LANE_PAD_TOP = 12;
export const LANE_PAD_BOTTOM = 4;
export const MIN_LANE_HEIGHT = 60;
export const NAME_COLUMN = { start: 200, min: 140, max: 420 };
export const RULER_PERIOD_TOP = 42;
export const RULER_PERIOD_ROW = 24;
export const PERIOD_HEIGHT = 20;
export const ITEM_GAP = 14;
export const TICK_CAP = 1500;
export const NICE_STEPS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000];

export const clampScale = (scale: number) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, scale));
export const clampNameColumn = (width: number) => Math.min(NAME_COLUMN.max, Math.max(NAME_COLUMN.min, width));

export interface Span {
  start: number;
  end: number | null;
}

export interface AxisRange {
  dataMin: number;
  dataMax: number;
  min: number;
  max: number;
}

// The data range over events and periods, and the range with its margin on both sides.
export function axisRange(events: readonly Span[], markers: readonly Span[]): AxisRange {
  let lo = Infinity;
  let hi = -Infinity;
  for (const s of [...events, ...markers]) {
    for (const k of [s.start, s.end]) {
      if (k === null || !Number.isFinite(k)) continue;
      lo = Math.min(lo, k);
      hi = Math.max(hi, k);
    }
  }
  if (lo === Infinity) [lo, hi] = [0, 10];
  if (hi - lo < 1) hi = lo + 1;
  const margin = Math.max(1, 0.04 * (hi - lo));
  return { dataMin: lo, dataMax: hi, min: lo - margin, max: hi + margin };
}

export const keyToX = (key: number, range: Pick<AxisRange, 'min'>, scale: number) => (key - range.min) * scale;
export const xToKey = (x: number, range: Pick<AxisRange, 'min'>, scale: number) => range.min + x / scale;

export const visibleWidth = (boardWidth: number, nameColumn: number) => Math.max(200, boardWidth - nameColumn);

export function trackWidth(visible: number, range: AxisRange, scale: number, rightmostLabel: number): number {
  return Math.max(visible, (range.max - range.min) * scale, rightmostLabel + 48);
}

// The horizontal scroll that keeps `key` under the anchor after a change of scale.
export const anchoredScroll = (key: number, range: Pick<AxisRange, 'min'>, scale: number, anchor: number) =>
  Math.max(0, (key - range.min) * scale - anchor);

// The scale that fits the story: a first guess, then up to four corrections while the track
// (measured at each scale by the caller) is wider than the visible width.
export function fitScale(range: AxisRange, visible: number, trackAt: (scale: number) => number): number {
  const span = Math.max(1, range.dataMax - range.dataMin);
  const room = Math.max(200, visible - 180);
  let scale = room > 0 && span > 0 ? clampScale(room / (span * 1.12)) : START_SCALE;
  for (let i = 0; i < 4; i++) {
    const track = trackAt(scale);
    if (!(track > visible + 1)) break;
    scale = clampScale((scale * 0.98 * visible) / track);
  }
  return scale;
}

export function niceStep(atLeast: number): number {
  return NICE_STEPS.find((s) => s >= atLeast) ?? NICE_STEPS[NICE_STEPS.length - 1];
}

export interface Tick {
  key: number;
  x: number;
  label: string;
}

export interface Ticks {
  major: Tick[];
  minor: Tick[];
  // Whether the ticks are calendar dates (no zero line then).
  calendar: boolean;
}

const MONTHS = [
  'January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December',
];

export const yearLabel = (y: number) => (y <= 0 ? `${1 - y} BC` : String(y));

const round3 = (v: number) => Math.round(v * 1000) / 1000;

function numericTicks(range: AxisRange, scale: number, unitLabel: string): Ticks {
  const n = niceStep(56 / scale);
  const unit = unitLabel.trim() || 'Day';
  const list = (step: number, label: (v: number) => string) => {
    const out: Tick[] = [];
    for (let i = Math.ceil(range.min / step); out.length < TICK_CAP; i++) {
      const key = i * step || 0;
      if (key > range.max) break;
      out.push({ key, x: keyToX(key, range, scale), label: label(round3(key)) });
    }
    return out;
  };
  return { major: list(5 * n, (v) => `${unit} ${v}`), minor: list(n, (v) => String(v)), calendar: false };
}

// Ruler ticks: days, months or years when the calendar gives both ends a day, else numbers.
export function rulerTicks(range: AxisRange, scale: number, calendar: TimelineCalendar, unitLabel: string): Ticks {
  const dayMin = keyToDayNumber(range.min, calendar);
  const dayMax = keyToDayNumber(range.max, calendar);
  if (dayMin === null || dayMax === null) return numericTicks(range, scale, unitLabel);
  const perUnit = Math.abs(calendar.days_per_unit);
  const p = scale / (perUnit === 0 ? 1 : perUnit);
  const lo = Math.min(dayMin, dayMax);
  const hi = Math.max(dayMin, dayMax);
  const major: Tick[] = [];
  const minor: Tick[] = [];
  const tick = (day: number, label: string): Tick | null => {
    const key = dayNumberToKey(day, calendar);
    if (key === null || key < range.min || key > range.max) return null;
    return { key, x: keyToX(key, range, scale), label };
  };
  const push = (list: Tick[], t: Tick | null) => {
    if (t && list.length < TICK_CAP) list.push(t);
  };
  const first = dayNumberToYmd(lo);
  const last = dayNumberToYmd(hi);
  if (p * 28 >= 64) {
    const d = [1, 2, 7].find((s) => s * p >= 26) ?? 14;
    for (let y = first.y, m = first.m; (y < last.y || (y === last.y && m <= last.m)) && major.length < TICK_CAP; ) {
      push(major, tick(ymdToDayNumber(y, m, 1), `${MONTHS[m - 1]} ${yearLabel(y)}`));
      const days = ymdToDayNumber(m === 12 ? y + 1 : y, m === 12 ? 1 : m + 1, 1) - ymdToDayNumber(y, m, 1);
      for (let day = 1; day <= (d === 14 ? 15 : days) && minor.length < TICK_CAP; day += d) push(minor, tick(ymdToDayNumber(y, m, day), String(day)));
      if (++m > 12) [m, y] = [1, y + 1];
    }
    if (major.length === 0 || major[0].key > range.min) {
      major.unshift({ key: range.min, x: 0, label: `${MONTHS[first.m - 1]} ${yearLabel(first.y)}` });
    }
  } else if (p * 30.44 >= 18) {
    const m = [1, 2, 3, 6].find((s) => s * 30.44 * p >= 40) ?? 6;
    for (let y = first.y; y <= last.y && (major.length < TICK_CAP || minor.length < TICK_CAP); y++) {
      push(major, tick(ymdToDayNumber(y, 1, 1), yearLabel(y)));
      for (let month = 1; month <= 12; month += m) push(minor, tick(ymdToDayNumber(y, month, 1), MONTHS[month - 1].slice(0, 3)));
    }
    if (major.length === 0 || major[0].key > range.min) major.unshift({ key: range.min, x: 0, label: yearLabel(first.y) });
  } else {
    const n = niceStep(44 / (p * 365.2425));
    for (let y = Math.ceil(first.y / n) * n; y <= last.y && minor.length < TICK_CAP; y += n) {
      push(minor, tick(ymdToDayNumber(y, 1, 1), yearLabel(y)));
    }
    for (let y = Math.ceil(first.y / (10 * n)) * 10 * n; y <= last.y && major.length < TICK_CAP; y += 10 * n) {
      push(major, tick(ymdToDayNumber(y, 1, 1), `${yearLabel(y)}s`));
    }
  }
  return { major, minor, calendar: true };
}

// Which tick labels are shown: a major one when it has room up to the next major tick, minor ones
// left to right when they lie inside the track and keep clear of the last one shown. A label
// starts at its tick plus `TICK_LABEL_OFFSET`.
export const TICK_LABEL_OFFSET = 4;

export function shownTickLabels(ticks: Ticks, track: number, measure: Measure): { major: boolean[]; minor: boolean[] } {
  const major = ticks.major.map((t, i) => {
    const next = i + 1 < ticks.major.length ? ticks.major[i + 1].x : track;
    return next - t.x >= measure(t.label, 'major') + 12;
  });
  let lastEnd = -Infinity;
  const minor = ticks.minor.map((t) => {
    const left = t.x + TICK_LABEL_OFFSET;
    const right = left + measure(t.label, 'minor');
    if (left < 2 || right > track - 2 || left < lastEnd + 8) return false;
    lastEnd = right;
    return true;
  });
  return { major, minor };
}

export interface PeriodInput {
  id: string;
  label: string;
  start_key: number;
  end_key: number | null;
}

export interface PlacedPeriod<M extends PeriodInput = PeriodInput> {
  marker: M;
  left: number;
  right: number;
  row: number;
  labelWidth: number;
  // The room the label may take from the period's left edge.
  labelRoom: number;
  ranged: boolean;
}

const hasEnd = (start: number, end: number | null | undefined): end is number =>
  end !== null && end !== undefined && Number.isFinite(end) && end > start;

// Periods stacked into ruler rows, each with the room its label gets.
export function placePeriods<M extends PeriodInput>(
  markers: readonly M[],
  range: AxisRange,
  scale: number,
  track: number,
  measure: Measure,
): { periods: PlacedPeriod<M>[]; rows: number } {
  const items = markers.map((marker) => {
    const left = keyToX(marker.start_key, range, scale);
    const labelWidth = measure(marker.label, 'period');
    const ranged = hasEnd(marker.start_key, marker.end_key);
    const right = ranged ? left + Math.max(16, keyToX(marker.end_key!, range, scale) - left) : left + labelWidth + 18;
    return { marker, left, right, row: 0, labelWidth, labelRoom: 0, ranged };
  });
  items.sort((a, b) => a.left - b.left || (a.marker.id < b.marker.id ? -1 : a.marker.id > b.marker.id ? 1 : 0));
  const rowEnds: number[] = [];
  for (const item of items) {
    let row = rowEnds.findIndex((end) => end <= item.left + 0.5);
    if (row < 0) row = rowEnds.length;
    rowEnds[row] = item.right;
    item.row = row;
  }
  for (let row = 0; row < rowEnds.length; row++) {
    const inRow = items.filter((i) => i.row === row);
    inRow.forEach((item, i) => {
      const r = item.right - item.left - 14;
      const next = i + 1 < inRow.length ? inRow[i + 1].left : track;
      item.labelRoom = item.labelWidth + 2 <= r ? r : Math.max(r, Math.min(item.labelWidth + 2, next - item.left - 15));
    });
  }
  return { periods: items, rows: rowEnds.length };
}

export const rulerHeight = (periodRows: number) => RULER_PERIOD_TOP + RULER_PERIOD_ROW * periodRows + (periodRows > 0 ? 6 : 0);

// The description as one line: white space runs made one space, cut after 68 characters past 70.
export function notesLine(description: string): string {
  const text = description.replace(/\s+/g, ' ').trim();
  const chars = [...text];
  return chars.length > 70 ? `${chars.slice(0, 68).join('')}…` : text;
}

export interface LabelParts {
  title: string;
  dateLine: string;
  notes: string;
  people: number;
  readingBadge: boolean;
  clashSign: boolean;
}

export function eventLabelWidth(parts: LabelParts, density: Density, measure: Measure): number {
  let width = measure(parts.title || 'Untitled', 'title');
  if (parts.readingBadge) width += 24;
  if (parts.clashSign) width += 18;
  if (density !== 'compact') width = Math.max(width, measure(parts.dateLine, 'detail'));
  if (density === 'detailed') {
    width = Math.max(width, measure(parts.notes, 'detail'), Math.min(parts.people, 5) * 21 + (parts.people > 5 ? 26 : 0));
  }
  return Math.min(Math.ceil(width) + 6, DENSITY[density].widestLabel);
}

export interface StackInput {
  id: string;
  start: number;
  end: number | null;
  labelWidth: number;
}

export interface StackedItem {
  id: string;
  start: number;
  end: number | null;
  x: number;
  barWidth: number | null;
  labelWidth: number;
  left: number;
  right: number;
  row: number;
}

// The events of one lane placed into rows: a first pass counts the rows a plain packing needs,
// a second lets close runs step down one row at a time before earlier rows are used again.
export function stackLane(inputs: readonly StackInput[], range: AxisRange, scale: number, density: Density): { items: StackedItem[]; rows: number } {
  const size = DENSITY[density];
  const items: StackedItem[] = inputs.map((e) => {
    const x = keyToX(e.start, range, scale);
    const bar = hasEnd(e.start, e.end) ? Math.max(size.shortestBar, keyToX(e.end, range, scale) - x) : null;
    const left = bar !== null ? x : x - size.dot / 2;
    const content = bar !== null ? x + bar : x + size.dot / 2;
    return { id: e.id, start: e.start, end: bar !== null ? e.end : null, x, barWidth: bar, labelWidth: e.labelWidth, left, right: Math.max(content, left + e.labelWidth), row: 0 };
  });
  items.sort((a, b) => a.x - b.x || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const clear = (end: number | undefined, item: StackedItem) => end === undefined || end + ITEM_GAP <= item.left;

  const firstPass: number[] = [];
  for (const item of items) {
    let row = firstPass.findIndex((end) => clear(end, item));
    if (row < 0) row = firstPass.length;
    firstPass[row] = item.right;
  }
  const limit = firstPass.length + 2;

  const ends: number[] = [];
  let previous = -1;
  for (const item of items) {
    let row = -1;
    if (ends.every((end) => clear(end, item))) row = 0;
    for (let r = previous + 1; row < 0 && r < limit; r++) if (clear(ends[r], item)) row = r;
    for (let r = 0; row < 0 && r <= previous; r++) if (clear(ends[r], item)) row = r;
    if (row < 0) row = ends.length;
    ends[row] = item.right;
    item.row = row;
    previous = row;
  }
  return { items, rows: Math.max(1, ends.length) };
}

export const laneHeight = (rows: number, density: Density, dragged = 0) =>
  Math.max(MIN_LANE_HEIGHT, LANE_PAD_TOP + rows * DENSITY[density].rowHeight + LANE_PAD_BOTTOM, dragged);

export interface GapLabel {
  row: number;
  // The centre of the label.
  x: number;
  text: string;
}

// The elapsed time between neighbouring items of each row, where the space between them holds it.
export function gapLabels(items: readonly StackedItem[], calendar: TimelineCalendar, unitLabel: string, measure: Measure): GapLabel[] {
  const out: GapLabel[] = [];
  const rows = new Map<number, StackedItem[]>();
  for (const item of items) {
    const list = rows.get(item.row);
    if (list) list.push(item);
    else rows.set(item.row, [item]);
  }
  for (const [row, list] of rows) {
    list.sort((a, b) => a.x - b.x);
    for (let i = 1; i < list.length; i++) {
      const prev = list[i - 1];
      const next = list[i];
      const gap = next.start - (prev.end ?? prev.start);
      if (Math.round(gap * 100) / 100 <= 0) continue;
      const elapsed = formatElapsed(gap, calendar);
      const text = elapsed !== null ? `+${elapsed}` : `+${Math.round(gap * 100) / 100} ${pluralizeUnit(unitLabel || 'Day', Math.round(gap))}`;
      const space = next.left - prev.right;
      if (space < measure(text, 'detail') + 16) continue;
      out.push({ row, x: (prev.right + next.left) / 2, text });
    }
  }
  return out;
}

// Where a moved event's start lands: the whole number, or halfway towards the nearest other start
// on the side the key lay on when another event of the lane starts at that whole number.
export function snapStart(key: number, otherStarts: readonly number[]): number {
  const whole = Math.round(key);
  if (!otherStarts.includes(whole)) return whole;
  if (key >= whole) {
    const above = otherStarts.filter((s) => s > whole);
    return above.length ? (whole + Math.min(...above)) / 2 : whole + 0.5;
  }
  const below = otherStarts.filter((s) => s < whole);
  return below.length ? (whole + Math.max(...below)) / 2 : whole - 0.5;
}

// A resize from the start or the end handle, keeping the event at least one unit long.
export function resizedRange(handle: 'start' | 'end', key: number, start: number, end: number): { start: number; end: number } {
  return handle === 'start' ? { start: Math.min(Math.round(key), end - 1), end } : { start, end: Math.max(Math.round(key), start + 1) };
}

export const handleWidth = (barWidth: number) => Math.max(3, Math.min(8, Math.round((barWidth - 14) / 2)));
