// Goal progress, streaks, pace toward the book's target and the celebrations, all computed from
// the statistics copy held in `statsStore`; the back end keeps only raw per-day figures.
import type { GoalPeriod } from './commands';
import { addDays, daysBetween, localDateStr, startOfWeek, utcMidnight, weekdayOf } from './days';
import { statsStore, type CelebrationTier } from './statsStore';

export { localDateStr, parseLocalDate, startOfWeek } from './days';

const state = () => statsStore.getState();

// The day's words that count toward goals: never below 0, less the pasted share when pasted text
// does not count.
export function effectiveWordsFor(day: string): number {
  const { projectActivity, countPastedTowardGoals } = state();
  const entry = projectActivity?.[day];
  if (!entry) return 0;
  return Math.max(0, countPastedTowardGoals ? entry.words : entry.words - entry.pasted_words);
}

export function getGoalPeriodKey(day: string, period: GoalPeriod): string {
  return period === 'weekly' ? startOfWeek(day) : day;
}

export function periodDays(key: string, period: GoalPeriod): string[] {
  if (period === 'daily') return [key];
  return Array.from({ length: 7 }, (_, i) => addDays(key, i));
}

export function effectiveWordsForPeriod(key: string, period: GoalPeriod): number {
  return periodDays(key, period).reduce((sum, day) => sum + effectiveWordsFor(day), 0);
}

function minutesOn(day: string): number {
  return state().projectTimeActivity?.[day] ?? 0;
}

export function minutesForPeriod(key: string, period: GoalPeriod): number {
  return periodDays(key, period).reduce((sum, day) => sum + minutesOn(day), 0);
}

export function goalWordsTargetFor(period: GoalPeriod): number {
  const s = state();
  return period === 'weekly' ? s.goalWordsPerWeek : s.goalWordsPerDay;
}

export function goalMinutesTargetFor(period: GoalPeriod): number {
  const s = state();
  return period === 'weekly' ? s.goalMinutesPerWeek : s.goalMinutesPerDay;
}

// Whether the day counts for streaks: goal words or writing minutes above 0.
export function dayHadActivity(day: string): boolean {
  return effectiveWordsFor(day) > 0 || minutesOn(day) > 0;
}

// Consecutive active days back from today, or from yesterday while today is still unwritten.
export function getCurrentStreak(): number {
  const { projectActivity, projectTimeActivity } = state();
  if (!projectActivity && !projectTimeActivity) return 0;
  let day = localDateStr(0);
  if (!dayHadActivity(day)) day = addDays(day, -1);
  let streak = 0;
  while (dayHadActivity(day)) {
    streak += 1;
    day = addDays(day, -1);
  }
  return streak;
}

// The longest run of consecutive active days on record; consecutive dates are told apart by
// their UTC midnights, which lie exactly one day apart whatever the local clock changes.
export function getBestStreak(): number {
  const { projectActivity, projectTimeActivity } = state();
  if (!projectActivity && !projectTimeActivity) return 0;
  const keys = new Set([...Object.keys(projectActivity ?? {}), ...Object.keys(projectTimeActivity ?? {})]);
  const active = [...keys].filter(dayHadActivity).sort();
  if (!active.length) return 0;
  let best = 1;
  let run = 1;
  for (let i = 1; i < active.length; i++) {
    if (utcMidnight(active[i]) - utcMidnight(active[i - 1]) === 86_400_000) {
      run += 1;
      best = Math.max(best, run);
    } else {
      run = 1;
    }
  }
  return best;
}

// Progress of the current period; days of this week after today have no data and add nothing.
export function getGoalCurrentValue(): number {
  const { goalMode, goalPeriod } = state();
  const key = getGoalPeriodKey(localDateStr(0), goalPeriod);
  if (goalMode === 'words') return effectiveWordsForPeriod(key, goalPeriod);
  if (goalMode === 'minutes') return minutesForPeriod(key, goalPeriod);
  return 0;
}

export function getGoalTarget(): number {
  const { goalMode, goalPeriod } = state();
  if (goalMode === 'words') return goalWordsTargetFor(goalPeriod);
  if (goalMode === 'minutes') return goalMinutesTargetFor(goalPeriod);
  return 0;
}

export function getGoalProgressPct(): number {
  const target = getGoalTarget();
  return target > 0 ? Math.round((getGoalCurrentValue() / target) * 100) : 0;
}

export type GoalTier = 'start' | 'halfway' | 'almost' | 'goal' | 'double';

export function getGoalTier(pct: number): GoalTier {
  if (pct >= 200) return 'double';
  if (pct >= 100) return 'goal';
  if (pct >= 75) return 'almost';
  if (pct >= 50) return 'halfway';
  return 'start';
}

export const TIER_CAPTIONS: Record<GoalTier, string> = {
  double: 'Doubled your goal',
  goal: 'Goal met',
  almost: 'Almost there',
  halfway: 'Halfway there',
  start: '',
};

