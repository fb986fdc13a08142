// The rules of the timeline's settings panel: the shift's unit word, button and message, and what
// the ages list says of a character.
import type { CodexEntry } from '../codex/records';
import { entryFields } from '../codex/typeOptions';
import { BIRTH_LABEL, readBirth } from './eventDetails';
import { realDatesOn } from './eventForm';
import { formatDayNumber, keyToDayNumber, pluralizeUnit, type DateOrder, type TimelineCalendar } from './storyCalendar';

const plural = (n: number) => (n === 1 ? '' : 's');

// The word the shift counts in: "Day" with real dates at one day per step, else the unit label.
export const shiftUnitWord = (calendar: TimelineCalendar, unitLabel: string) =>
  realDatesOn(calendar) && calendar.days_per_unit === 1 ? 'Day' : unitLabel;

export const shiftButtonLabel = (amount: number | null) => (amount !== null && amount < 0 ? 'Move earlier' : 'Move later');

// What a run of the shift moved: the events the back end counted and the periods recorded.
export interface ShiftResult {
  events: number;
  periods: number;
}

// The message after a shift by `amount` (not 0). A shift that moved periods only says so.
export function shiftMessage(result: ShiftResult, amount: number, unitWord: string): string {
  const tail = `${Math.abs(amount)} ${pluralizeUnit(unitWord, amount)} ${amount > 0 ? 'later' : 'earlier'}.`;
  if (result.events > 0) return `Moved ${result.events} event${plural(result.events)} ${tail}`;
  if (result.periods > 0) return `Moved ${result.periods} period${plural(result.periods)} ${tail}`;
  return 'Nothing sits at or after that point.';
}

// A character's line in the ages list: its birth as read, the value that could not be read, or
// that it has no Born field.
export function birthText(
  entry: Pick<CodexEntry, 'fields'>,
  labelOf: (fieldKey: string) => string | undefined,
  calendar: TimelineCalendar,
  order: DateOrder,
): string {
  const birth = readBirth(entry, labelOf, calendar, order);
  if (birth !== null) {
    const day = keyToDayNumber(birth, calendar);
    return day !== null ? `born ${formatDayNumber(day, 'day')}` : `born at ${birth}`;
  }
  for (const [key, raw] of Object.entries(entryFields(entry))) {
    if (!BIRTH_LABEL.test(labelOf(key) ?? key)) continue;
    const value = typeof raw === 'string' ? raw.trim() : typeof raw === 'number' ? String(raw) : '';
    if (value !== '') return `can't read "${value}"`;
  }
  return 'no Born field';
}
