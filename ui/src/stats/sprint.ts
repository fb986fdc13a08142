// The sprint timer's operations and the one-second clock that runs it and the writing-time
// tracker, which turns seconds within 90 seconds of an edit into whole minutes per day.
import { statsCommands } from './commands';
import { playChime } from '../app/chime';
import { celebrateGoalIfMet, goalMinutesTargetFor } from './goalProgress';
import { localDateStr } from './days';
import { statsStore } from './statsStore';

// Seconds of active writing not yet sent as whole minutes.
let activeSeconds = 0;

export function activeSecondsCounted(): number {
  return activeSeconds;
}

// The project closed: the tracker starts again from nothing.
export function resetSprintClock(): void {
  activeSeconds = 0;
}

export function startSprint(minutes: number): void {
  statsStore.setState({
    sprintMinutes: minutes,
    sprintElapsed: 0,
    sprintRunning: true,
    sprintStartWords: statsStore.getState().projectStats?.words ?? 0,
  });
}

export function pauseSprint(): void {
  statsStore.setState({ sprintRunning: false });
}

export function resumeSprint(): void {
  statsStore.setState({ sprintRunning: true });
}

export function resetSprint(): void {
  statsStore.setState({ sprintRunning: false, sprintElapsed: 0 });
}

// Ends the sprint with the net manuscript words written since it started.
export function completeSprint(): void {
  const { projectStats, sprintStartWords, sprintMinutes } = statsStore.getState();
  const words = Math.max(0, (projectStats?.words ?? 0) - sprintStartWords);
  statsStore.setState({
    sprintRunning: false,
    sprintComplete: { minutes: sprintMinutes, words, id: Date.now() },
    sprintElapsed: 0,
  });
  playChime();
}

export function tickActiveSecond(): void {
  activeSeconds += 1;
  if (activeSeconds >= 60) flushActiveMinutes();
}

// Sends the whole minutes counted so far and adds them to today's minutes in the store.
export function flushActiveMinutes(): void {
  const minutes = Math.floor(activeSeconds / 60);
  if (minutes === 0) return;
  activeSeconds -= minutes * 60;
  statsCommands.recordWritingMinutes(minutes).catch(() => {});
  const today = localDateStr(0);
  statsStore.setState((s) => ({
    projectTimeActivity: { ...(s.projectTimeActivity ?? {}), [today]: (s.projectTimeActivity?.[today] ?? 0) + minutes },
  }));
  const { goalMode, goalPeriod } = statsStore.getState();
  if (goalMode === 'minutes') celebrateGoalIfMet(goalMinutesTargetFor(goalPeriod));
}

const IDLE_AFTER_MS = 90_000;

// Whether the author has edited within the last 90 seconds.
export function isWritingActive(now = Date.now()): boolean {
  const { lastEditTimestamp } = statsStore.getState();
  return lastEditTimestamp !== 0 && now - lastEditTimestamp <= IDLE_AFTER_MS;
}

// One second of the clock, ending at `now`.
export function clockSecond(now = Date.now()): void {
  if (isWritingActive(now)) tickActiveSecond();
  const { sprintRunning, sprintElapsed, sprintMinutes } = statsStore.getState();
  if (!sprintRunning) return;
  const elapsed = sprintElapsed + 1;
  statsStore.setState({ sprintElapsed: elapsed });
  if (elapsed >= sprintMinutes * 60) completeSprint();
}

// Runs the next `seconds` seconds of the clock at once, each at its own time, so that the
// writing-time tracker stops counting 90 seconds after the last edit as it would in real time.
export function advanceClock(seconds: number): void {
  const start = Date.now();
  for (let i = 1; i <= seconds; i++) clockSecond(start + i * 1000);
}

// Under the end-to-end tests the page offers `window.__tavlenClock.advance(seconds)`, so a test of
// a sprint need not wait for it.
export function installClockHookForTests(): void {
  if (typeof window === 'undefined' || !window.__TAVLEN_SHELL__?.automation) return;
  window.__tavlenClock = { advance: advanceClock };
}

// Starts the repeating one-second clock; answers the function that stops it and sends the
// minutes counted so far.
export function startWritingClock(): () => void {
  const timer = setInterval(clockSecond, 1000);
  return () => {
    clearInterval(timer);
    flushActiveMinutes();
  };
}
