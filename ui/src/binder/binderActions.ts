// The binder's operations on the workspace's document list: reading it, opening, creating,
// renaming, moving, trashing and restoring documents and saving their properties, with the binder's
// own state (selection, drag, renaming).
import { create } from 'zustand';
import { binderCommands } from './commands';
import { editorCommands, onDocumentSaved } from '../editor/commands';
import { statsCommands } from '../stats/commands';
import { appState, getActiveDoc, showToast, type Document } from '../app/appState';
import { openFileDialog, type FileFilter } from '../app/bridge';
import { isResearchTextItem } from '../pictures/fileViewer';
import { setExpanded } from './binderExpansion';
import { importCommands } from '../import/commands';
import { flushEditorSaves } from '../editor/autosave';
import { closeFloatingWindowsOf } from '../editor/floating/floatingHost';
import { editorStore } from '../editor/editorStore';
import { plainTextOf } from '../app/plainText';
import { trackSave, type SaveRoad } from '../app/failingSaves';
import { refreshProjectStats } from '../stats/statsState';
import { documentsToCopy, plainCopy } from './plainCopy';
import {
  addPlacement,
  applyMove,
  convertMessage,
  convertPlan,
  draftOrder,
  isInside,
  isRoot,
  matterPlacement,
  moveRefused,
  movableSelection,
  researchOrder,
  sectionOf,
  type Doc,
  type DropTarget,
  type Roots,
  type ConvertKind,
  type Selection,
} from './tree';
import { statsStore } from '../stats/statsStore';

export interface BinderUi {
  selection: Selection;
  // The selection the continuous view shows and copies from, kept apart from the binder's own.
  continuous: Selection;
  // When the last selection click happened, and when a document was last opened (ms).
  selectedAt: number;
  openedAt: number;
  drag: { draggedId: string; target: DropTarget | null } | null;
  lastDropAt: number;
  renamingId: string | null;
  focusedRowId: string | null;
  // Word targets by document id, and the documents whose target the target dialog edits.
  docTargets: Record<string, number>;
  targetDialogIds: string[] | null;
  hoveredDocId: string | null;
  // True while a Markdown folder is being brought into Research (a spinner beside Research).
  researchImporting: boolean;
  // The folder the "New Web Page" dialog files into while it shows.
  webPageParentId: string | null;
}

function freshBinderUi(): BinderUi {
  return {
    selection: { ids: [], lastClicked: null },
    continuous: { ids: [], lastClicked: null },
    selectedAt: 0,
    openedAt: 0,
    drag: null,
    lastDropAt: 0,
    renamingId: null,
    focusedRowId: null,
    docTargets: {},
    targetDialogIds: null,
    hoveredDocId: null,
    researchImporting: false,
    webPageParentId: null,
  };
}

export const binderUi = create<BinderUi>()(freshBinderUi);

// Called when a project opens or closes: nothing chosen in one book may stay chosen in the next.
export function resetBinderUi(): void {
  binderUi.setState(freshBinderUi());
}

export function roots(): Roots {
  const { draftId, notesId, researchId, trashId } = appState.getState();
  return { draftId, notesId, researchId, trashId };
}

export function docs(): Doc[] {
  return appState.getState().documents as Doc[];
}

export function findDoc(id: string | null | undefined): Doc | undefined {
  return id ? docs().find((d) => d.id === id) : undefined;
}

function patchDoc(id: string, patch: Partial<Doc>): void {
  appState.setState((s) => ({ documents: s.documents.map((d) => (d.id === id ? { ...d, ...patch } : d)) }));
}

// Reads the whole list again, keeping the contents already loaded, then the word counts.
export async function loadDocuments(): Promise<void> {
  const read = (await binderCommands.getAllDocuments()) as Document[];
  const held = new Map(appState.getState().documents.map((d) => [d.id, d.content]));
  const documents = read.map((d) => (held.has(d.id) && held.get(d.id) !== undefined ? { ...d, content: held.get(d.id) } : d));
  appState.setState({ documents });
  const docCounts = await statsCommands.getDocumentWordCounts();
  statsStore.setState({ docCounts });
}

