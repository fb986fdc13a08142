// The story calendar's conversions, text forms and calendar proposal, as tables of cases.
import { describe, expect, it } from 'vitest';
import {
  CALENDAR_OFF,
  dayNumberToIso,
  dayNumberToKey,
  dayNumberToYmd,
  detectCalendar,
  formatDayNumber,
  formatDaySpan,
  formatElapsed,
  formatKeyAsDate,
  granularityForStep,
  isoToDayNumber,
  keyToDayNumber,
  localDateOrder,
  parseStoryDate,
  pluralizeUnit,
  ymdToDayNumber,
} from './storyCalendar';

const YEAR_ZERO = -(1970 * 365 + 478);
const day = (y: number, m: number, d: number) => ymdToDayNumber(y, m, d);

describe('day numbers and dates', () => {
  it.each([
    [1970, 1, 1, 0],
    [2000, 1, 1, 10957],
    [1969, 12, 31, -1],
    [0, 1, 1, YEAR_ZERO],
    [2023, 4, 31, day(2023, 5, 1)],
    [2023, 2, 31, day(2023, 3, 2)],
    [2023, 2, 29, day(2023, 3, 1)],
    [1, 3, 1, day(1, 2, 28) + 1],
  ])('ymdToDayNumber(%i, %i, %i) is %i', (y, m, d, n) => {
    expect(ymdToDayNumber(y, m, d)).toBe(n);
  });

  it.each([
    ['2023-02-29', day(2023, 3, 1)],
    ['2023-02-30', day(2023, 3, 1)],
    ['2023-02-31', day(2023, 3, 2)],
    ['2024-02-29', day(2024, 2, 29)],
    [' -0044-3-15 ', day(-44, 3, 15)],
    ['2023-13-01', null],
    ['2023-00-10', null],
    ['2023-1-1x', null],
    ['-999999-01-01', null],
  ])('isoToDayNumber(%j) is %s', (text, n) => {
    expect(isoToDayNumber(text)).toBe(n);
  });

  it.each([
    [0, '1970-01-01'],
    [YEAR_ZERO, '0000-01-01'],
    [day(5, 6, 7), '0005-06-07'],
    [day(-44, 3, 15), '-0044-03-15'],
    [day(12345, 1, 2), '12345-01-02'],
    [200_000_000, ''],
  ])('dayNumberToIso(%d) is %j', (n, text) => {
    expect(dayNumberToIso(n)).toBe(text);
  });

  it('rounds halves upward when reading a day', () => {
    expect(dayNumberToYmd(0.5)).toEqual({ y: 1970, m: 1, d: 2 });
    expect(dayNumberToYmd(-0.5)).toEqual({ y: 1970, m: 1, d: 1 });
  });

  it('has no date beyond a hundred million days, and does not throw', () => {
    expect(ymdToDayNumber(300000, 1, 1)).toBeNaN();
    expect(formatDayNumber(1e9, 'day')).toBe('');
    expect(keyToDayNumber(Infinity, { ...CALENDAR_OFF, enabled: true, epoch_date: '2000-01-01' })).toBeNull();
  });
});

describe('keys through a calendar', () => {
  const waterloo = { enabled: true, epoch_date: '1815-06-18', days_per_unit: 7, date_field_id: null };

  it('maps keys to days and back', () => {
    expect(isoToDayNumber('1815-06-18')).toBe(-56445);
    expect(keyToDayNumber(2, waterloo)).toBe(-56431);
    expect(keyToDayNumber(0.1, waterloo)).toBe(-56444);
    expect(dayNumberToKey(-56441, waterloo)).toBe(4 / 7);
    expect(formatKeyAsDate(2, waterloo, 'day')).toBe('2 Jul 1815');
  });

  it.each([
    ['an empty start date', { ...waterloo, epoch_date: '' }, '2 weeks'],
    ['no days per unit', { ...waterloo, days_per_unit: 0 }, null],
    ['switched off', { ...waterloo, enabled: false }, null],
  ])('answers none for %s', (_what, calendar, elapsed) => {
    expect(keyToDayNumber(2, calendar)).toBeNull();
    expect(dayNumberToKey(0, calendar)).toBeNull();
    expect(formatKeyAsDate(2, calendar, 'day')).toBeNull();
    expect(formatElapsed(2, calendar)).toBe(elapsed);
  });
});

