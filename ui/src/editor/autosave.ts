// Autosave of the shown document: a short timer after each edit sends the whole content through
// the per-document save queue with the words pasted since the last save; failed saves are shown
// with their cause and retried until one succeeds, and saves scheduled before a project switch are
// dropped.
import { editorCommands } from './commands';
import type { SaveResult } from '../stats/commands';
import { appState } from '../app/appState';
import { keysArrived } from '../app/bridge';
import { statsStore } from '../stats/statsStore';
import { editorStore } from './editorStore';
import { emit } from '../app/events';

export const DEFAULT_AUTOSAVE_MS = 300;
const BACKUP_CHECK_MS = 2000;
const SAVED_SHOWN_MS = 2000;
const RETRY_FIRST_MS = 2000;
const RETRY_MAX_MS = 30000;

// The wait after an edit before its save: the setting "autosave_interval_ms", or the default when
// it is not a usable number.
export function autosaveDelay(intervalMs: number): number {
  return Number.isFinite(intervalMs) && intervalMs >= 0 ? intervalMs : DEFAULT_AUTOSAVE_MS;
}

// --- Project generation: a save scheduled under an older project is dropped.
let generation = 0;

export function projectGeneration(): number {
  return generation;
}

// The project lifecycle calls this whenever the open project is switched or closed.
export function bumpProjectGeneration(): void {
  generation += 1;
  for (const timer of retries.values()) clearTimeout(timer.handle);
  retries.clear();
  pasted.clear();
  failing.clear();
  editorStore.setState({ saveFailure: null });
}

// --- Pasted tallies per document: words and characters pasted from outside since the last save.
interface Tally {
  words: number;
  chars: number;
}
const pasted = new Map<string, Tally>();

export function addPastedTally(docId: string, words: number, chars: number): void {
  const tally = pasted.get(docId) ?? { words: 0, chars: 0 };
  pasted.set(docId, { words: tally.words + words, chars: tally.chars + chars });
}

export function pastedTally(docId: string): Tally {
  return pasted.get(docId) ?? { words: 0, chars: 0 };
}

// Takes back what a successful save reported; words pasted while it was on its way stay.
function settleTally(docId: string, sent: Tally): void {
  const tally = pastedTally(docId);
  const rest = { words: Math.max(0, tally.words - sent.words), chars: Math.max(0, tally.chars - sent.chars) };
  if (rest.words || rest.chars) pasted.set(docId, rest);
  else pasted.delete(docId);
}

// --- The writing-burst recorder (the statistics views install it).
export type BurstRecorder = (
  docId: string,
  docName: string,
  wordsDelta: number,
  charsDelta: number,
  pastedWords: number,
  pastedChars: number,
) => void;
let burstRecorder: BurstRecorder | null = null;

export function setBurstRecorder(recorder: BurstRecorder | null): void {
  burstRecorder = recorder;
}

function tellBurst(docId: string, result: SaveResult, sent: Tally): void {
  if (!burstRecorder) return;
  try {
    burstRecorder(docId, documentName(docId), result.wordsDelta, result.charsDelta, sent.words, sent.chars);
  } catch (error) {
    console.error('[save] burst recorder failed', error);
  }
}

// Tells the burst recorder of a save made outside the queue's own saves (the continuous view's
// sections).
export function recordSavedBurst(docId: string, result: SaveResult, pastedWords: number, pastedChars: number): void {
  tellBurst(docId, result, { words: pastedWords, chars: pastedChars });
}

function documentName(docId: string): string {
  return appState.getState().documents.find((doc) => doc.id === docId)?.name ?? '';
}

function workspaceContent(docId: string): string | null {
  const content = appState.getState().documents.find((doc) => doc.id === docId)?.content;
  return typeof content === 'string' ? content : null;
}

// --- Save status shown by the shell.
let savedTimer: ReturnType<typeof setTimeout> | null = null;