// Reads the list again after documents arrived or left without typing (an import, a trash or
// restore, a copy, a new page filled from its template), with the Draft's totals the window shows.
export async function reloadDocuments(): Promise<void> {
  await loadDocuments();
  await refreshProjectStats();
}

// Reads the Draft's totals as they are: on opening a project and after a save. Changes made in the
// binder use refreshProjectStats instead, which keeps their words out of a running sprint.
export async function refreshStats(): Promise<void> {
  try {
    const projectStats = await statsCommands.getProjectStats();
    statsStore.setState({ projectStats });
  } catch (error) {
    console.error('[binder] statistics refresh failed', error);
  }
}

// What a project's opening loads for the binder, the outliner and the inspector.
export async function loadBinder(): Promise<void> {
  resetBinderUi();
  appState.setState({ showBinder: true, showInspector: true });
  await loadDocuments();
  const docTargets = await binderCommands.getDocumentTargets().catch(() => ({}));
  binderUi.setState({ docTargets });
  await refreshStats();
}

// Keeps the counts of a saved document and the Draft's totals current.
onDocumentSaved((id, result) => {
  const counts = statsStore.getState().docCounts;
  const [words, chars] = counts[id] ?? [0, 0];
  statsStore.setState({
    docCounts: {
      ...counts,
      [id]: [Math.max(0, words + (result.wordsDelta ?? 0)), Math.max(0, chars + (result.charsDelta ?? 0))],
    },
  });
  void refreshStats();
});

// Shows a document in the focused pane; refused when a floating window shows it. A document just
// added (`takeKeyboard`) gets the keyboard in its editor as it shows.
export function openDocument(id: string, { takeKeyboard = false } = {}): boolean {
  const state = appState.getState();
  const doc = findDoc(id);
  if (!doc) return false;
  if (state.poppedOutDocIds.has(id)) {
    showToast(`"${doc.name}" is already open in a floating window. Close it there first.`);
    return false;
  }
  void flushMetaSave();
  const panes = state.panes.map((p, i) =>
    i === state.focusedPaneIndex ? { ...p, activeDocId: id, activeResearchItemId: null } : p,
  );
  editorStore.setState({ keyboardFor: takeKeyboard ? id : null });
  appState.setState({ panes });
  binderUi.setState({ openedAt: Date.now() });
  void binderCommands.setLastOpenDocId(id);
  return true;
}

// Shows a document's row in the binder: every folder above it opens, and once the row is drawn it
// scrolls into the middle of the binder's view (the binder may only now be appearing).
export function revealInBinder(id: string): void {
  const byId = new Map(docs().map((d) => [d.id, d as Doc]));
  let parentId = byId.get(id)?.parent_id ?? null;
  for (let step = 0; parentId && step < 1000; step++) {
    setExpanded(parentId, true);
    parentId = byId.get(parentId)?.parent_id ?? null;
  }
  let frames = 0;
  const scroll = () => {
    const row = document.querySelector<HTMLElement>(`.binder [data-row-id="${CSS.escape(id)}"]`);
    if (row) row.scrollIntoView({ block: 'center' });
    else if (++frames < 60) requestAnimationFrame(scroll);
  };
  requestAnimationFrame(scroll);
}

// A plain click on a research row other than a folder: the workspace leaves any view but the
// editor and the styler for the editor; a written item opens in the text editor, alone selected,
// any other (a file, a saved page) in the focused pane's file viewer.
export function openResearchItem(id: string): void {
  const doc = findDoc(id);
  if (!doc || doc.doc_type === 'folder') return;
  const state = appState.getState();
  if (state.activeViewMode !== 'editor' && state.activeViewMode !== 'styler') appState.setState({ activeViewMode: 'editor' });
  if (isResearchTextItem(doc.doc_type)) {
    binderUi.setState({ selection: { ids: [id], lastClicked: id }, selectedAt: Date.now() });
    openDocument(id);
    return;
  }
  void flushMetaSave();
  appState.setState((s) => ({
    panes: s.panes.map((p, i) => (i === s.focusedPaneIndex ? { ...p, activeDocId: null, activeResearchItemId: id } : p)),
  }));
  binderUi.setState({ selection: { ids: [], lastClicked: null } });
}