describe('text forms', () => {
  it.each([
    [YEAR_ZERO, 'day', '1 Jan 1 BC'],
    [day(-43, 3, 15), 'year', '44 BC'],
    [day(1815, 3, 5), 'month', 'Mar 1815'],
    [day(1815, 3, 5), 'day', '5 Mar 1815'],
  ])('formatDayNumber(%d, %s) is %j', (n, g, text) => {
    expect(formatDayNumber(n, g)).toBe(text);
  });

  it.each([
    [0, '0 days'], [0.5, '12 hours'], [0.01, '0 hours'], [1, '1 day'], [13.5, '14 days'],
    [14, '2 weeks'], [60, '9 weeks'], [61, '2 months'], [365, '12 months'], [730, '2 years'],
  ])('formatDaySpan(%d) is %j', (days, text) => {
    expect(formatDaySpan(days)).toBe(text);
  });

  it.each([[44.9, 'day'], [45, 'month'], [729, 'month'], [730, 'year']])('granularityForStep(%d) is %s', (d, g) => {
    expect(granularityForStep(d)).toBe(g);
  });

  it.each([
    ['Day', 1, 'day'], ['Day', 0, 'days'], ['Century', 3, 'centuries'], ['epoch', 2, 'epochs'],
    ['Match', 2, 'matches'], ['Turn', -1, 'turn'], ['  ', 2, 'units'], ['Box', 2, 'boxes'],
  ])('pluralizeUnit(%j, %d) is %j', (label, count, text) => {
    expect(pluralizeUnit(label, count)).toBe(text);
  });

  it.each([
    ['en-US', 'mdy'], ['en-us', 'mdy'], ['en-US-x-y', 'mdy'], ['en-USA', 'dmy'], ['en-GB', 'dmy'], [null, 'dmy'],
  ])('localDateOrder for %s is %s', (tag, order) => {
    expect(localDateOrder(tag)).toBe(order);
  });
});

describe('story dates', () => {
  it.each([
    ['March 5, 1815', undefined, day(1815, 3, 5)],
    ['5 Mar. 1815', undefined, day(1815, 3, 5)],
    ['03/04/1815', undefined, null],
    ['03/04/1815', 'dmy', day(1815, 4, 3)],
    ['03/04/1815', 'mdy', day(1815, 3, 4)],
    ['13/04/1815', 'mdy', day(1815, 4, 13)],
    ['1815/6/18', undefined, day(1815, 6, 18)],
    ['June 1815', undefined, day(1815, 6, 1)],
    ['1815', undefined, day(1815, 1, 1)],
    ['Sep. 1815', undefined, day(1815, 9, 1)],
    ['Spring 1815', undefined, null],
    ['Sept 1815', undefined, null],
    ['0 January 2021', undefined, null],
    ['32 March 1815', undefined, null],
    ['1815,', undefined, null],
    ['', undefined, null],
  ] as const)('parseStoryDate(%j, %s)', (text, order, n) => {
    expect(parseStoryDate(text, order)).toBe(n);
  });

  it.each([
    [
      'a line through two dates',
      [{ story_date_label: '1 March 1815', story_sort_key: 1 }, { story_date_label: '8 March 1815', story_sort_key: 2 }],
      { calendar: { enabled: true, epoch_date: '1815-02-22', days_per_unit: 7, date_field_id: null }, matched: 2 },
    ],
    [
      'one readable date',
      [{ story_date_label: '18 June 1815', story_sort_key: 3 }, { story_date_label: 'later', story_sort_key: 4 }],
      { calendar: { enabled: true, epoch_date: '1815-06-15', days_per_unit: 1, date_field_id: null }, matched: 1 },
    ],
    [
      'dates falling as the keys rise',
      [{ story_date_label: '1815', story_sort_key: 1 }, { story_date_label: '1800', story_sort_key: 2 }],
      { calendar: expect.objectContaining({ days_per_unit: 1 }), matched: 2 },
    ],
    ['no date', [{ story_date_label: 'dawn', story_sort_key: 1 }], { calendar: null, matched: 0 }],
  ])('detectCalendar: %s', (_what, events, answer) => {
    expect(detectCalendar(events)).toEqual(answer);
  });
});
