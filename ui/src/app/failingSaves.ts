// The saves of what the author typed that are failing now, whatever they hold: a document's text,
// its synopsis and notes, its custom fields, a codex entry, a timeline event, the book's style.
// Each is kept here under a key with what it holds in the author's words and why it failed; it is
// sent again, with what the window holds then, after a wait that grows from 2 to 30 seconds, until
// one of its saves goes through. The save status, the lasting notice and the question before
// leaving the book all read this one set.
import { create } from 'zustand';

const RETRY_FIRST_MS = 2000;
const RETRY_MAX_MS = 30000;

export interface SaveFailure {
  key: string;
  // What is not saved, as the notice names it: “The Letter”, the synopsis and notes of “The Letter”.
  what: string;
  cause: string;
}

// The failure the notice shows (the latest), and how many saves fail.
export const failingSavesStore = create<{ shown: SaveFailure | null; count: number }>()(() => ({ shown: null, count: 0 }));

// What a tracked save reads from the window and how it writes it; `read` answers null when there is
// nothing left to save (the document or entry is gone).
export interface SaveRoad<T> {
  what: () => string;
  read: () => T | null;
  write: (value: T) => Promise<unknown>;
}

interface Failing {
  what: string;
  cause: string;
  attempt: number;
  timer: ReturnType<typeof setTimeout> | null;
  retry: () => Promise<boolean>;
  // The save of what the window holds at this moment, to be sent later (into a copy of the book).
  snapshot: () => (() => Promise<unknown>) | null;
}

const failing = new Map<string, Failing>();
const latest = new Map<string, number>();
let counter = 0;
// Raised whenever the set is let go (the book is left): answers of saves sent before are ignored.
let epoch = 0;

// The cause of a failure that lies with neither the disk nor the book's file.
const OTHER_FAILURE = 'the save failed';

// Why a save failed, as the notice tells it, from the back end's sentence.
export function saveFailureCause(error: unknown): string {
  const text = String(error);
  if (/disk is full|no space left|quota/i.test(text)) return 'the disk is full';
  if (/read-?only/i.test(text)) return 'the disk is read-only';
  if (/permission denied|access denied|not permitted/i.test(text)) return "the book's folder may not be written";
  if (/disk i\/o error|input\/output error/i.test(text)) return 'the disk reports an error';
  if (/no such file|unable to open|cannot open|no project open/i.test(text)) return "the book's file cannot be reached";
  return `${OTHER_FAILURE} (${text.replace(/\.$/, '')})`;
}

// Whether a failure lies with the disk or the book's file rather than with what was sent.
export function isStorageFailure(error: unknown): boolean {
  return !saveFailureCause(error).startsWith(OTHER_FAILURE);
}

// The notice's sentence for a failing save.
export function saveFailureMessage(failure: Pick<SaveFailure, 'what' | 'cause'>): string {
  return `Tavlen can't save ${failure.what}: ${failure.cause}. Your text is kept in this window until it can be saved.`;
}

function show(): void {
  const last = [...failing.entries()].at(-1);
  failingSavesStore.setState({ shown: last ? { key: last[0], what: last[1].what, cause: last[1].cause } : null, count: failing.size });
}

function stopTimer(key: string): void {
  const entry = failing.get(key);
  if (entry?.timer) clearTimeout(entry.timer);
  if (entry) entry.timer = null;
}

function noteFailure(key: string, road: SaveRoad<unknown>, error: unknown): void {
  const attempt = (failing.get(key)?.attempt ?? 0) + 1;
  stopTimer(key);
  failing.delete(key);
  const noted = epoch;
  const entry: Failing = {
    what: road.what(),
    cause: saveFailureCause(error),
    attempt,
    timer: null,
    retry: () => trackSave(key, road),
    snapshot: () => {
      const value = road.read();
      return value === null ? null : () => road.write(value);
    },
  };
  entry.timer = setTimeout(() => {
    entry.timer = null;
    if (noted === epoch && failing.get(key) === entry) void entry.retry();
  }, Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** (attempt - 1)));
  failing.set(key, entry);
  show();
}

function noteSaved(key: string): void {
  stopTimer(key);
  if (failing.delete(key)) show();
}

// Sends one save of `key` with what the window holds now; a failure joins the failing set and is
// retried, a success takes it out. Only the latest save of a key decides. Answers whether it went
// through (true when there was nothing to save).
export async function trackSave<T>(key: string, road: SaveRoad<T>): Promise<boolean> {
  const value = road.read();
  if (value === null) {
    noteSaved(key);
    return true;
  }
  return trackWrite(key, road as SaveRoad<unknown>, () => road.write(value));
}

// As `trackSave`, for a save whose sending the caller makes itself (with its own bookkeeping);
// `road` says how to send it again. A failure is logged and answered false, never thrown.
export async function trackWrite(key: string, road: SaveRoad<unknown>, send: () => Promise<unknown>): Promise<boolean> {
  const mine = ++counter;
  latest.set(key, mine);
  const noted = epoch;
  stopTimer(key);
  try {
    await send();
    if (noted === epoch && latest.get(key) === mine) {
      latest.delete(key);
      noteSaved(key);
    }
    return true;
  } catch (error) {
    if (noted === epoch && latest.get(key) === mine) {
      console.error(`[save] saving ${road.what()} failed`, error);
      noteFailure(key, road, error);
    }
    return false;
  }
}

// Whether some of what the author typed is kept only in the window because its save failed.
export function savesFailing(): boolean {
  return failing.size > 0;
}

// Whether a save fails because of the disk or the book's file (full, read-only, failing).
export function savesFailingOnTheDisk(): boolean {
  return [...failing.values()].some((entry) => !entry.cause.startsWith(OTHER_FAILURE));
}

// Whether `key`'s last save failed.
export function saveFailing(key: string): boolean {
  return failing.has(key);
}

// Sends every failing save again now; answers whether all went through.
export async function retryFailedSaves(): Promise<boolean> {
  const answers = await Promise.all([...failing.values()].map((entry) => entry.retry()));
  return answers.every(Boolean) && !savesFailing();
}

// The failing saves as they stand now, each ready to be sent later: the book being left for its
// copy takes them along. The set itself is let go.
export function takeFailingSaves(): { key: string; what: string; send: () => Promise<unknown> }[] {
  const taken = [...failing.entries()].flatMap(([key, entry]) => {
    const send = entry.snapshot();
    return send ? [{ key, what: entry.what, send }] : [];
  });
  forgetFailingSaves();
  return taken;
}

// The book is left: its failing saves and their retries go.
export function forgetFailingSaves(): void {
  epoch += 1;
  for (const entry of failing.values()) if (entry.timer) clearTimeout(entry.timer);
  failing.clear();
  latest.clear();
  show();
}
