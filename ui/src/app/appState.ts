// The state the whole application shares (`appState`: the document list, panes and views, the open
// project, the transient message), its defaults, the small getters and view switches kept beside
// it, and `showToast`. Each subsystem keeps its own state in a store of its own.
import { create } from 'zustand';

// A binder document as the back end lists it; each subsystem reads the fields it owns.
export interface Document {
  id: string;
  name: string;
  doc_type?: string;
  content?: string;
  [key: string]: unknown;
}

export interface Pane {
  id: string;
  activeDocId: string | null;
  activeResearchItemId: string | null;
  snapshotId?: string;
}

export type ToastTone = 'warning' | 'success' | 'error' | 'info';
export interface Toast {
  message: string;
  tone: ToastTone;
  id: number;
}

export type ViewMode =
  | 'editor'
  | 'scrivenings'
  | 'outliner'
  | 'codex'
  | 'timeline'
  | 'stats'
  | 'comments'
  | 'sources'
  | 'styler';

export interface AppStateFields {
  documents: Document[];
  panes: Pane[];
  focusedPaneIndex: number;
  showBinder: boolean;
  showInspector: boolean;
  focusMode: boolean;
  activeViewMode: ViewMode;
  inspectorSection: 'meta' | 'preview' | 'codex';
  // An entry the inspector's codex panel is asked to show.
  inspectorCodexRequest: { entryId: string; at: number } | null;
  // A codex entry's first mention to select in a document once the editor shows it.
  codexRevealRequest: { docId: string; entryId: string } | null;
  // Whether the inspector's preview shows the document with everything inside it.
  previewNested: boolean;
  projectOpen: boolean;
  projectPath: string | null;
  projectBgImage: string | null;
  draftId: string | null;
  notesId: string | null;
  researchId: string | null;
  trashId: string | null;
  poppedOutDocIds: Set<string>;
  activeFolderId: string | null;
  scriveningsActiveDocId: string | null;
  toast: Toast | null;
  projectMode: string;
  storedProjectTitle: string | null;
  preStylerView: ViewMode;
  showSearch: boolean;
  backingUp: boolean;
  // Why the open book could not be locked against other windows, shown in the header while it is
  // open; null when it is locked.
  bookUnlocked: string | null;
}

export function newPane(): Pane {
  return { id: crypto.randomUUID(), activeDocId: null, activeResearchItemId: null };
}

// The state of a workspace with no project open.
export function initialAppState(): AppStateFields {
  return {
    documents: [],
    panes: [newPane()],
    focusedPaneIndex: 0,
    showBinder: false,
    showInspector: false,
    focusMode: false,
    activeViewMode: 'editor',
    inspectorSection: 'meta',
    inspectorCodexRequest: null,
    codexRevealRequest: null,
    previewNested: storedPreviewNested(),
    projectOpen: false,
    projectPath: null,
    projectBgImage: null,
    draftId: null,
    notesId: null,
    researchId: null,
    trashId: null,
    poppedOutDocIds: new Set(),
    activeFolderId: null,
    scriveningsActiveDocId: null,
    toast: null,
    projectMode: 'fiction',
    storedProjectTitle: null,
    preStylerView: 'editor',
    showSearch: false,
    backingUp: false,
    bookUnlocked: null,
  };
}

// The store: `appState.getState()`, `appState.setState({...})`, and `appState(selector)` in views.
export const appState = create<AppStateFields>()(() => initialAppState());

// Whether the first-run set-up wizard shows: `decided` once the start-up has loaded the settings
// and opened the book it was asked to open, `open` while the wizard is showing. Kept apart from
// `appState`, which every opening and closing of a project starts afresh.
export const setupFlags = create<{ decided: boolean; open: boolean }>()(() => ({ decided: false, open: false }));

// The special-page document types, in the order the interface offers them.
export const SPECIAL_PAGE_TYPES = [
  'title_page',
  'copyright',
  'dedication',
  'epigraph',
  'foreword',
  'preface',
  'toc',
  'about_author',
  'acknowledgments',
  'also_by',
  'teaser',
  'book_club',
  'glossary',
  'references',
  'index',
  'full_page_image',
] as const;

