// The figures behind the statistics charts: the year's heat map, the ranges, periods and trend of
// words written over time, the scales and ticks of the bar charts and the chapter-length scale.
import { addDays, daysBetween, parseLocalDate, startOfWeek, weekdayOf } from './days';

export interface HeatCell {
  key: string;
  future: boolean;
  words: number;
  // 0 for no words or a day to come, else 1 to 4 by the share of the busiest day.
  level: number;
  atGoal: boolean;
  column: number;
  row: number;
}

export interface HeatGoal {
  // Marking applies only to a daily goal that is not off.
  marking: boolean;
  mode: 'off' | 'words' | 'minutes';
  wordsPerDay: number;
  minutesPerDay: number;
}

export interface HeatMap {
  cells: HeatCell[];
  months: { column: number; label: string }[];
  daysWritten: number;
  daysAtGoal: number;
}

// 53 weeks of 7 days ending on the Saturday of this week. The scale is the busiest day on record,
// inside the grid or not.
export function heatMap(
  wordsByDay: Record<string, number>,
  minutesByDay: Record<string, number>,
  today: string,
  goal: HeatGoal,
): HeatMap {
  const scale = Math.max(1, ...Object.values(wordsByDay));
  const end = addDays(today, 6 - weekdayOf(today));
  const start = addDays(end, -370);
  const cells: HeatCell[] = [];
  const months: HeatMap['months'] = [];
  let daysWritten = 0;
  let daysAtGoal = 0;
  for (let i = 0; i <= 370; i++) {
    const key = addDays(start, i);
    const future = key > today;
    const words = wordsByDay[key] ?? 0;
    const level = future || words <= 0 ? 0 : Math.ceil((words / scale) * 4);
    const reached =
      goal.marking &&
      ((goal.mode === 'words' && goal.wordsPerDay > 0 && words >= goal.wordsPerDay) ||
        (goal.mode === 'minutes' && goal.minutesPerDay > 0 && (minutesByDay[key] ?? 0) >= goal.minutesPerDay));
    const atGoal = reached && !future;
    const column = Math.floor(i / 7) + 1;
    cells.push({ key, future, words, level, atGoal, column, row: (i % 7) + 1 });
    if (!future && words > 0) daysWritten += 1;
    if (atGoal) daysAtGoal += 1;
    if (key.endsWith('-01') && column <= 51) months.push({ column, label: shortMonth(key) });
  }
  return { cells, months, daysWritten, daysAtGoal };
}

export type RangeId = '30' | '90' | 'year' | 'all' | 'custom';
export type Grouping = 'day' | 'week' | 'month';

// The earliest day with goal words above 0, or null.
export function firstWrittenDay(wordsByDay: Record<string, number>): string | null {
  let first: string | null = null;
  for (const [day, words] of Object.entries(wordsByDay)) if (words > 0 && (first === null || day < first)) first = day;
  return first;
}

// The range as [first day, last day], or null for all time (and for an empty custom range).
export function rangeBounds(
  range: RangeId,
  today: string,
  custom: { start: string; end: string },
  wordsByDay: Record<string, number>,
): [string, string] | null {
  if (range === '30') return [addDays(today, -29), today];
  if (range === '90') return [addDays(today, -89), today];
  if (range === 'year') return [`${today.slice(0, 4)}-01-01`, today];
  if (range === 'all') return null;
  if (!custom.start && !custom.end) return null;
  const end = custom.end || today;
  let start = custom.start;
  if (!start) {
    const first = firstWrittenDay(wordsByDay);
    start = first !== null && first < end ? first : end;
  }
  return start > end ? [end, start] : [start, end];
}

export function sumDays(wordsByDay: Record<string, number>, from: string, to: string): number {
  let sum = 0;
  for (const [day, words] of Object.entries(wordsByDay)) if (day >= from && day <= to) sum += words;
  return sum;
}

