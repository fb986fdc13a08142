// Goal words, weeks, streaks, pace and projections over month, year and clock-change boundaries
// in several time zones, and the once-a-day rule of the celebrations.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { addDays, daysBetween, localDateStr, localTimestamp, startOfWeek } from './days';
import {
  countWritingDays,
  effectiveWordsFor,
  forgetCelebrations,
  getBestStreak,
  getCurrentStreak,
  getGoalCurrentValue,
  getGoalProgressPct,
  getGoalTier,
  getManuscriptProgressPct,
  getOverallAvgPace,
  getPaceStatus,
  getProjectedFinishDate,
  getRecentAvgPace,
  getRequiredDailyPace,
  triggerGoalCelebration,
} from './goalProgress';
import { statsStore } from './statsStore';
import { resetStores, setFields, type AllFields } from '../testing/stores';

// The test runner's environment; the local time zone is switched through TZ.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

const ZONES = ['UTC', 'America/New_York', 'Pacific/Auckland', 'Asia/Kolkata', 'Pacific/Kiritimati', 'Pacific/Pago_Pago'];
const originalTz = env.TZ;

// Sets the local zone and today's date (noon local time) and the store.
function at(zone: string, today: string, fields: Partial<AllFields> = {}, hour = 12) {
  env.TZ = zone;
  const [y, m, d] = today.split('-').map(Number);
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] });
  vi.setSystemTime(new Date(y, m - 1, d, hour, 0, 0));
  resetStores();
  setFields({ ...fields });
}

const act = (entries: Record<string, number | [number, number]>) =>
  Object.fromEntries(
    Object.entries(entries).map(([day, v]) => [day, Array.isArray(v) ? { words: v[0], pasted_words: v[1] } : { words: v, pasted_words: 0 }]),
  );

afterEach(() => {
  vi.useRealTimers();
  env.TZ = originalTz;
  forgetCelebrations();
  resetStores();
});

describe('days', () => {
  it.each(ZONES)('keys, weeks and day differences cross month, year and clock changes in %s', (zone) => {
    at(zone, '2026-01-01', {}, 0);
    expect(localDateStr(0)).toBe('2026-01-01');
    expect(localDateStr(1)).toBe('2025-12-31');
    expect(startOfWeek('2026-01-01')).toBe('2025-12-28');
    expect(startOfWeek('2025-12-28')).toBe('2025-12-28');
    expect(startOfWeek('2026-03-07')).toBe('2026-03-01');
    expect(addDays('2026-02-28', 1)).toBe('2026-03-01');
    expect(addDays('2024-02-28', 1)).toBe('2024-02-29');
    // Spring and autumn clock changes in either hemisphere.
    expect(addDays('2026-03-07', 2)).toBe('2026-03-09');
    expect(addDays('2026-04-04', 2)).toBe('2026-04-06');
    expect(addDays('2026-09-26', 2)).toBe('2026-09-28');
    expect(daysBetween('2026-03-07', '2026-03-09')).toBe(2);
    expect(daysBetween('2026-11-01', '2026-10-31')).toBe(-1);
    expect(daysBetween('2025-12-31', '2026-01-01')).toBe(1);
  });

  it.each([
    ['UTC', '+00:00'],
    ['Asia/Kolkata', '+05:30'],
    ['America/St_Johns', '-03:30'],
    ['Pacific/Kiritimati', '+14:00'],
    ['America/New_York', '-05:00'],
  ])('stamps a session start with its offset in %s', (zone, offset) => {
    env.TZ = zone;
    expect(localTimestamp(new Date(2025, 0, 2, 9, 30, 0))).toBe(`2025-01-02T09:30:00${offset}`);
  });
});

