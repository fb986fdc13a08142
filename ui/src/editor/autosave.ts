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
import { failingSavesStore, forgetFailingSaves, saveFailing, trackWrite, type SaveRoad } from '../app/failingSaves';

export const DEFAULT_AUTOSAVE_MS = 300;
const BACKUP_CHECK_MS = 2000;
const SAVED_SHOWN_MS = 2000;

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
  pasted.clear();
  forgetFailingSaves();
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

// --- Failing saves: a failed save joins the window's one set of failing saves (app/failingSaves),
// which shows it and sends it again, with the document's latest content from the workspace, until
// one succeeds or a newer save of the document takes over.
export { retryFailedSaves, saveFailureCause, saveFailureMessage, savesFailing } from '../app/failingSaves';

const documentKey = (docId: string) => `document:${docId}`;

function documentRoad(docId: string): SaveRoad<string> {
  return {
    what: () => `“${documentName(docId) || 'Untitled'}”`,
    read: () => workspaceContent(docId),
    write: (content) => sendDocument(docId, content, { showStatus: true }),
  };
}

interface SaveOptions {
  // Whether the save status follows this save (the pane's own autosave and retries).
  showStatus: boolean;
}

// Sends one save of a document with its pasted tallies; rejects with the back end's error.
async function sendDocument(docId: string, content: string, options: SaveOptions): Promise<void> {
  const noted = generation;
  const sent = pastedTally(docId);
  if (options.showStatus) setStatus('saving');
  try {
    const result = await editorCommands.updateDocumentContent(docId, content, sent.words);
    if (noted !== generation) return;
    settleTally(docId, sent);
    if (options.showStatus) setStatus(otherSavesFailing(docId) ? 'error' : 'saved');
    if (result.wordsDelta || result.charsDelta || sent.words) tellBurst(docId, result, sent);
  } catch (error) {
    if (noted === generation && options.showStatus) setStatus('error');
    throw error;
  }
}

// Whether a save other than this document's is failing.
function otherSavesFailing(docId: string): boolean {
  return failingSavesStore.getState().count > (saveFailing(documentKey(docId)) ? 1 : 0);
}

// A save of a document's text sent by another of its editors (a section of the continuous view):
// a failure joins the failing saves as the pane's own would; answers whether it went through.
export function trackDocumentSave(docId: string, send: () => Promise<unknown>): Promise<boolean> {
  return trackWrite(documentKey(docId), documentRoad(docId) as SaveRoad<unknown>, send);
}

// Sends one save of a document with its pasted tallies; answers whether it succeeded. A failure
// shows, and the document is saved again unless a newer save of it is on its way.
export function saveDocument(docId: string, content: string, options: SaveOptions): Promise<boolean> {
  return trackWrite(documentKey(docId), documentRoad(docId) as SaveRoad<unknown>, () => sendDocument(docId, content, options));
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