// The change against the same number of days just before the range: a rounded percentage,
// "New" when there was nothing before, or null when there is nothing to compare.
export function trend(wordsByDay: Record<string, number>, bounds: [string, string] | null): number | 'New' | null {
  if (!bounds) return null;
  const [start, end] = bounds;
  const n = daysBetween(start, end) + 1;
  const current = sumDays(wordsByDay, start, end);
  const previous = sumDays(wordsByDay, addDays(start, -n), addDays(start, -1));
  if (previous === 0) return current > 0 ? 'New' : null;
  return Math.round(((current - previous) / previous) * 100);
}

// Days with goal words above 0 inside the range (every such day without one), oldest first.
export function writtenDays(wordsByDay: Record<string, number>, bounds: [string, string] | null): string[] {
  return Object.keys(wordsByDay)
    .filter((day) => wordsByDay[day] > 0 && (!bounds || (day >= bounds[0] && day <= bounds[1])))
    .sort();
}

// The key a day is grouped under.
export function periodKey(day: string, grouping: Grouping): string {
  if (grouping === 'week') return startOfWeek(day);
  if (grouping === 'month') return day.slice(0, 7);
  return day;
}

export interface ChartPoint {
  key: string;
  words: number;
}

// The chart's points: every day of the range (or from the first written day to today), summed
// per week or month in order of first appearance.
export function chartPoints(
  wordsByDay: Record<string, number>,
  bounds: [string, string] | null,
  today: string,
  grouping: Grouping,
): ChartPoint[] {
  let span = bounds;
  if (!span) {
    const first = firstWrittenDay(wordsByDay);
    if (first === null) return [];
    span = [first, today];
  }
  const points: ChartPoint[] = [];
  const index = new Map<string, ChartPoint>();
  for (let day = span[0]; day <= span[1]; day = addDays(day, 1)) {
    const key = periodKey(day, grouping);
    let point = index.get(key);
    if (!point) {
      point = { key, words: 0 };
      index.set(key, point);
      points.push(point);
    }
    point.words += wordsByDay[day] ?? 0;
  }
  return points;
}

// 1, 2, 5 or 10 times the power of ten at or below v: the first that reaches v.
export function niceCeil(v: number): number {
  if (v <= 0) return 1;
  const p = 10 ** Math.floor(Math.log10(v));
  for (const m of [1, 2, 5, 10]) if (m * p >= v) return m * p;
  return 10 * p;
}

export function yTicks(top: number): number[] {
  return top % 2 === 0 ? [0, top / 2, top] : [0, top];
}

// Indexes of at most six points spread evenly from the first to the last.
export function xTickIndexes(n: number): number[] {
  if (n <= 0) return [];
  const k = Math.min(6, n);
  if (k === 1) return [0];
  const picked = new Set<number>();
  for (let j = 0; j < k; j++) picked.add(Math.round((j / (k - 1)) * (n - 1)));
  return [...picked];
}

export interface ChapterScale {
  step: number;
  top: number;
  average: number;
  // Every k-th chapter, counting from the first, is numbered under its bar.
  labelEvery: number;
}

export function chapterScale(words: number[]): ChapterScale {
  const largest = Math.max(1, ...words);
  const step = largest > 8000 ? 2000 : largest > 3000 ? 1000 : largest > 800 ? 500 : 100;
  const top = Math.max(step, Math.ceil(largest / step) * step);
  const total = words.reduce((a, b) => a + b, 0);
  const average = words.length ? Math.round(total / words.length) : 0;
  return { step, top, average, labelEvery: Math.max(1, Math.ceil(words.length / 20)) };
}

// The heat map's month names, in the interface's language as its dates are ("Mar", "März").
export function shortMonth(key: string): string {
  return parseLocalDate(key).toLocaleDateString(undefined, { month: 'short' });
}

// Heat-map titles use short dates in the interface's language ("Mar 4, 2026", "4. März 2026"), as
// the view's other dates do.
export function shortDate(key: string): string {
  return parseLocalDate(key).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
}

// A date inside one of the view's English sentences ("22 words on Dec 25, 2026") is written in
// English too, whatever the desktop's language: one language to a sentence.
export function dateInSentence(key: string): string {
  return parseLocalDate(key).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}