describe('goal words of a day', () => {
  it.each([
    // [words, pasted, pasted counts, expected]
    [600, 200, false, 400],
    [600, 200, true, 600],
    [-50, 0, true, 0],
    [100, 300, false, 0],
  ])('%i words, %i pasted, pasted counting %s: %i', (words, pasted, counts, expected) => {
    at('UTC', '2026-05-06', { projectActivity: act({ '2026-05-06': [words, pasted] }), countPastedTowardGoals: counts });
    expect(effectiveWordsFor('2026-05-06')).toBe(expected);
    expect(effectiveWordsFor('2026-05-05')).toBe(0);
  });

  it('500 a day with pasted text not counting: 600 of which 200 pasted is 80 %, almost there', () => {
    at('UTC', '2026-05-06', {
      goalMode: 'words',
      countPastedTowardGoals: false,
      projectActivity: act({ '2026-05-06': [600, 200] }),
    });
    expect(getGoalCurrentValue()).toBe(400);
    expect(getGoalProgressPct()).toBe(80);
    expect(getGoalTier(80)).toBe('almost');
  });

  it.each(ZONES)('a weekly goal on a Wednesday sums Sunday to Wednesday, across a year end, in %s', (zone) => {
    // 31 December 2025 is a Wednesday; its week began on Sunday 28 December.
    at(zone, '2025-12-31', {
      goalMode: 'words',
      goalPeriod: 'weekly',
      projectActivity: act({ '2025-12-27': 999, '2025-12-28': 100, '2025-12-30': 200, '2025-12-31': 300 }),
      projectTimeActivity: { '2025-12-27': 50, '2025-12-29': 20, '2025-12-31': 25 },
    });
    expect(getGoalCurrentValue()).toBe(600);
    expect(getGoalProgressPct()).toBe(17);
    statsStore.setState({ goalMode: 'minutes' });
    expect(getGoalCurrentValue()).toBe(45);
    expect(getGoalProgressPct()).toBe(21);
  });

  it.each([
    [250, 'double'],
    [49, 'start'],
    [50, 'halfway'],
    [75, 'almost'],
    [100, 'goal'],
    [199, 'goal'],
    [200, 'double'],
  ] as const)('tier of %i %% is %s', (pct, tier) => {
    expect(getGoalTier(pct)).toBe(tier);
  });
});

describe('streaks', () => {
  it.each(ZONES)('an unwritten today does not break the run; across a year end in %s', (zone) => {
    at(zone, '2026-01-01', { projectActivity: act({ '2025-12-30': 10, '2025-12-31': 20 }) });
    expect(getCurrentStreak()).toBe(2);
    statsStore.setState({ projectActivity: act({ '2025-12-30': 10, '2025-12-31': 20, '2026-01-01': 1 }) });
    expect(getCurrentStreak()).toBe(3);
  });

  it.each(ZONES)('runs count through a spring clock change and a month end in %s', (zone) => {
    at(zone, '2026-03-09', {
      projectActivity: act({ '2026-02-27': 5, '2026-02-28': 5, '2026-03-01': 5, '2026-03-07': 1, '2026-03-08': 1 }),
      projectTimeActivity: { '2026-03-09': 3 },
    });
    expect(getCurrentStreak()).toBe(3);
    expect(getBestStreak()).toBe(3);
  });

  it('days 1, 2, 3, 5 and 6 of a month give a best run of 3; pasted-only days are not active', () => {
    at('Pacific/Auckland', '2026-04-20', {
      countPastedTowardGoals: false,
      projectActivity: act({ '2026-04-01': 1, '2026-04-02': 1, '2026-04-03': 1, '2026-04-05': 1, '2026-04-06': 1, '2026-04-07': [40, 40] }),
    });
    expect(getBestStreak()).toBe(3);
    expect(getCurrentStreak()).toBe(0);
  });

  it('nothing loaded gives 0; loaded with no active day gives 0', () => {
    at('UTC', '2026-04-20');
    expect([getCurrentStreak(), getBestStreak()]).toEqual([0, 0]);
    statsStore.setState({ projectActivity: act({ '2026-04-19': 0 }), projectTimeActivity: {} });
    expect([getCurrentStreak(), getBestStreak()]).toEqual([0, 0]);
  });
});

