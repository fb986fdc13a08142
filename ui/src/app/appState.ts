// The workspace's shared state (`appState`), its defaults, the small getters and view switches
// kept beside it, and the transient message (`showToast`).
import { create } from 'zustand';
import type { DailyActivity, GoalMode, GoalPeriod, PageCountEstimate, TextCount } from '../stats/commands';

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

export interface TimelineCalendar {
  enabled: boolean;
  epoch_date: string;
  days_per_unit: number;
  date_field_id: string | null;
}

export const CALENDAR_OFF: TimelineCalendar = {
  enabled: false,
  epoch_date: '',
  days_per_unit: 1,
  date_field_id: null,
};

export type CelebrationTier = 'start' | 'halfway' | 'almost' | 'goal' | 'double' | 'milestone';
export interface Celebration {
  tier: CelebrationTier;
  id: number;
}

// A finished sprint waiting for the author's answer.
export interface SprintComplete {
  minutes: number;
  words: number;
  id: number;
}

// Records of other subsystems stay loosely typed here; their own modules give them shape.
type Rec = Record<string, unknown>;

export interface AppStateFields {
  documents: Document[];
  panes: Pane[];
  focusedPaneIndex: number;
  showBinder: boolean;
  showInspector: boolean;
  focusMode: boolean;
  activeViewMode: ViewMode;
  stickyColor: string | null;
  saveStatus: 'idle' | 'saving' | 'saved' | 'error';
  labels: Rec[];
  statuses: Rec[];
  codexEntries: Rec[];
  pendingCodexSelectId: string | null;
  inspectorCodexRequest: unknown;
  inspectorSection: 'meta' | 'preview' | 'codex';
  codexRevealRequest: { docId: string; entryId: string } | null;
  pendingRevealDocId: string | null;
  hoveredDocId: string | null;
  selectedTimelineEvent: unknown;
  newEventLaneId: string | null;
  newEventDefaultSortKey: number;
  newEventEntryIds: string[];
  newEventDocumentId: string | null;
  timelineFocusEventId: string | null;
  timelinePlotlines: Rec[];
  timelineUnitLabel: string;
  timelineEvents: Rec[];
  timelineCalendar: TimelineCalendar;
  codexTypeOptions: { character_role: Rec[]; location_type: Rec[]; item_type: Rec[]; [category: string]: Rec[] };
  codexSections: Rec[];
  codexTemplates: Rec[];
  codexTemplateFields: Rec[];
  codexTemplateSections: Rec[];
  codexEntrySections: Rec[];
  codexEntryFields: Rec[];
  customFieldDefs: Rec[];
  customFieldValues: Record<string, string>;
  projectOpen: boolean;
  projectPath: string | null;
  projectBgImage: string | null;
  snapshots: Rec[];
  snapshotsLoading: boolean;
  snapshotView: { snap: Rec; paneId: string; addedPane: boolean } | null;
  snapshotShowChanges: boolean;
  snapshotCompare: unknown;
  snapshotChangeIndex: number;
  previewNested: boolean;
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
  projectStats: TextCount | null;
  docCounts: Record<string, [number, number]>;
  selectionStats: { words: number; chars: number } | null;
  pageCountEstimate: PageCountEstimate | null;
  projectActivity: Record<string, DailyActivity> | null;
  projectTimeActivity: Record<string, number> | null;
  countPastedTowardGoals: boolean;
  countFootnotes: boolean;
  goalMode: GoalMode;
  goalWordsPerDay: number;
  goalMinutesPerDay: number;
  goalWordsPerWeek: number;
  goalMinutesPerWeek: number;
  goalPeriod: GoalPeriod;
  statsActiveTab: 'today' | 'manuscript' | 'history';
  manuscriptTargetWords: number;
  manuscriptDeadline: string | null;
  manuscriptWritingDays: number[];
  manuscriptTargetCelebrated: boolean;
  docTargets: Record<string, number>;
  targetDialogIds: string[] | null;
  celebration: Celebration | null;
  lastEditTimestamp: number;
  backingUp: boolean;
  sprintMinutes: number;
  sprintElapsed: number;
  sprintRunning: boolean;
  sprintStartWords: number;
  sprintComplete: SprintComplete | null;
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
    stickyColor: null,
    saveStatus: 'idle',
    labels: [],
    statuses: [],
    codexEntries: [],
    pendingCodexSelectId: null,
    inspectorCodexRequest: null,
    inspectorSection: 'meta',
    codexRevealRequest: null,
    pendingRevealDocId: null,
    hoveredDocId: null,
    selectedTimelineEvent: null,
    newEventLaneId: null,
    newEventDefaultSortKey: 0,
    newEventEntryIds: [],
    newEventDocumentId: null,
    timelineFocusEventId: null,
    timelinePlotlines: [],
    timelineUnitLabel: 'Day',
    timelineEvents: [],
    timelineCalendar: { ...CALENDAR_OFF },
    codexTypeOptions: { character_role: [], location_type: [], item_type: [] },
    codexSections: [],
    codexTemplates: [],
    codexTemplateFields: [],
    codexTemplateSections: [],
    codexEntrySections: [],
    codexEntryFields: [],
    customFieldDefs: [],
    customFieldValues: {},
    projectOpen: false,
    projectPath: null,
    projectBgImage: null,
    snapshots: [],
    snapshotsLoading: false,
    snapshotView: null,
    snapshotShowChanges: false,
    snapshotCompare: null,
    snapshotChangeIndex: 0,
    previewNested: false,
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
    projectStats: null,
    docCounts: {},
    selectionStats: null,
    pageCountEstimate: null,
    projectActivity: null,
    projectTimeActivity: null,
    countPastedTowardGoals: true,
    countFootnotes: true,
    goalMode: 'off',
    goalWordsPerDay: 500,
    goalMinutesPerDay: 30,
    goalWordsPerWeek: 3500,
    goalMinutesPerWeek: 210,
    goalPeriod: 'daily',
    statsActiveTab: 'today',
    manuscriptTargetWords: 0,
    manuscriptDeadline: null,
    manuscriptWritingDays: [0, 1, 2, 3, 4, 5, 6],
    manuscriptTargetCelebrated: false,
    docTargets: {},
    targetDialogIds: null,
    celebration: null,
    lastEditTimestamp: 0,
    backingUp: false,
    sprintMinutes: 25,
    sprintElapsed: 0,
    sprintRunning: false,
    sprintStartWords: 0,
    sprintComplete: null,
  };
}

// The store: `appState.getState()`, `appState.setState({...})`, and `appState(selector)` in views.
export const appState = create<AppStateFields>()(() => initialAppState());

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