// The files one may import into Research, offered by the open dialog.
export const RESEARCH_FILE_FILTERS: FileFilter[] = [
  { name: 'All Supported Files', extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'svg', 'pdf', 'txt', 'md', 'docx'] },
  { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'webp', 'avif', 'svg'] },
  { name: 'Documents', extensions: ['pdf', 'txt', 'md', 'docx'] },
];

// A research document the back end made: appended to the list, its folder expanded.
export function addResearchDocument(doc: Record<string, unknown>, parentId: string): void {
  appState.setState({ documents: [...docs(), doc as Document] });
  setExpanded(parentId, true);
}

// "New Folder" in Research or in a research folder.
export async function addResearchFolder(parentId: string): Promise<void> {
  addResearchDocument(await binderCommands.createResearchFolder(parentId, 'New Folder'), parentId);
}

// "Import File" / "Import File Here": a file chosen in the open dialog, copied into the project as
// the folder's last item; nothing when the dialog is cancelled.
// A folder of Markdown notes into Research, chosen in the folder dialog: Research opens and shows
// a spinner while it runs, and a failure is told in a toast.
export async function importMarkdownIntoResearch(): Promise<void> {
  const { researchId } = roots();
  if (researchId) setExpanded(researchId, true);
  binderUi.setState({ researchImporting: true });
  try {
    if ((await importCommands.importMarkdownFolderDialog()) !== null) await reloadDocuments();
  } catch (error) {
    showToast(String(error));
  } finally {
    binderUi.setState({ researchImporting: false });
  }
}

export async function importResearchFile(parentId: string): Promise<void> {
  const path = await openFileDialog({ chooser: 'research-file', filters: RESEARCH_FILE_FILTERS });
  if (!path) return;
  addResearchDocument(await binderCommands.importResearchFileTo(path, parentId), parentId);
}

// Research rows dropped at a place: each in Research order at consecutive positions from `index`,
// one "move_research_item" each; refused moves are skipped.
export async function moveResearchNodes(ids: string[], parentId: string, index: number): Promise<void> {
  const order = researchOrder(docs(), appState.getState().researchId);
  const taken = ids.length > 1 ? movableSelection(docs(), ids, order, parentId) : ids;
  const moved: { id: string; index: number }[] = [];
  taken.forEach((id, i) => {
    if (moveRefused(docs(), id, parentId)) return;
    appState.setState({ documents: applyMove(docs(), id, parentId, index + i) });
    moved.push({ id, index: index + i });
  });
  if (ids.length > 1) binderUi.setState({ selection: { ids: moved.map((m) => m.id), lastClicked: moved.at(-1)?.id ?? null } });
  for (const m of moved) await binderCommands.moveResearchItem(m.id, parentId, m.index);
}

// Closes every view of the documents `ids` and of what lies inside them, as they leave for the
// Trash or for good: the panes that show one, the floating windows that edit one (their last
// edits saved first), and the continuous view's sections of them.
function closeViewsOf(ids: string[]): void {
  const all = docs();
  const gone = new Set(ids);
  for (const doc of all) if (ids.some((id) => isInside(all, doc.id, id))) gone.add(doc.id);
  clearPanesShowing(gone);
  closeFloatingWindowsOf(gone);
  const { activeFolderId } = appState.getState();
  if (activeFolderId && gone.has(activeFolderId)) appState.setState({ activeFolderId: null });
  const kept = (chosen: Selection): Selection =>
    chosen.ids.some((id) => gone.has(id)) ? { ids: chosen.ids.filter((id) => !gone.has(id)), lastClicked: null } : chosen;
  binderUi.setState((s) => ({ selection: kept(s.selection), continuous: kept(s.continuous) }));
}

// Closes every pane that shows one of `ids`.
function clearPanesShowing(ids: Set<string>): void {
  appState.setState((s) => ({
    panes: s.panes.map((p) =>
      (p.activeDocId && ids.has(p.activeDocId)) || (p.activeResearchItemId && ids.has(p.activeResearchItemId))
        ? { ...p, activeDocId: null, activeResearchItemId: null }
        : p,
    ),
  }));
}

