// The snapshot functions of the workspace: the active document's list of snapshots, the view of
// one snapshot in a pane, and the restore, which always goes through the safe restore.
import { annotationCommands } from './commands';
import { editorCommands } from '../editor/commands';
import { appState, getActiveDoc, type Pane } from '../app/appState';
import { flushEditorSaves } from '../editor/autosave';
import type { Snapshot } from './records';
import { annotationsStore } from './annotationStore';
import { emit } from '../app/events';
import { statsCommands } from '../stats/commands';
import { refreshProjectStats } from '../stats/statsState';
import { statsStore } from '../stats/statsStore';

// The "Show changes" switch, kept across restarts as "1" or "0".
export const SHOW_CHANGES_KEY = 'tavlen.versions.showChanges';

export function readShowChanges(): boolean {
  try {
    return localStorage.getItem(SHOW_CHANGES_KEY) === '1';
  } catch {
    return false;
  }
}

export function setShowChanges(on: boolean): void {
  annotationsStore.setState({ snapshotShowChanges: on });
  try {
    localStorage.setItem(SHOW_CHANGES_KEY, on ? '1' : '0');
  } catch {
    // A preference that cannot be kept is not worth an error.
  }
}

function formatted(stamp: string, options: Intl.DateTimeFormatOptions): string {
  const when = new Date(stamp);
  if (Number.isNaN(when.getTime())) return stamp;
  try {
    return when.toLocaleString(undefined, options);
  } catch {
    return stamp;
  }
}

// "16 Dec, 09:05": the head of the view and a named snapshot's second line.
export function shortTime(stamp: string): string {
  return formatted(stamp, { day: 'numeric', month: 'short', hour: 'numeric', minute: '2-digit' });
}

