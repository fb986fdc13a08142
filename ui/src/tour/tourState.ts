// The guided tour's state: whether one is being set up, the step at which the author paused it
// (kept in the page's local storage, so it survives restarts) and whether it was ever taken.
import { create } from 'zustand';

const PAUSED_KEY = 'tavlen:tour-paused';
const TAKEN_KEY = 'tavlen:tour-taken';

export interface TourState {
  // The tour's book is being made or opened ("Setting up tour…").
  starting: boolean;
  // The step of the guided tour at which it was paused, or null.
  pausedStep: number | null;
  // The guided tour was started at least once.
  taken: boolean;
}

function read(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) globalThis.localStorage?.removeItem(key);
    else globalThis.localStorage?.setItem(key, value);
  } catch {
    // Storage unavailable: the tour simply starts from its first step next time.
  }
}

export function storedPausedStep(text: string | null): number | null {
  const step = Number(text);
  return text !== null && text !== '' && Number.isInteger(step) && step >= 0 ? step : null;
}

export const tourState = create<TourState>()(() => ({
  starting: false,
  pausedStep: storedPausedStep(read(PAUSED_KEY)),
  taken: read(TAKEN_KEY) === '1',
}));

export function setPausedStep(step: number | null): void {
  write(PAUSED_KEY, step === null ? null : String(step));
  tourState.setState({ pausedStep: step });
}

export function markTourTaken(): void {
  write(TAKEN_KEY, '1');
  tourState.setState({ taken: true });
}
