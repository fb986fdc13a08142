// The settings panel's rules: the shift's words and messages, and the ages list.
import { describe, expect, it } from 'vitest';
import type { CodexEntry } from '../codex/records';
import { birthText, shiftButtonLabel, shiftMessage, shiftUnitWord } from './settingsRules';
import { CALENDAR_OFF } from './storyCalendar';

const weekly = { ...CALENDAR_OFF, enabled: true, epoch_date: '1815-06-18', days_per_unit: 7 };
const daily = { ...weekly, days_per_unit: 1 };

describe('shifting', () => {
  it.each([
    [{ events: 2, periods: 1 }, 2, 'Day', 'Moved 2 events 2 days later.'],
    [{ events: 1, periods: 0 }, -1, 'Turn', 'Moved 1 event 1 turn earlier.'],
    [{ events: 0, periods: 1 }, 3, 'Year', 'Moved 1 period 3 years later.'],
    [{ events: 0, periods: 0 }, 3, 'Day', 'Nothing sits at or after that point.'],
  ])('%o by %d %s', (result, amount, word, text) => {
    expect(shiftMessage(result, amount, word)).toBe(text);
  });
  it('counts in days with real dates at one day per step, else in the unit', () => {
    expect(shiftUnitWord(daily, 'Age')).toBe('Day');
    expect(shiftUnitWord(weekly, 'Age')).toBe('Age');
    expect(shiftUnitWord(CALENDAR_OFF, 'Age')).toBe('Age');
  });
  it('moves later for a positive or empty amount', () => {
    expect([shiftButtonLabel(2), shiftButtonLabel(null), shiftButtonLabel(-1)]).toEqual(['Move later', 'Move later', 'Move earlier']);
  });
});

describe('the ages list', () => {
  const person = (fields: Record<string, string>) => ({ fields: JSON.stringify(fields) }) as CodexEntry;
  const labels = new Map([['f1', 'Born']]);
  const labelOf = (key: string) => labels.get(key);
  it.each([
    ['a date with real dates on', { f1: '1840-06-10' }, daily, 'born 10 Jun 1840'],
    ['a word it cannot read', { f1: 'spring' }, daily, 'can\'t read "spring"'],
    ['a position with real dates off', { f1: 'Year -20' }, CALENDAR_OFF, 'born at -20'],
    ['no birth field', { f2: '1840' }, daily, 'no Born field'],
  ])('%s', (_, fields, calendar, text) => {
    expect(birthText(person(fields), labelOf, calendar, 'dmy')).toBe(text);
  });
});
