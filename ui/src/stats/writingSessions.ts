// Writing sessions (bursts): the count changes that saves of one document report, gathered until
// 45 seconds pass without another, then appended to the project's writing log. A recording that
// fails is kept and sent again; it is never dropped without the author being told.
import { type NewBurst, statsCommands } from './commands';
import { appState, showToast } from '../app/appState';
import { emitTo, listen } from '../app/bridge';
import { localTimestamp } from './days';

interface OpenBurst {
  docId: string;
  docName: string;
  startedAt: string;
  wordsAdded: number;
  wordsRemoved: number;
  charsAdded: number;
  charsRemoved: number;
  pastedWords: number;
  pastedChars: number;
}

export const BURST_IDLE_MS = 45_000;
const RETRY_FIRST_MS = 5_000;
const RETRY_MAX_MS = 60_000;

const openBursts = new Map<string, OpenBurst>();
const idleTimers = new Map<string, ReturnType<typeof setTimeout>>();

// Recordings that failed, oldest first, waiting to be sent again to the project they belong to.
let unsent: NewBurst[] = [];
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let retryDelay = RETRY_FIRST_MS;
let sending: Promise<void> | null = null;

// Sends every unsent recording in order; stops at the first failure and keeps it and those after.
function sendUnsent(): Promise<void> {
  if (sending) return sending.then(() => (unsent.length ? sendUnsent() : undefined));
  sending = (async () => {
    while (unsent.length) {
      try {
        await statsCommands.recordWritingBurst(unsent[0]);
        unsent.shift();
        retryDelay = RETRY_FIRST_MS;
      } catch (error) {
        console.error('[writing log] recording a session failed; it will be sent again', error);
        scheduleRetry();
        return;
      }
    }
  })().finally(() => {
    sending = null;
  });
  return sending;
}

function scheduleRetry(): void {
  clearTimeout(retryTimer);
  retryTimer = setTimeout(() => void sendUnsent(), retryDelay);
  retryDelay = Math.min(RETRY_MAX_MS, retryDelay * 2);
}

// Closes one document's session and sends it.
export function flushBurst(docId: string): Promise<void> {
  clearTimeout(idleTimers.get(docId));
  idleTimers.delete(docId);
  const burst = openBursts.get(docId);
  if (!burst) return Promise.resolve();
  openBursts.delete(docId);
  unsent.push({
    at: burst.startedAt,
    doc_id: burst.docId,
    doc_name: burst.docName,
    kind: 'edit',
    words_added: burst.wordsAdded,
    words_removed: burst.wordsRemoved,
    chars_added: burst.charsAdded,
    chars_removed: burst.charsRemoved,
    pasted_words: Math.min(burst.pastedWords, burst.wordsAdded),
    pasted_chars: Math.min(burst.pastedChars, burst.charsAdded),
  });
  return sendUnsent();
}

// Adds the count changes of one save to its document's session, closing other documents'.
export function addToBurst(
  docId: string,
  docName: string,
  wordsDelta: number,
  charsDelta: number,
  pastedWords = 0,
  pastedChars = 0,
): void {
  if (!docId || (wordsDelta === 0 && charsDelta === 0)) return;
  for (const other of [...openBursts.keys()]) if (other !== docId) void flushBurst(other);
  let burst = openBursts.get(docId);
  if (!burst) {
    burst = {
      docId,
      docName: '',
      startedAt: localTimestamp(),
      wordsAdded: 0,
      wordsRemoved: 0,
      charsAdded: 0,
      charsRemoved: 0,
      pastedWords: 0,
      pastedChars: 0,
    };
    openBursts.set(docId, burst);
  }
  if (docName) burst.docName = docName;
  if (wordsDelta > 0) burst.wordsAdded += wordsDelta;
  else burst.wordsRemoved += -wordsDelta;
  if (charsDelta > 0) burst.charsAdded += charsDelta;
  else burst.charsRemoved += -charsDelta;
  if (pastedWords > 0) burst.pastedWords += pastedWords;
  if (pastedChars > 0) burst.pastedChars += pastedChars;
  clearTimeout(idleTimers.get(docId));
  idleTimers.set(
    docId,
    setTimeout(() => void flushBurst(docId), BURST_IDLE_MS),
  );
}

// Closes every open session of this window and waits until each has been tried.
export async function flushLocalBursts(): Promise<void> {
  await Promise.all([...openBursts.keys()].map(flushBurst));
  if (unsent.length) await sendUnsent();
}

// Asks the floating windows that show documents to send their sessions, waiting at most a second.
async function flushFloatingWindows(): Promise<void> {
  const waiting = new Set(appState.getState().poppedOutDocIds);
  if (!waiting.size) return;
  await new Promise<void>((done) => {
    const timer = setTimeout(finish, 1000);
    const stop = listen('writing-sessions-flushed', (payload) => {
      const docId = payload?.docId;
      if (docId) waiting.delete(docId);
      if (!waiting.size) finish();
    });
    function finish() {
      clearTimeout(timer);
      stop();
      done();
    }
    emitTo(null, 'flush-writing-sessions').catch(finish);
  });
}

export async function flushAllWritingSessions(): Promise<void> {
  await flushLocalBursts();
  await flushFloatingWindows();
}

// Before the project changes: sessions still unsent after one more try cannot follow the author
// into the next project; they are given up with a message saying so.
export async function settleWritingSessionsBeforeSwitch(): Promise<void> {
  await flushAllWritingSessions();
  if (!unsent.length) return;
  const lost = unsent.length;
  unsent = [];
  clearTimeout(retryTimer);
  retryDelay = RETRY_FIRST_MS;
  showToast(
    lost === 1
      ? 'A writing session could not be recorded in the session log.'
      : `${lost} writing sessions could not be recorded in the session log.`,
    'error',
  );
}

// Sessions waiting to be sent again; for the tests.
export function unsentBursts(): readonly NewBurst[] {
  return unsent;
}