export const NEW_NAMES: Record<string, string> = {
  folder: 'New Folder',
  chapter: 'New Chapter',
  scene: 'New Scene',
  note: 'New Note',
  part: 'New Part',
};

// The add menu's context: the more recent of the last clicked document and the active one, each
// counting only inside the Draft.
export function addContext(): string | null {
  const r = roots();
  const { selection, selectedAt, openedAt } = binderUi.getState();
  const state = appState.getState();
  const active = state.panes[state.focusedPaneIndex]?.activeDocId ?? null;
  const inDraft = (id: string | null) => !!id && sectionOf(docs(), id, r) === 'draft';
  const clicked = inDraft(selection.lastClicked) ? selection.lastClicked : null;
  const opened = inDraft(active) ? active : null;
  if (clicked && opened) return selectedAt >= openedAt ? clicked : opened;
  return clicked ?? opened;
}

async function createAndOpen(parentId: string, index: number, kind: string, name: string | null): Promise<string | null> {
  // Without a name the node is a special page, which the back end names and fills.
  const answer =
    name === null ? await binderCommands.createSpecialPage(parentId, kind, index) : await binderCommands.createDocument(parentId, name, kind, index);
  const id = typeof answer?.id === 'string' ? answer.id : null;
  await reloadDocuments();
  if (id && kind !== 'folder') openDocument(id, { takeKeyboard: true });
  return id;
}

// "Add to Draft" → Folder, Chapter, Scene, Note or Part; Prologue and Epilogue are chapters with
// their kind; Full Page Image is a special page.
export async function addFromDraftMenu(entry: string): Promise<void> {
  if (entry === 'full_page_image') return addFullPageImage();
  const { draftId } = appState.getState();
  if (!draftId) return;
  const kind = entry === 'prologue' || entry === 'epilogue' ? 'chapter' : entry;
  const place = addPlacement(docs(), draftId, addContext(), kind);
  const name = entry === 'prologue' ? 'Prologue' : entry === 'epilogue' ? 'Epilogue' : NEW_NAMES[kind];
  setExpanded(place.parentId, true);
  const id = await createAndOpen(place.parentId, place.index, kind, name);
  if (id && (entry === 'prologue' || entry === 'epilogue')) {
    await binderCommands.setChapterKind(id, entry);
    patchDoc(id, { chapter_kind: entry });
  }
}

// "Add to Draft" → Full Page Image, placed like a chapter.
export async function addFullPageImage(): Promise<void> {
  const { draftId } = appState.getState();
  if (!draftId) return;
  const place = addPlacement(docs(), draftId, addContext(), 'chapter');
  setExpanded(place.parentId, true);
  await createAndOpen(place.parentId, place.index, 'full_page_image', null);
}

// "Add to Draft" → Front Matter or Back Matter: a page at the Draft's top level, after the
// top-level ancestor of the last clicked document inside the Draft, else of the active one.
export async function addMatterPage(docType: string): Promise<void> {
  const { draftId } = appState.getState();
  if (!draftId) return;
  const r = roots();
  const inDraft = (id: string | null | undefined) => !!id && sectionOf(docs(), id, r) === 'draft';
  const clicked = binderUi.getState().selection.lastClicked;
  const active = getActiveDoc()?.id ?? null;
  const anchor = inDraft(clicked) ? clicked : inDraft(active) ? active : null;
  const place = matterPlacement(docs(), draftId, anchor);
  await createAndOpen(place.parentId, place.index, docType, null);
}

// The context menu's "Add Chapter/Scene/Folder/Part" (inside the row) and "Add Scene Below".
export async function addInside(rowId: string, kind: string): Promise<void> {
  const count = docs().filter((d) => d.parent_id === rowId).length;
  const answer = await binderCommands.createDocument(rowId, NEW_NAMES[kind], kind, count);
  if (answer && typeof answer.id === 'string') {
    appState.setState((s) => ({ documents: [...s.documents, answer as Document] }));
    setExpanded(rowId, true);
    if (kind !== 'folder') openDocument(answer.id, { takeKeyboard: true });
  }
}

