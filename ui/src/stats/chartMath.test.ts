// The chart figures: heat-map grid and scale, ranges and trend, grouping, scales and ticks.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chapterScale, chartPoints, dateInSentence, heatMap, niceCeil, rangeBounds, shortDate, trend, writtenDays, xTickIndexes, yTicks } from './chartMath';

const NO_GOAL = { marking: false, mode: 'off' as const, wordsPerDay: 0, minutesPerDay: 0 };

describe('the heat map', () => {
  it('runs 371 days from a Sunday to the Saturday of this week, scaled by the busiest day on record', () => {
    // Wednesday 4 March 2026; a day 13 months before sets the scale.
    const map = heatMap({ '2025-02-01': 4000, '2026-03-03': 1000, '2026-03-04': 3001 }, {}, '2026-03-04', NO_GOAL);
    expect(map.cells).toHaveLength(371);
    expect(map.cells[0]).toMatchObject({ key: '2025-03-02', column: 1, row: 1 });
    expect(map.cells[370]).toMatchObject({ key: '2026-03-07', future: true, level: 0, column: 53, row: 7 });
    const day = (key: string) => map.cells.find((c) => c.key === key)!;
    expect([day('2026-03-03').level, day('2026-03-04').level]).toEqual([1, 4]);
    expect(map.daysWritten).toBe(2);
    // April, named in the running locale as the window names it ("Apr", "Apr.").
    expect(map.months[0]).toEqual({ column: 5, label: new Intl.DateTimeFormat(undefined, { month: 'short' }).format(new Date(2025, 3, 1)) });
    expect(map.months.every((m) => m.column <= 51)).toBe(true);
  });

  afterEach(() => vi.restoreAllMocks());

  it("writes a day alone in the desktop's language and a day inside a sentence in the sentence's", () => {
    // A German desktop: dates without a locale given come out in German.
    const real = Date.prototype.toLocaleDateString;
    vi.spyOn(Date.prototype, 'toLocaleDateString').mockImplementation(function (this: Date, locales, options) {
      return real.call(this, locales ?? 'de-DE', options);
    });
    expect(shortDate('2026-12-25')).toBe('25. Dez. 2026');
    expect(dateInSentence('2026-12-25')).toBe('Dec 25, 2026');
  });

  it('a daily minutes goal outlines a day of 45 minutes and no words, whose level stays 0', () => {
    const goal = { marking: true, mode: 'minutes' as const, wordsPerDay: 500, minutesPerDay: 30 };
    const map = heatMap({}, { '2026-03-02': 45, '2026-03-05': 60 }, '2026-03-04', goal);
    const day = map.cells.find((c) => c.key === '2026-03-02')!;
    expect(day).toMatchObject({ atGoal: true, level: 0 });
    expect(map.daysAtGoal).toBe(1);
  });
});

describe('words over time', () => {
  const words = { '2025-12-30': 500, '2026-02-20': 1000, '2026-03-01': 2000, '2026-03-10': 1000 };

  it.each([
    ['30', { start: '', end: '' }, ['2026-02-09', '2026-03-10']],
    ['year', { start: '', end: '' }, ['2026-01-01', '2026-03-10']],
    ['all', { start: '', end: '' }, null],
    ['custom', { start: '', end: '' }, null],
    ['custom', { start: '', end: '2026-03-05' }, ['2025-12-30', '2026-03-05']],
    ['custom', { start: '', end: '2025-06-01' }, ['2025-06-01', '2025-06-01']],
    ['custom', { start: '2026-03-05', end: '2026-02-01' }, ['2026-02-01', '2026-03-05']],
    ['custom', { start: '2026-03-05', end: '' }, ['2026-03-05', '2026-03-10']],
  ] as const)('range %s %j is %j', (range, custom, bounds) => {
    expect(rangeBounds(range, '2026-03-10', custom, words)).toEqual(bounds);
  });

  it('compares with the same stretch before: "This year" on 10 March looks at the 69 days to 31 December', () => {
    expect(trend(words, ['2026-01-01', '2026-03-10'])).toBe(700);
    expect(trend({ '2026-03-01': 3000 }, ['2026-02-09', '2026-03-10'])).toBe('New');
    expect(trend({}, ['2026-02-09', '2026-03-10'])).toBeNull();
    expect(trend(words, null)).toBeNull();
    expect(trend({ '2026-01-05': 100, '2026-02-05': 50 }, ['2026-01-31', '2026-03-01'])).toBe(-50);
  });

  it('groups days into Sunday weeks and months across a year end', () => {
    const points = chartPoints(words, ['2025-12-27', '2026-01-04'], '2026-03-10', 'week');
    expect(points).toEqual([
      { key: '2025-12-21', words: 0 },
      { key: '2025-12-28', words: 500 },
      { key: '2026-01-04', words: 0 },
    ]);
    expect(chartPoints(words, null, '2026-03-10', 'month').map((p) => [p.key, p.words])).toEqual([
      ['2025-12', 500],
      ['2026-01', 0],
      ['2026-02', 1000],
      ['2026-03', 3000],
    ]);
    expect(chartPoints({}, null, '2026-03-10', 'day')).toEqual([]);
    expect(writtenDays(words, ['2026-02-01', '2026-03-05'])).toEqual(['2026-02-20', '2026-03-01']);
  });

  it.each([
    [0, 1],
    [1, 1],
    [7, 10],
    [120, 200],
    [500, 500],
    [501, 1000],
    [3500, 5000],
  ])('the nice ceiling of %i is %i', (v, top) => {
    expect(niceCeil(v)).toBe(top);
  });

  it('ticks', () => {
    expect(yTicks(200)).toEqual([0, 100, 200]);
    expect(yTicks(1)).toEqual([0, 1]);
    expect(xTickIndexes(1)).toEqual([0]);
    expect(xTickIndexes(3)).toEqual([0, 1, 2]);
    expect(xTickIndexes(30)).toEqual([0, 6, 12, 17, 23, 29]);
  });
});

describe('chapter lengths', () => {
  it.each([
    [[950], { step: 500, top: 1000, average: 950, labelEvery: 1 }],
    [[0], { step: 100, top: 100, average: 0, labelEvery: 1 }],
    [[9000, 1000], { step: 2000, top: 10000, average: 5000, labelEvery: 1 }],
    [Array(40).fill(3001), { step: 1000, top: 4000, average: 3001, labelEvery: 2 }],
  ])('%j', (words, scale) => {
    expect(chapterScale(words)).toEqual(scale);
  });
});