// The first line of an unnamed snapshot in the list; "—" with no time.
export function listTime(stamp: string): string {
  if (!stamp) return '\u2014';
  return formatted(stamp, { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit' });
}

// The snapshot's name, or for an unnamed one its local date and time.
export function snapshotTitle(snap: Snapshot): string {
  if (snap.message) return snap.message;
  return formatted(snap.created_at, { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' });
}

export function safetyMessage(snap: Snapshot): string {
  return `Before restoring \u201C${snapshotTitle(snap)}\u201D`;
}

function currentSnapshots(): Snapshot[] {
  return annotationsStore.getState().snapshots as unknown as Snapshot[];
}

function setSnapshots(snapshots: Snapshot[]): void {
  annotationsStore.setState({ snapshots: snapshots as unknown as Record<string, unknown>[] });
}

function currentView(): { snap: Snapshot; paneId: string; addedPane: boolean } | null {
  return annotationsStore.getState().snapshotView as { snap: Snapshot; paneId: string; addedPane: boolean } | null;
}

export async function loadSnapshots(docId: string): Promise<void> {
  annotationsStore.setState({ snapshotsLoading: true });
  try {
    setSnapshots(await annotationCommands.getSnapshots(docId));
  } catch (error) {
    console.error('Loading the snapshots failed:', error);
  } finally {
    annotationsStore.setState({ snapshotsLoading: false });
  }
}

// A snapshot was made outside this list (a save that kept another window's text): the list of
// the document shown follows.
export function snapshotsChanged(docId: string): void {
  if (getActiveDoc()?.id === docId) void loadSnapshots(docId);
}

// A snapshot of the active document's text as the editor holds it now.
export async function createDocSnapshot(message: string): Promise<void> {
  // Open editors write their live text into the store first.
  emit('sync-content');
  const doc = getActiveDoc();
  if (!doc) return;
  const snap = await annotationCommands.createSnapshot(doc.id, doc.content ?? '', message);
  setSnapshots([snap, ...currentSnapshots()]);
}

export async function deleteSnapshotById(id: string): Promise<void> {
  await annotationCommands.deleteSnapshot(id);
  if (currentView()?.snap.id === id) closeSnapshotView();
  setSnapshots(currentSnapshots().filter((s) => s.id !== id));
}

export async function renameSnapshotById(id: string, message: string): Promise<void> {
  await annotationCommands.renameSnapshot(id, message);
  setSnapshots(currentSnapshots().map((s) => (s.id === id ? { ...s, message } : s)));
  const view = currentView();
  if (view?.snap.id === id) annotationsStore.setState({ snapshotView: { ...view, snap: { ...view.snap, message } } as never });
}

// The index of the pane to show a snapshot of `docId` in, or null for a new pane at the end.
export function snapshotPaneFor(panes: Pane[], docId: string): number | null {
  const showing = panes.findIndex((p) => p.snapshotId);
  if (showing >= 0) return showing;
  if (panes.length <= 1) return null;
  for (let i = panes.length - 1; i >= 0; i--) {
    if (panes[i].activeDocId !== docId) return i;
  }
  return panes.length - 1;
}

export function openSnapshotView(snap: Snapshot): void {
  const state = appState.getState();
  if (state.activeViewMode !== 'editor') appState.setState({ activeViewMode: 'editor' });
  const view = currentView();
  if (view && state.panes.some((p) => p.id === view.paneId)) {
    annotationsStore.setState({ snapshotView: { ...view, snap } as never });
    appState.setState({ panes: state.panes.map((p) => (p.id === view.paneId ? { ...p, snapshotId: snap.id } : p)) });
    return;
  }
  const index = snapshotPaneFor(state.panes, snap.document_id);
  let panes: Pane[];
  let paneId: string;
  if (index === null) {
    paneId = crypto.randomUUID();
    panes = [...state.panes, { id: paneId, activeDocId: null, activeResearchItemId: null, snapshotId: snap.id }];
  } else {
    paneId = state.panes[index].id;
    panes = state.panes.map((p, i) => (i === index ? { ...p, snapshotId: snap.id } : p));
  }
  const focus = panes.findIndex((p) => !p.snapshotId && p.activeDocId === snap.document_id);
  annotationsStore.setState({ snapshotView: { snap, paneId, addedPane: index === null } as never });
  appState.setState({
    panes,
    ...(focus >= 0 ? { focusedPaneIndex: focus } : {}),
  });
}

export function closeSnapshotView(): void {
  const view = currentView();
  annotationsStore.setState({ snapshotView: null, snapshotCompare: null });
  if (!view) return;
  const { panes, focusedPaneIndex } = appState.getState();
  const index = panes.findIndex((p) => p.id === view.paneId);
  if (index < 0) return;
  if (view.addedPane && panes.length > 1) {
    const left = panes.filter((_, i) => i !== index);
    appState.setState({ panes: left, focusedPaneIndex: Math.min(focusedPaneIndex, left.length - 1) });
  } else {
    appState.setState({ panes: panes.map((p, i) => (i === index ? { ...p, snapshotId: undefined } : p)) });
  }
}

// Closes a pane; the last one stays.
export function removePane(index: number): void {
  const { panes } = appState.getState();
  if (panes.length <= 1 || index < 0 || index >= panes.length) return;
  if (currentView()?.paneId === panes[index].id) annotationsStore.setState({ snapshotView: null, snapshotCompare: null });
  appState.setState({ panes: panes.filter((_, i) => i !== index), focusedPaneIndex: Math.max(0, index - 1) });
}

export interface RestoreOutcome {
  imageRestored: boolean;
  imageMissing: boolean;
}

// Puts the open view's snapshot back into its document; the back end keeps the current text as
// a snapshot first. Null when no view is open.
export async function confirmSnapshotRestore(): Promise<RestoreOutcome | null> {
  const snap = currentView()?.snap;
  if (!snap) return null;
  // Every pending edit is saved first, so that the safety snapshot holds the latest text.
  await flushEditorSaves();
  const restore = await annotationCommands.restoreSnapshotSafely(snap.id, safetyMessage(snap));
  const docId = restore.document_id;
  // A failed read, or none, reads as the empty text.
  const content = (await editorCommands.getDocumentContent(docId).catch(() => '')) ?? '';
  appState.setState({
    documents: appState.getState().documents.map((d) => {
      if (d.id !== docId) return d;
      const next: Record<string, unknown> & typeof d = { ...d, content };
      if (snap.title_image === '') next.title_image_path = null;
      else if (restore.image_restored && snap.title_image) next.title_image_path = snap.title_image;
      return next;
    }),
  });
  closeSnapshotView();
  if (getActiveDoc()?.id === docId) await loadSnapshots(docId);
  // The restored text's words replace the ones the window counted (the inspector, the Draft's total).
  void statsCommands
    .getDocumentWordCounts()
    .then((counts) => statsStore.setState({ docCounts: counts }))
    .catch(() => undefined)
    .then(refreshProjectStats);
  // Open editors of the document show the restored text.
  emit('content-replaced', { docId });
  return { imageRestored: restore.image_restored, imageMissing: !!snap.title_image && !restore.image_restored };
}

// The message after a restore.
export function restoredMessage(title: string, imageMissing: boolean, missingPictures: number): string {
  let text = `Restored \u201C${title}\u201D. Your previous text is kept in Versions as Before restoring \u201C${title}\u201D.`;
  if (imageMissing) text += ' The chapter image it had was deleted from the project, so the current one stays.';
  if (missingPictures > 0) {
    text += ` ${missingPictures === 1 ? 'One picture' : `${missingPictures} pictures`} in the text had been deleted and couldn't come back.`;
  }
  return text;
}
