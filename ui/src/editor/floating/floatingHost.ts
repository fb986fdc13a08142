// The workspace's side of floating document windows: opening one for a document, providing the
// document to it, saving the content it sends, telling it the saved word count, and bringing every
// floating window's pending content home before the workspace saves or closes.
import { editorCommands, onDocumentSaved } from '../commands';
import { appState, showToast } from '../../app/appState';
import { closeWindow, emitTo, listen, openWindow } from '../../app/bridge';
import { settingsStore } from '../../settings/settingsStore';
import { addPastedTally, flushEditorSaves, projectGeneration, registerFlusher, saveDocument } from '../autosave';
import { dropHistory, mountsOf } from '../historyCache';
import { writeListContent } from '../liveContent';
import { createPopoutSaves, popoutDocId, popoutLabel, popoutPath, readPopoutUpdate } from './floatingDoc';
import { emit, on, providedDocEvent } from '../../app/events';

// How long the workspace waits for the floating windows' last edits before it saves or closes. A
// window that is there answers at once; on a busy machine its answer has taken more than a second,
// and the edits that came after the save were lost with the closed project.
const SYNC_WAIT_MS = 5000;
const CLOSE_WAIT_MS = 5000;

function findDoc(id: string) {
  return appState.getState().documents.find((doc) => doc.id === id) ?? null;
}

function poppedOut(id: string): boolean {
  return appState.getState().poppedOutDocIds.has(id);
}

function setPoppedOut(id: string, on: boolean): void {
  const ids = new Set(appState.getState().poppedOutDocIds);
  if (on) ids.add(id);
  else ids.delete(id);
  appState.setState({ poppedOutDocIds: ids });
}

function patchDoc(id: string, patch: Record<string, unknown>): void {
  appState.setState((s) => ({ documents: s.documents.map((doc) => (doc.id === id ? { ...doc, ...patch } : doc)) }));
}

const saves = createPopoutSaves({
  delay: () => Number(settingsStore.getState().autosave_interval_ms),
  generation: projectGeneration,
  save: (docId, content, pastedWords, pastedChars) => {
    addPastedTally(docId, pastedWords, pastedChars);
    return saveDocument(docId, content, { showStatus: true });
  },
});

// Sends the document to its floating window; content the list holds empty is read from the back end.
export async function provideDocument(id: string): Promise<void> {
  const doc = findDoc(id);
  if (!doc) return;
  let content = typeof doc.content === 'string' ? doc.content : '';
  if (!content) content = await editorCommands.getDocumentContent(id).catch(() => '');
  await emitTo(popoutLabel(id), providedDocEvent(id), {
    id,
    name: doc.name,
    content,
    doc_type: doc.doc_type ?? '',
    title_image_path: typeof doc.title_image_path === 'string' ? doc.title_image_path : null,
  }).catch((error) => console.error('[floating] providing the document failed', error));
}

// Opens a document in a floating window (or brings its window forward). The panes that show it
// give it up first, their pending edits saved.
export async function openInFloatingWindow(id: string): Promise<void> {
  const doc = findDoc(id);
  if (!doc) return;
  if (!poppedOut(id)) {
    emit('sync-content');
    await flushEditorSaves();
    appState.setState((s) => ({
      panes: s.panes.map((pane) => (pane.activeDocId === id ? { ...pane, activeDocId: null } : pane)),
    }));
    setPoppedOut(id, true);
  }
  try {
    await openWindow(popoutLabel(id), popoutPath(id), doc.name);
  } catch (error) {
    setPoppedOut(id, false);
    showToast(`Could not open a floating window: ${error}`);
  }
}

// Asks the floating windows that edit one of `ids` to close, as their close button does: each
// sends its last edits home first.
export function closeFloatingWindowsOf(ids: ReadonlySet<string>): void {
  for (const id of appState.getState().poppedOutDocIds) {
    if (ids.has(id)) closeWindow(popoutLabel(id)).catch(() => undefined);
  }
}