export function getManuscriptWordsRemaining(): number {
  const { projectStats, manuscriptTargetWords } = state();
  if (!projectStats) return 0;
  return Math.max(0, manuscriptTargetWords - projectStats.words);
}

export function getManuscriptProgressPct(): number {
  const { projectStats, manuscriptTargetWords } = state();
  if (manuscriptTargetWords <= 0) return 0;
  return Math.min(100, Math.round(((projectStats?.words ?? 0) / manuscriptTargetWords) * 100));
}

// Goal words a day over the last seven days that have an entry at all.
export function getRecentAvgPace(): number {
  const { projectActivity } = state();
  if (!projectActivity) return 0;
  let sum = 0;
  let days = 0;
  for (let n = 0; n < 7; n++) {
    const day = localDateStr(n);
    if (projectActivity[day]) {
      sum += effectiveWordsFor(day);
      days += 1;
    }
  }
  return days ? sum / days : 0;
}

// Goal words a day since the first day on record, today included.
export function getOverallAvgPace(): number {
  const { projectActivity } = state();
  const keys = Object.keys(projectActivity ?? {});
  if (!keys.length) return 0;
  const earliest = keys.reduce((a, b) => (b < a ? b : a));
  const sum = keys.reduce((total, day) => total + effectiveWordsFor(day), 0);
  const span = Math.max(1, daysBetween(earliest, localDateStr(0)) + 1);
  return sum / span;
}

function isWritingDay(day: string): boolean {
  return state().manuscriptWritingDays.includes(weekdayOf(day));
}

// Writing days from `from` to `to` inclusive.
export function countWritingDays(from: string, to: string): number {
  if (to < from) return 0;
  let count = 0;
  for (let day = from; day <= to; day = addDays(day, 1)) if (isWritingDay(day)) count += 1;
  return count;
}

// Words per writing day still needed to finish by the deadline (not rounded), or null.
export function getRequiredDailyPace(): number | null {
  const { manuscriptDeadline } = state();
  if (!manuscriptDeadline) return null;
  const days = countWritingDays(localDateStr(0), manuscriptDeadline);
  if (days === 0) return null;
  return getManuscriptWordsRemaining() / days;
}

// The day the book would be finished at `rate` words per writing day, or null.
export function projectFinishDate(rate: number): string | null {
  let remaining = getManuscriptWordsRemaining();
  let day = localDateStr(0);
  if (remaining <= 0) return state().manuscriptTargetWords > 0 ? day : null;
  if (rate <= 0) return null;
  for (let step = 0; step < 3650; step++) {
    if (isWritingDay(day)) remaining -= rate;
    if (remaining <= 0) break;
    day = addDays(day, 1);
  }
  return day;
}

export function getProjectedFinishDate(): string | null {
  return projectFinishDate(getOverallAvgPace());
}

export function getProjectedFinishDateRecent(): string | null {
  return projectFinishDate(getRecentAvgPace());
}

export type PaceStatus = 'ahead' | 'on-track' | 'behind';

export function getPaceStatus(): PaceStatus | null {
  const { manuscriptDeadline, manuscriptTargetWords } = state();
  if (!manuscriptDeadline) return null;
  const projected = getProjectedFinishDate();
  if (!projected) return manuscriptTargetWords > 0 && getManuscriptWordsRemaining() > 0 ? 'behind' : null;
  const d = daysBetween(projected, manuscriptDeadline);
  if (d > 1) return 'ahead';
  if (d < -1) return 'behind';
  return 'on-track';
}

// --- Celebrations

let lastCelebration: { date: string; tier: CelebrationTier } | null = null;
let celebrationTimer: ReturnType<typeof setTimeout> | undefined;

// Shows a celebration for 4 seconds. "goal" and "double" show at most once a UTC day per page
// load, and nothing after "double" that day; "milestone" is not limited.
export function triggerGoalCelebration(tier: CelebrationTier): void {
  const date = new Date().toISOString().slice(0, 10);
  if (tier !== 'milestone') {
    if (lastCelebration?.date === date && (lastCelebration.tier === tier || lastCelebration.tier === 'double')) return;
    lastCelebration = { date, tier };
  }
  clearTimeout(celebrationTimer);
  statsStore.setState({ celebration: { tier, id: Date.now() } });
  celebrationTimer = setTimeout(() => statsStore.setState({ celebration: null }), 4000);
}

// Forgets the remembered celebration; for tests, which stand in for a fresh page.
export function forgetCelebrations(): void {
  lastCelebration = null;
  clearTimeout(celebrationTimer);
}

// "double" from twice the target, "goal" from the target, nothing below.
export function celebrateGoalIfMet(target: number): void {
  if (target <= 0) return;
  const progress = getGoalCurrentValue();
  if (progress >= 2 * target) triggerGoalCelebration('double');
  else if (progress >= target) triggerGoalCelebration('goal');
}
