// The invitation card's lasting state in "tavlen.world.nudge": until when it is hidden and how
// many times in a row the author closed it.
import { HOUR } from './worldBoard';

export const NUDGE_KEY = 'tavlen.world.nudge';
const HIDE_HOURS = 3;
const LONG_HIDE_HOURS = 72;
// Closing the card this many times in a row asks whether to hide it for longer.
export const ASK_AFTER = 3;
const MAX_STREAK = 99;

export interface Nudge {
  hiddenUntil: number; // milliseconds since 1970; 0 for not hidden
  streak: number;
}

const positive = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0;

export function readNudge(text: string | null): Nudge {
  try {
    const value = JSON.parse(text ?? '') as Record<string, unknown>;
    return {
      hiddenUntil: positive(value?.hiddenUntil) ? value.hiddenUntil : 0,
      streak: positive(value?.streak) ? Math.min(MAX_STREAK, Math.floor(value.streak)) : 0,
    };
  } catch {
    return { hiddenUntil: 0, streak: 0 };
  }
}

// Hidden until a time that has not come, unless that lies more than 72 hours ahead (a clock that
// was wrong, or a hand-edited value, never hides the card for good).
export function isHidden(nudge: Nudge, now: number): boolean {
  return nudge.hiddenUntil > now && nudge.hiddenUntil - now <= LONG_HIDE_HOURS * HOUR;
}

// The card closed: hidden for 3 hours and one more in the streak.
export function closed(nudge: Nudge, now: number): Nudge {
  return { hiddenUntil: now + HIDE_HOURS * HOUR, streak: Math.min(MAX_STREAK, nudge.streak + 1) };
}

export function hiddenForDays(now: number): Nudge {
  return { hiddenUntil: now + LONG_HIDE_HOURS * HOUR, streak: 0 };
}