// The special pages' names as the interface shows them (type badges, the outliner).
export const SPECIAL_PAGE_LABELS: Record<(typeof SPECIAL_PAGE_TYPES)[number], string> = {
  title_page: 'Title Page',
  copyright: 'Copyright',
  dedication: 'Dedication',
  epigraph: 'Epigraph',
  foreword: 'Foreword',
  preface: 'Preface',
  toc: 'Table of Contents',
  about_author: 'About the Author',
  acknowledgments: 'Acknowledgments',
  also_by: 'Also by the Author',
  teaser: 'Coming Next',
  book_club: 'Book Club Questions',
  glossary: 'Glossary',
  references: 'References',
  index: 'Index',
  full_page_image: 'Full Page Image',
};

function focusedPane(state: AppStateFields): Pane | undefined {
  return state.panes[state.focusedPaneIndex];
}

// The document the author works on: the continuous view's active one, else the focused pane's.
export function getActiveDoc(): Document | null {
  const state = appState.getState();
  if (state.activeViewMode === 'scrivenings' && state.scriveningsActiveDocId) {
    const doc = state.documents.find((d) => d.id === state.scriveningsActiveDocId);
    if (doc) return doc;
  }
  const id = focusedPane(state)?.activeDocId;
  return (id && state.documents.find((d) => d.id === id)) || null;
}

// The research item shown in the focused pane, or null.
export function getActiveResearchItem(): Document | null {
  const state = appState.getState();
  const id = focusedPane(state)?.activeResearchItemId;
  return (id && state.documents.find((d) => d.id === id)) || null;
}

// The project's stored title, else its file name without ".tavlen" or ".db"; null with no project.
export function getProjectDisplayTitle(): string | null {
  const { projectOpen, projectPath, storedProjectTitle } = appState.getState();
  if (!projectOpen || !projectPath) return null;
  if (storedProjectTitle !== null) return storedProjectTitle;
  const name = projectPath.split('/').pop() ?? projectPath;
  return name.replace(/\.(tavlen|db)$/, '');
}

export function enterStylerView(): void {
  const { activeViewMode } = appState.getState();
  if (activeViewMode === 'styler') return;
  appState.setState({ preStylerView: activeViewMode, activeViewMode: 'styler' });
}

export function exitStylerView(): void {
  appState.setState({ activeViewMode: appState.getState().preStylerView });
}

export const PREVIEW_NESTED_KEY = 'tavlen.preview.nested';

// Only a stored "1" means on; storage that cannot be read means off.
export function storedPreviewNested(): boolean {
  try {
    return globalThis.localStorage?.getItem(PREVIEW_NESTED_KEY) === '1';
  } catch {
    return false;
  }
}

export function setPreviewNested(on: boolean): void {
  appState.setState({ previewNested: on });
  try {
    globalThis.localStorage?.setItem(PREVIEW_NESTED_KEY, on ? '1' : '0');
  } catch {
    // The choice still holds for this session.
  }
}

export function showInspectorPreview(): void {
  appState.setState({ showInspector: true, inspectorSection: 'preview' });
}

export function proofIsShowing(): boolean {
  const { showInspector, inspectorSection } = appState.getState();
  return showInspector && inspectorSection === 'preview';
}

export function exitCompileView(): void {
  appState.setState({ activeViewMode: 'editor' });
}

// How long a message stays: 45 ms per character, at least 3.5 and at most 9 seconds.
export function toastDuration(message: string): number {
  return Math.max(3500, Math.min(9000, 45 * [...message].length));
}

let toastTimer: ReturnType<typeof setTimeout> | undefined;

// Shows one transient message, replacing the one shown.
export function showToast(message: string, tone: ToastTone = 'warning'): void {
  clearTimeout(toastTimer);
  const toast = { message, tone, id: Date.now() };
  appState.setState({ toast });
  toastTimer = setTimeout(() => {
    if (appState.getState().toast === toast) appState.setState({ toast: null });
  }, toastDuration(message));
}