function setStatus(status: 'idle' | 'saving' | 'saved' | 'error'): void {
  if (savedTimer) clearTimeout(savedTimer);
  savedTimer = null;
  editorStore.setState({ saveStatus: status });
  if (status === 'saved') {
    savedTimer = setTimeout(() => {
      savedTimer = null;
      if (editorStore.getState().saveStatus === 'saved') editorStore.setState({ saveStatus: 'idle' });
    }, SAVED_SHOWN_MS);
  }
}

// --- Failing saves: the documents whose last save failed, with the cause in the author's words.
const failing = new Map<string, { name: string; cause: string }>();

// Why a save failed, as the notice tells it, from the back end's sentence.
export function saveFailureCause(error: unknown): string {
  const text = String(error);
  if (/disk is full|no space left|quota/i.test(text)) return 'the disk is full';
  if (/read-?only/i.test(text)) return 'the disk is read-only';
  if (/permission denied|access denied|not permitted/i.test(text)) return "the book's folder may not be written";
  if (/disk i\/o error|input\/output error/i.test(text)) return 'the disk reports an error';
  if (/no such file|unable to open|cannot open|no project open/i.test(text)) return "the book's file cannot be reached";
  return `the save failed (${text.replace(/\.$/, '')})`;
}

// The notice's sentence for a failing save.
export function saveFailureMessage(failure: { name: string; cause: string }): string {
  return `Tavlen can't save “${failure.name}”: ${failure.cause}. Your text is kept in this window until it can be saved.`;
}

function showFailures(): void {
  const last = [...failing.entries()].at(-1);
  editorStore.setState({ saveFailure: last ? { docId: last[0], ...last[1] } : null });
}

function noteFailure(docId: string, error: unknown): void {
  failing.delete(docId);
  failing.set(docId, { name: documentName(docId) || 'Untitled', cause: saveFailureCause(error) });
  showFailures();
}

function noteSaved(docId: string): void {
  if (failing.delete(docId)) showFailures();
}

// Whether some document's text is kept only in the window because its save failed.
export function savesFailing(): boolean {
  return failing.size > 0;
}

// Saves every failing document again now, with its latest content; answers whether all went
// through.
export async function retryFailedSaves(): Promise<boolean> {
  const ids = [...failing.keys()];
  const answers = await Promise.all(
    ids.map((docId) => {
      const content = workspaceContent(docId);
      if (content === null) {
        noteSaved(docId);
        return true;
      }
      return saveDocument(docId, content, { showStatus: true });
    }),
  );
  return answers.every(Boolean) && !savesFailing();
}

// --- Retries: a failed save is sent again, with the document's latest content from the
// workspace, until one succeeds or a newer save of the document takes over.
const retries = new Map<string, { handle: ReturnType<typeof setTimeout>; attempt: number }>();
const latestSave = new Map<string, number>();
let saveCounter = 0;

function cancelRetry(docId: string): number {
  const retry = retries.get(docId);
  if (!retry) return 0;
  clearTimeout(retry.handle);
  retries.delete(docId);
  return retry.attempt;
}

function scheduleRetry(docId: string, attempt: number): void {
  cancelRetry(docId);
  const noted = generation;
  const wait = Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** (attempt - 1));
  const handle = setTimeout(() => {
    retries.delete(docId);
    if (noted !== generation) return;
    const content = workspaceContent(docId);
    if (content === null) return;
    void saveDocument(docId, content, { showStatus: true, attempt: attempt + 1 });
  }, wait);
  retries.set(docId, { handle, attempt });
}

interface SaveOptions {
  // Whether the save status follows this save (the pane's own autosave and retries).
  showStatus: boolean;
  attempt?: number;
}

