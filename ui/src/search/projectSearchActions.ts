// What the project search does to the workspace: opening the panel, showing a chosen match in the
// editor (or the floating window that shows its document), and replacing matches in the stored
// documents with the saves and announcements that follow.
import { binderCommands } from '../binder/commands';
import { editorCommands } from '../editor/commands';
import { appState, type Document } from '../app/appState';
import { emitTo } from '../app/bridge';
import { binderUi, flushMetaSave, openDocument, revealInBinder } from '../binder/binderActions';
import { saveDocument } from '../editor/autosave';
import { continuousSections } from '../editor/continuous/continuousSections';
import { popoutLabel } from '../editor/floating/floatingDoc';
import { openInFloatingWindow } from '../editor/floating/floatingHost';
import { bringEditorContentIn } from '../editor/search/projectWalk';
import { findPattern, matchOffsets, type FindOptions } from '../editor/search/findText';
import { replaceInContent, replaceInPlain, type SearchField, type SearchMatch } from './projectSearch';
import { emit } from '../app/events';

export interface SearchQuery extends FindOptions {
  term: string;
}

// --- Opening the panel.

let replaceOnOpen = false;

// Shows the panel (with the replace row when asked), or focuses its field when it shows already.
export function openProjectSearch(replace = false): void {
  if (!appState.getState().showSearch) {
    replaceOnOpen = replace;
    appState.setState({ showSearch: true });
    return;
  }
  emit(replace ? 'open-replace' : 'focus-project-search');
}

// Read once by the panel when it mounts.
export function takeReplaceOnOpen(): boolean {
  const asked = replaceOnOpen;
  replaceOnOpen = false;
  return asked;
}

// Ctrl+H (not on macOS) asks for find with replace; the menu's accelerator covers Ctrl+F.
export function listenForReplaceKey(): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (!event.ctrlKey || event.altKey || event.shiftKey || event.metaKey || event.key.toLowerCase() !== 'h') return;
    if (!appState.getState().projectOpen || navigator.userAgent.includes('Mac')) return;
    event.preventDefault();
    const detail = { replace: true, handled: false };
    emit('open-find', detail);
    if (!detail.handled) openProjectSearch(true);
  };
  document.addEventListener('keydown', onKey);
  return () => document.removeEventListener('keydown', onKey);
}

// --- Showing a match.

let choice = 0;

// Shows a chosen match: in the floating window that shows its document, or in the editor (the
// continuous view when it is showing); a text match is sent to the editor until one answers.
export function showSearchMatch(match: SearchMatch, query: SearchQuery, focus: boolean): void {
  const mine = ++choice;
  const state = appState.getState();
  const request = {
    docId: match.docId,
    term: query.term,
    matchIndex: match.index,
    matchCase: query.matchCase,
    wholeWord: query.wholeWord,
    focus,
  };
  if (state.poppedOutDocIds.has(match.docId)) {
    if (match.field === null) void emitTo(popoutLabel(match.docId), 'popout-search-navigate', request).catch(() => {});
    if (match.field !== null || focus) void openInFloatingWindow(match.docId);
    return;
  }
  const inContinuous =
    state.activeViewMode === 'scrivenings' &&
    continuousSections(state.documents, binderUi.getState().continuous.ids, state.activeFolderId).some((doc) => doc.id === match.docId);
  if (inContinuous) {
    appState.setState({ scriveningsActiveDocId: match.docId });
  } else {
    if (state.activeViewMode !== 'editor') appState.setState({ activeViewMode: 'editor' });
    // The binder shows which document the match opened, as a click on its row would.
    if (openDocument(match.docId)) {
      binderUi.setState({ selection: { ids: [match.docId], lastClicked: match.docId }, selectedAt: Date.now() });
      revealInBinder(match.docId);
    }
  }
  if (match.field === 'title') {
    emit('search-clear');
    if (inContinuous) document.getElementById(`scriv-sec-${match.docId}`)?.scrollIntoView({ block: 'start' });
    return;
  }
  if (match.field !== null) {
    appState.setState({ showInspector: true });
    emit('search-navigate-meta', {
      docId: match.docId,
      field: match.field,
      index: match.index,
      term: query.term,
      matchCase: query.matchCase,
      wholeWord: query.wholeWord,
    });
    return;
  }
  let tries = 0;
  const send = () => {
    if (mine !== choice) return;
    const detail = { ...request, handled: false };
    emit('search-navigate', detail);
    if (!detail.handled && ++tries < 60) setTimeout(send, 50);
  };
  send();
}

// --- Replacing.

// Brings every editor's live content (floating windows' too) and pending saves into the workspace.
export async function bringLiveContentIn(): Promise<void> {
  await flushMetaSave();
  await bringEditorContentIn();
}

function findDoc(id: string): Document | undefined {
  return appState.getState().documents.find((doc) => doc.id === id);
}

function patchDoc(id: string, patch: Partial<Document>): void {
  appState.setState((s) => ({ documents: s.documents.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
}

async function contentOf(doc: Document): Promise<string> {
  if (typeof doc.content === 'string' && doc.content) return doc.content;
  return editorCommands.getDocumentContent(doc.id).catch(() => '');
}

// Stores a replaced text: the workspace list, a save, and the announcement that rebuilds editors
// (a floating window showing the document is given the new text by its host).
function storeContent(doc: Document, content: string): void {
  patchDoc(doc.id, { content });
  void saveDocument(doc.id, content, { showStatus: false });
  emit('content-replaced', { docId: doc.id });
}

async function storeMeta(doc: Document, field: 'synopsis' | 'notes', text: string): Promise<void> {
  patchDoc(doc.id, { [field]: text });
  const now = findDoc(doc.id) ?? doc;
  await binderCommands.updateDocumentMeta(
    doc.id,
    String(now.synopsis ?? ''),
    String(now.notes ?? ''),
    (now.label_id as string | null | undefined) ?? null,
    (now.status_id as string | null | undefined) ?? null,
  );
}

// Replaces matches of one document: the one at (field, index), or every match of its text,
// synopsis and notes (never its title). Answers how many were replaced. The caller brings live
// content in first.
export async function replaceInDocument(
  docId: string,
  query: SearchQuery,
  replacement: string,
  which: { field: SearchField; index: number } | 'all',
): Promise<number> {
  const pattern = findPattern(query.term, query);
  const doc = findDoc(docId);
  if (!pattern || !doc) return 0;
  let replaced = 0;
  const field = which === 'all' ? null : which.field;
  if (field === 'title') return 0;
  if (which === 'all' || field === null) {
    const only = which === 'all' ? null : which.index;
    const result = replaceInContent(await contentOf(doc), pattern, replacement, only);
    if (result.replaced) {
      storeContent(findDoc(docId) ?? doc, result.content);
      replaced += result.replaced;
    }
  }
  for (const meta of ['synopsis', 'notes'] as const) {
    if (which !== 'all' && field !== meta) continue;
    const before = String(findDoc(docId)?.[meta] ?? '');
    const after = replaceInPlain(before, pattern, replacement, which === 'all' ? null : which.index);
    if (after !== before) {
      await storeMeta(findDoc(docId) ?? doc, meta, after);
      replaced += which === 'all' ? matchOffsets(before, pattern).length : 1;
    }
  }
  return replaced;
}