export async function addSceneBelow(rowId: string): Promise<void> {
  const doc = findDoc(rowId);
  if (!doc?.parent_id) return;
  const count = docs().filter((d) => d.parent_id === doc.parent_id).length;
  const answer = await binderCommands.createDocument(doc.parent_id, 'New Scene', 'scene', count);
  if (answer && typeof answer.id === 'string') {
    appState.setState((s) => ({ documents: [...s.documents, answer as Document] }));
    openDocument(answer.id, { takeKeyboard: true });
  }
}

// Saves a trimmed, non-empty name; `onlyChanged` for the Research tree.
export async function renameDocument(id: string, name: string, onlyChanged = false): Promise<void> {
  const trimmed = name.trim();
  const doc = findDoc(id);
  if (!doc || !trimmed || (onlyChanged && trimmed === doc.name)) return;
  patchDoc(id, { name: trimmed });
  try {
    await editorCommands.updateDocumentName(id, trimmed);
  } catch (error) {
    showToast(String(error));
  }
}

// Trashes one document or several at once, then reads the list again.
export async function trashDocuments(ids: string[]): Promise<void> {
  const r = roots();
  const chosen = ids.filter((id) => ![r.draftId, r.notesId, r.researchId, r.trashId].includes(id));
  if (chosen.length === 0) return;
  closeViewsOf(chosen);
  try {
    await Promise.all(chosen.map((id) => binderCommands.trashDocument(id)));
  } finally {
    binderUi.setState((s) => ({ selection: { ...s.selection, lastClicked: null } }));
    await reloadDocuments();
  }
}

export async function restoreDocument(id: string): Promise<void> {
  try {
    await binderCommands.restoreDocument(id);
  } finally {
    await reloadDocuments();
  }
}

export async function deleteDocument(id: string): Promise<void> {
  closeViewsOf([id]);
  try {
    await binderCommands.deleteDocument(id);
  } finally {
    await reloadDocuments();
  }
}

export async function emptyTrash(): Promise<void> {
  const { trashId } = appState.getState();
  if (trashId) {
    closeViewsOf(docs().filter((d) => d.parent_id === trashId).map((d) => d.id));
  }
  try {
    await binderCommands.emptyTrash();
  } finally {
    await reloadDocuments();
  }
}

// The interface's move of one document: refused moves do nothing; otherwise the list changes at
// once, then the command goes out and the statistics are read again.
export async function moveDocument(id: string, parentId: string, index: number): Promise<void> {
  if (moveRefused(docs(), id, parentId)) return;
  appState.setState({ documents: applyMove(docs(), id, parentId, index) });
  await binderCommands.moveDocument(id, parentId, index);
  await refreshProjectStats();
}

// Moves the Draft selection to a place: each in Draft order to index + i; refused ones skipped.
export async function moveSelection(selected: string[], parentId: string, index: number): Promise<void> {
  const order = draftOrder(docs(), appState.getState().draftId);
  const taken = movableSelection(docs(), selected, order, parentId);
  const moved: { id: string; index: number }[] = [];
  taken.forEach((id, i) => {
    if (moveRefused(docs(), id, parentId)) return;
    appState.setState({ documents: applyMove(docs(), id, parentId, index + i) });
    moved.push({ id, index: index + i });
  });
  binderUi.setState({ selection: { ids: moved.map((m) => m.id), lastClicked: moved.at(-1)?.id ?? null } });
  for (const m of moved) await binderCommands.moveDocument(m.id, parentId, m.index);
  if (moved.length > 0) await refreshProjectStats();
}

// Restores a Trash row and puts it at a chosen place.
export async function restoreTo(id: string, parentId: string, index: number): Promise<void> {
  await binderCommands.restoreDocument(id);
  await loadDocuments();
  await moveDocument(id, parentId, index);
}

// Synopsis, notes, label and status: the list first, then "update_document_meta" with all four.
export interface MetaPatch {
  synopsis?: string;
  notes?: string;
  label_id?: string | null;
  status_id?: string | null;
}