// Closes every floating window as the workspace window goes, each sending its last edits home
// first; resolves once all have gone (at most five seconds), their edits received.
export async function closeAllFloatingWindows(): Promise<void> {
  const open = new Set(appState.getState().poppedOutDocIds);
  if (!open.size) return;
  await new Promise<void>((done) => {
    const timer = setTimeout(finish, CLOSE_WAIT_MS);
    const gone = (id: string | null) => {
      if (id) open.delete(id);
      if (!open.size) finish();
    };
    const stop = listen('floating-window-closed', (payload) => gone(popoutDocId(payload?.label)));
    function finish() {
      clearTimeout(timer);
      stop();
      done();
    }
    for (const id of [...open]) closeWindow(popoutLabel(id)).catch(() => gone(id));
  });
}

// Asks every floating window for the content it has not sent yet, waits for their answers (at most
// five seconds; a window that closes meanwhile has sent its content as it went), then saves what
// is pending.
export async function syncFloatingWindows(): Promise<void> {
  const waiting = new Set(appState.getState().poppedOutDocIds);
  if (waiting.size) {
    await new Promise<void>((done) => {
      const timer = setTimeout(finish, SYNC_WAIT_MS);
      const answered = (docId: unknown) => {
        if (typeof docId === 'string') waiting.delete(docId);
        if (!waiting.size) finish();
      };
      const stops = [
        listen('popout-content-synced', (payload) => answered(payload?.docId)),
        listen('floating-window-closed', (payload) => answered(popoutDocId(payload?.label))),
      ];
      function finish() {
        clearTimeout(timer);
        stops.forEach((stop) => stop());
        done();
      }
      for (const id of waiting) emitTo(popoutLabel(id), 'sync-popout-content').catch(() => waiting.delete(id));
      if (!waiting.size) finish();
    });
  }
  await saves.flush();
}

// Listens for the floating windows' events; answers the function that stops. A floating window's
// request to show a document in the main window goes to `openDocument`, the binder's opening.
export function startFloatingHost(openDocument: (id: string) => unknown): () => void {
  const stops = [
    on('content-replaced', ({ docId }) => {
      if (typeof docId === 'string' && poppedOut(docId)) void provideDocument(docId);
    }),
    listen('request-doc-data', (payload) => {
      const docId = payload?.docId;
      if (typeof docId === 'string' && poppedOut(docId)) void provideDocument(docId);
    }),
    listen('popout-update', (payload) => {
      const update = readPopoutUpdate(payload);
      if (!update || !findDoc(update.docId)) return;
      writeListContent(update.docId, update.content);
      saves.receive(update);
    }),
    onDocumentSaved((id, result) => {
      if (poppedOut(id)) {
        emitTo(popoutLabel(id), 'document-counted', { id, words: result.words }).catch(() => undefined);
      }
    }),
    listen('navigate-to-doc-main', (payload) => {
      const docId = payload?.docId;
      if (typeof docId !== 'string') return;
      if (!findDoc(docId)) showToast('Document not found. It may have been deleted.');
      else openDocument(docId);
    }),
    listen('popout-rename', (payload) => {
      const { docId, name } = payload ?? {};
      if (typeof docId === 'string' && typeof name === 'string') patchDoc(docId, { name });
    }),
    listen('popout-title-image', (payload) => {
      const { docId, titleImagePath } = payload ?? {};
      if (typeof docId === 'string') patchDoc(docId, { title_image_path: typeof titleImagePath === 'string' ? titleImagePath : null });
    }),
    listen('floating-window-closed', (payload) => {
      const docId = popoutDocId(payload?.label);
      if (!docId) return;
      setPoppedOut(docId, false);
      // The editor history kept from before holds older text than the floating window wrote.
      if (mountsOf(docId) === 0) dropHistory(docId);
    }),
    registerFlusher(syncFloatingWindows),
    // Floating windows belong to the project that opened them: when it is closed or another is
    // opened (their content saved first by the project actions), they close too, so that nothing
    // is typed where it could no longer be saved.
    appState.subscribe((state, previous) => {
      if (state.projectPath === previous.projectPath && state.projectOpen === previous.projectOpen) return;
      for (const id of previous.poppedOutDocIds) closeWindow(popoutLabel(id)).catch(() => undefined);
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
