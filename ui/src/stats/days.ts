// Local calendar days as the statistics key them ("YYYY-MM-DD" of the local clock), and the local
// start time of a writing session with its offset from UTC.

const two = (n: number) => String(n).padStart(2, '0');

// The key of the local calendar day that `date` falls on.
export function dayKeyOf(date: Date): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

// A day key turned back into a date at local midnight of that day.
export function parseLocalDate(key: string): Date {
  const [y, m, d] = key.split('-').map(Number);
  return new Date(y, m - 1, d);
}

// The key of the day `n` calendar days after `key` (before it when negative). Steps by calendar
// day, so days of 23 or 25 hours around a clock change still move one day.
export function addDays(key: string, n: number): string {
  const date = parseLocalDate(key);
  date.setDate(date.getDate() + n);
  return dayKeyOf(date);
}

// The key of the day `n` days before today (today for 0).
export function localDateStr(n = 0): string {
  return addDays(dayKeyOf(new Date()), -n);
}

// Weekday of a day key: 0 Sunday … 6 Saturday.
export function weekdayOf(key: string): number {
  return parseLocalDate(key).getDay();
}

// The key of the Sunday on or before the day; weeks run Sunday to Saturday.
export function startOfWeek(key: string): string {
  return addDays(key, -weekdayOf(key));
}

// Whole days from `from` to `to`, measured between the two local midnights and rounded (a clock
// change in between makes the raw difference a fraction of an hour off).
export function daysBetween(from: string, to: string): number {
  return Math.round((parseLocalDate(to).getTime() - parseLocalDate(from).getTime()) / 86_400_000);
}

// UTC midnight of the calendar date a key names; equal steps of a day whatever the local zone.
export function utcMidnight(key: string): number {
  const [y, m, d] = key.split('-').map(Number);
  return Date.UTC(y, m - 1, d);
}

// The local date and time with its UTC offset, e.g. "2025-01-02T09:30:00+01:00"; the offset is
// "+" when local time is ahead of UTC or equal to it.
export function localTimestamp(now: Date = new Date()): string {
  const offset = -now.getTimezoneOffset();
  const sign = offset >= 0 ? '+' : '-';
  const abs = Math.abs(offset);
  return (
    `${dayKeyOf(now)}T${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}` +
    `${sign}${two(Math.floor(abs / 60))}:${two(abs % 60)}`
  );
}