function metaOf(id: string) {
  const doc = findDoc(id);
  return {
    synopsis: String(doc?.synopsis ?? ''),
    notes: String(doc?.notes ?? ''),
    label_id: (doc?.label_id as string | null | undefined) ?? null,
    status_id: (doc?.status_id as string | null | undefined) ?? null,
  };
}

// The save of a document's synopsis, notes, label and status, with what the window holds then: a
// failure joins the window's failing saves and is sent again until it goes through.
function metaRoad(id: string): SaveRoad<ReturnType<typeof metaOf>> {
  return {
    what: () => `the synopsis and notes of “${findDoc(id)?.name || 'Untitled'}”`,
    read: () => (findDoc(id) ? metaOf(id) : null),
    write: (m) => binderCommands.updateDocumentMeta(id, m.synopsis, m.notes, m.label_id, m.status_id),
  };
}

// A label or status chosen: rejects when the save fails, so that the choice can be taken back.
export async function saveMeta(id: string, patch: MetaPatch): Promise<void> {
  patchDoc(id, { ...patch });
  const m = metaOf(id);
  await binderCommands.updateDocumentMeta(id, m.synopsis, m.notes, m.label_id, m.status_id);
}

// A synopsis or notes typed elsewhere than the inspector (the outliner): saved at once, kept in
// the window and sent again while the save fails.
export function saveMetaText(id: string, patch: Pick<MetaPatch, 'synopsis' | 'notes'>): Promise<boolean> {
  patchDoc(id, { ...patch });
  return trackSave(`meta:${id}`, metaRoad(id));
}

// Typing in the synopsis or notes patches the list at once and saves 500 ms after the last key.
let pendingMeta: { id: string; timer: ReturnType<typeof setTimeout> } | null = null;

export function editMetaText(id: string, patch: Pick<MetaPatch, 'synopsis' | 'notes'>): void {
  patchDoc(id, { ...patch });
  if (pendingMeta && pendingMeta.id !== id) void flushMetaSave();
  if (pendingMeta) clearTimeout(pendingMeta.timer);
  pendingMeta = { id, timer: setTimeout(() => void flushMetaSave(), 500) };
}

// Sends a pending synopsis or notes save at once; a failure shows and is retried.
export async function flushMetaSave(): Promise<void> {
  if (!pendingMeta) return;
  const { id, timer } = pendingMeta;
  clearTimeout(timer);
  pendingMeta = null;
  await trackSave(`meta:${id}`, metaRoad(id));
}

// Drops a pending save without sending it (another document became the current one after a save).
export function dropPendingMeta(): void {
  if (pendingMeta) clearTimeout(pendingMeta.timer);
  pendingMeta = null;
}

export { isInside };

// "Convert To" on the row's selection.
export async function convertRows(ids: string[], kind: ConvertKind): Promise<void> {
  const plan = convertPlan(docs(), ids, kind, roots());
  let converted = 0;
  const skipped = [...plan.skipped];
  for (const id of plan.convert) {
    try {
      await binderCommands.updateDocumentType(id, kind);
      patchDoc(id, { doc_type: kind });
      converted += 1;
    } catch {
      skipped.push('failed');
    }
  }
  const message = convertMessage(ids.length, converted, skipped);
  if (message) showToast(message);
}

// "Exclude from Export" / "Include in Export": every row takes the opposite of the clicked row's
// value, in memory first; failed ones get their old value back.
export async function toggleExcluded(clickedId: string, ids: string[]): Promise<void> {
  const value = !findDoc(clickedId)?.excluded_from_compile;
  const old = new Map(ids.map((id) => [id, findDoc(id)?.excluded_from_compile]));
  ids.forEach((id) => patchDoc(id, { excluded_from_compile: value }));
  const results = await Promise.allSettled(ids.map((id) => binderCommands.setDocumentExcludedFromCompile(id, value)));
  const failed = ids.filter((_, i) => results[i].status === 'rejected');
  failed.forEach((id) => patchDoc(id, { excluded_from_compile: old.get(id) }));
  if (failed.length === 1 && ids.length === 1) {
    showToast(`Couldn't update export scope for "${findDoc(failed[0])?.name ?? ''}": try again`);
  } else if (failed.length > 0) {
    showToast(`Couldn't update export scope for ${failed.length} of ${ids.length} items`);
  }
}