describe('pace toward the book', () => {
  it.each(ZONES)('the overall pace spans calendar days from the first entry to today in %s', (zone) => {
    // 27 February to 2 March 2026 inclusive is 4 days.
    at(zone, '2026-03-02', { projectActivity: act({ '2026-02-27': 400, '2026-03-01': 400 }) });
    expect(getOverallAvgPace()).toBe(200);
    // Across the autumn clock change in New York and a year end.
    at(zone, '2026-01-01', { projectActivity: act({ '2025-12-29': 300, '2026-01-01': 100 }) });
    expect(getOverallAvgPace()).toBe(100);
  });

  it('the recent pace averages the days of the last seven that have an entry', () => {
    at('UTC', '2026-03-02', { projectActivity: act({ '2026-02-20': 9000, '2026-02-24': 0, '2026-03-01': 300, '2026-03-02': 600 }) });
    expect(getRecentAvgPace()).toBe(300);
  });

  it('target 80,000, 60,000 written, deadline in 10 days, weekdays only', () => {
    // Monday 2 March 2026 to Thursday 12 March: 9 weekdays.
    at('America/New_York', '2026-03-02', {
      projectStats: { words: 60_000, chars: 0 },
      manuscriptTargetWords: 80_000,
      manuscriptDeadline: '2026-03-12',
      manuscriptWritingDays: [1, 2, 3, 4, 5],
    });
    expect(countWritingDays('2026-03-02', '2026-03-12')).toBe(9);
    expect(getRequiredDailyPace()).toBeCloseTo(20_000 / 9);
    expect(getManuscriptProgressPct()).toBe(75);
  });

  it('with no writing day, nothing counts and the projection runs its full 3,650 steps', () => {
    at('UTC', '2026-03-02', {
      projectStats: { words: 60_000, chars: 0 },
      projectActivity: act({ '2026-03-02': 1000 }),
      manuscriptTargetWords: 80_000,
      manuscriptDeadline: '2026-03-12',
      manuscriptWritingDays: [],
    });
    expect(getRequiredDailyPace()).toBeNull();
    expect(getProjectedFinishDate()).toBe(addDays('2026-03-02', 3650));
    expect(getPaceStatus()).toBe('behind');
  });

  it.each([
    // [words a day so far, deadline, status]: 10,000 left from 2 March, writing every day.
    [1000, '2026-03-20', 'ahead'],
    [1000, '2026-03-11', 'on-track'],
    [1000, '2026-03-09', 'behind'],
  ])('at %i words a day with the deadline %s the pace is %s', (pace, deadline, status) => {
    at('UTC', '2026-03-02', {
      projectStats: { words: 10_000, chars: 0 },
      projectActivity: act({ '2026-03-02': pace }),
      manuscriptTargetWords: 20_000,
      manuscriptDeadline: deadline,
    });
    expect(getProjectedFinishDate()).toBe('2026-03-11');
    expect(getPaceStatus()).toBe(status);
  });

  it('reached target: the projection is today; no target and no deadline: nothing', () => {
    at('UTC', '2026-03-02', { projectStats: { words: 5, chars: 0 }, manuscriptTargetWords: 5 });
    expect(getProjectedFinishDate()).toBe('2026-03-02');
    statsStore.setState({ manuscriptTargetWords: 0 });
    expect(getProjectedFinishDate()).toBeNull();
    expect(getPaceStatus()).toBeNull();
  });
});

describe('celebrations', () => {
  it('"goal" and "double" show once a day each, nothing after "double"; "milestone" always; each clears after 4 s', () => {
    at('UTC', '2026-03-02');
    const shown: string[] = [];
    const stop = statsStore.subscribe((s, before) => {
      if (s.celebration && s.celebration !== before.celebration) shown.push(s.celebration.tier);
    });
    triggerGoalCelebration('goal');
    triggerGoalCelebration('goal');
    vi.advanceTimersByTime(10);
    triggerGoalCelebration('double');
    triggerGoalCelebration('goal');
    triggerGoalCelebration('double');
    triggerGoalCelebration('milestone');
    expect(shown).toEqual(['goal', 'double', 'milestone']);
    vi.advanceTimersByTime(3999);
    expect(statsStore.getState().celebration).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(statsStore.getState().celebration).toBeNull();
    stop();
  });
});