// Sends one save of a document with its pasted tallies; answers whether it succeeded.
export async function saveDocument(docId: string, content: string, options: SaveOptions): Promise<boolean> {
  const attempt = options.attempt ?? cancelRetry(docId) + 1;
  const mine = ++saveCounter;
  latestSave.set(docId, mine);
  const noted = generation;
  const sent = pastedTally(docId);
  if (options.showStatus) setStatus('saving');
  try {
    const result = await editorCommands.updateDocumentContent(docId, content, sent.words);
    if (noted !== generation) return true;
    settleTally(docId, sent);
    if (latestSave.get(docId) === mine) {
      latestSave.delete(docId);
      noteSaved(docId);
      setStatus(savesFailing() ? 'error' : 'saved');
    }
    if (result.wordsDelta || result.charsDelta || sent.words) tellBurst(docId, result, sent);
    return true;
  } catch (error) {
    if (noted !== generation) return false;
    console.error('[save] saving the document failed', error);
    // The failure shows, and the same document is saved again unless a newer save is on its way.
    setStatus('error');
    if (latestSave.get(docId) === mine) {
      noteFailure(docId, error);
      scheduleRetry(docId, attempt);
    }
    return false;
  }
}

// The menu's Save: the shown document's live content is saved at once, the save status following.
export async function saveShownDocument(): Promise<void> {
  await keysArrived();
  emit('sync-content', undefined);
  const { panes, focusedPaneIndex } = appState.getState();
  const docId = panes[focusedPaneIndex]?.activeDocId ?? null;
  const content = docId ? workspaceContent(docId) : null;
  if (!docId || content === null) return;
  await saveDocument(docId, content, { showStatus: true });
}

// --- The editor pane's autosave.
export interface AutosaveTarget {
  // The shown document, or null.
  docId: () => string | null;
  // The editor's content as JSON text, or null without an editor.
  content: () => string | null;
  // The autosave delay (the setting "autosave_interval_ms").
  intervalMs: () => number;
}

export interface Autosave {
  // After every editor update; `fromHistorySync` when the update was not the author's edit.
  edited: (fromAuthor: boolean) => void;
  // The pane leaves the document (switch or close): a pending save is sent at once.
  leave: () => Promise<void>;
  // Whether a save is waiting for its timer.
  pending: () => boolean;
  dispose: () => void;
}

export function createAutosave(target: AutosaveTarget): Autosave {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let timerDoc: string | null = null;
  let timerGeneration = 0;
  let backupTimer: ReturnType<typeof setTimeout> | null = null;

  const fire = () => {
    timer = null;
    const docId = target.docId();
    const content = target.content();
    if (!docId || content === null || docId !== timerDoc || timerGeneration !== generation) return;
    void saveDocument(docId, content, { showStatus: true });
  };

  return {
    edited(fromAuthor) {
      if (timer) clearTimeout(timer);
      timerDoc = target.docId();
      timerGeneration = generation;
      timer = setTimeout(fire, autosaveDelay(target.intervalMs()));
      if (backupTimer) clearTimeout(backupTimer);
      backupTimer = setTimeout(() => {
        backupTimer = null;
        editorCommands.checkWordcountBackup().catch(() => undefined);
      }, BACKUP_CHECK_MS);
      if (fromAuthor) statsStore.setState({ lastEditTimestamp: Date.now() });
    },
    async leave() {
      if (!timer) return;
      clearTimeout(timer);
      timer = null;
      const docId = timerDoc;
      const content = target.content();
      if (!docId || content === null || timerGeneration !== generation) return;
      await saveDocument(docId, content, { showStatus: false });
    },
    pending: () => timer !== null,
    dispose() {
      if (timer) clearTimeout(timer);
      if (backupTimer) clearTimeout(backupTimer);
      timer = null;
      backupTimer = null;
    },
  };
}

// --- Every pane's pending work, for the window's close handling.
const flushers = new Set<() => Promise<void>>();

export function registerFlusher(flush: () => Promise<void>): () => void {
  flushers.add(flush);
  return () => flushers.delete(flush);
}

// Writes every editor's live content and sends every pending save, once the keys typed before
// the call have reached the page; resolves when the saves have answered. The window's close
// handling calls this before anything else.
export async function flushEditorSaves(): Promise<void> {
  await keysArrived();
  await Promise.all([...flushers].map((flush) => flush().catch(() => undefined)));
}