export async function setFolderColor(id: string, color: string | null): Promise<void> {
  patchDoc(id, { folder_color: color });
  await binderCommands.updateDocumentColor(id, color);
}

// Duplicates the row's selection after saving what is being typed (the text and the properties),
// then selects the copies.
export async function duplicateRows(ids: string[]): Promise<void> {
  await flushEditorSaves();
  await flushMetaSave();
  const copies = await binderCommands.duplicateDocuments(ids);
  await reloadDocuments();
  const docTargets = await binderCommands.getDocumentTargets().catch(() => binderUi.getState().docTargets);
  binderUi.setState({ docTargets });
  if (Array.isArray(copies)) binderUi.setState({ selection: { ids: copies, lastClicked: copies.at(-1) ?? null } });
}

// The context menu's "Label" and "Status" on the row's selection: folders and root folders are
// skipped; each document changes in the list and is saved in turn, and one whose save fails gets
// its old label and status back.
export async function setMetaOnRows(ids: string[], kind: 'label' | 'status', value: string | null): Promise<void> {
  const r = roots();
  const chosen = ids.filter((id) => {
    const doc = findDoc(id);
    return doc && doc.doc_type !== 'folder' && !isRoot(doc, r);
  });
  let failed = 0;
  for (const id of chosen) {
    const before = metaOf(id);
    try {
      await saveMeta(id, kind === 'label' ? { label_id: value } : { status_id: value });
    } catch {
      patchDoc(id, { label_id: before.label_id, status_id: before.status_id });
      failed += 1;
    }
  }
  if (failed > 0) showToast(`${failed} of ${chosen.length} could not be saved and kept their ${kind}.`);
}

// "Make This a Separate Book" / "Not a Separate Book" on a part.
export async function toggleBook(id: string): Promise<void> {
  const old = !!findDoc(id)?.is_book;
  patchDoc(id, { is_book: !old });
  try {
    await binderCommands.setDocumentIsBook(id, !old);
  } catch {
    patchDoc(id, { is_book: old });
    showToast('That could not be saved. The book is unchanged.');
  }
}

// A new chapter, scene or note at the end of the Research root or of a research folder; the list
// is read again, the container expanded and the new document opened.
export async function addToResearch(parentId: string, kind: string): Promise<void> {
  const count = docs().filter((d) => d.parent_id === parentId).length;
  setExpanded(parentId, true);
  await createAndOpen(parentId, count, kind, NEW_NAMES[kind]);
}

// "Convert to Part" / "Convert to Chapter" on a research folder.
export async function convertResearchFolder(id: string, kind: 'part' | 'chapter'): Promise<void> {
  const doc = findDoc(id);
  if (!doc) return;
  try {
    await binderCommands.updateDocumentType(id, kind);
    patchDoc(id, { doc_type: kind });
    showToast(`"${doc.name}" is now a ${kind === 'part' ? 'Part' : 'Chapter'}.`);
  } catch (error) {
    showToast(String(error));
  }
}

// "Copy as Plain Text" in the continuous view: the selection's documents (missing contents read
// from the back end, a failed read counting as empty) as plain text on the clipboard.
export async function copyAsPlainText(ids: string[]): Promise<void> {
  const chosen = documentsToCopy(docs(), ids, roots());
  const pieces = await Promise.all(
    chosen.map(async (doc) => {
      let content = typeof doc.content === 'string' ? doc.content : '';
      if (!content) content = (await editorCommands.getDocumentContent(doc.id).catch(() => null)) ?? '';
      return { doc, text: plainTextOf(content) };
    }),
  );
  const result = plainCopy(pieces);
  if (result.text !== null) await navigator.clipboard.writeText(result.text);
  showToast(result.message, result.text !== null ? 'success' : 'warning');
}
