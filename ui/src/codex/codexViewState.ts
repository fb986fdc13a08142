// The codex view's own state (the open entry, collapsed sections, the search, the home page's tab
// and display mode), and what entering and leaving the view does to the binder and the inspector.
import { create } from 'zustand';
import { appState } from '../app/appState';
import type { CodexImportPreview } from './records';

export type HomeMode = 'gallery' | 'list';
export const HOME_MODE_KEY = 'tavlen.codex.homeView';

export function storedHomeMode(): HomeMode {
  try {
    const value: unknown = JSON.parse(globalThis.localStorage?.getItem(HOME_MODE_KEY) ?? '');
    return value === 'list' ? 'list' : 'gallery';
  } catch {
    return 'gallery';
  }
}

export interface CodexViewState {
  // The open entry, or null on the home page.
  openEntryId: string | null;
  // Set when an entry was just made, so that its page selects the name for typing over.
  focusNameOf: string | null;
  // Set when another view opened an entry, so that its page takes the keyboard on its name.
  takeKeysOf: string | null;
  collapsed: ReadonlySet<string>;
  // The sidebar's search text, or null while the search is closed.
  search: string | null;
  // The home page's tab: null for "All", else a section id.
  homeTab: string | null;
  homeMode: HomeMode;
  // The template manager shows.
  managingTemplates: boolean;
  // The open entry's save-as-template dialog shows.
  savingAsTemplate: boolean;
  // The export under way (busy) or the failure of the last one, until dismissed.
  exportStatus: { busy: boolean; error: string | null } | null;
  // The import dialog's book and what its codex holds.
  importing: { path: string; preview: CodexImportPreview } | null;
  // Stored picture names that failed to load while the view showed.
  brokenPictures: ReadonlySet<string>;
}

const initialView = (): CodexViewState => ({
  openEntryId: null,
  focusNameOf: null,
  takeKeysOf: null,
  collapsed: new Set(),
  search: null,
  homeTab: null,
  homeMode: storedHomeMode(),
  managingTemplates: false,
  savingAsTemplate: false,
  exportStatus: null,
  importing: null,
  brokenPictures: new Set(),
});

export const codexView = create<CodexViewState>()(initialView);

// What lasts only while the view shows goes when it goes; the display mode stays.
export function resetCodexView(): void {
  codexView.setState({ ...initialView(), homeMode: codexView.getState().homeMode });
}

export function setHomeMode(mode: HomeMode): void {
  codexView.setState({ homeMode: mode });
  try {
    globalThis.localStorage?.setItem(HOME_MODE_KEY, JSON.stringify(mode));
  } catch {
    // The choice holds while the window lives.
  }
}

export function toggleCollapsed(sectionId: string): void {
  const collapsed = new Set(codexView.getState().collapsed);
  if (!collapsed.delete(sectionId)) collapsed.add(sectionId);
  codexView.setState({ collapsed });
}

// Whether the binder and the inspector showed when the view was entered.
let shownBefore: { binder: boolean; inspector: boolean } | null = null;

// A project opening or closing forgets what the view hid, with the view's own state.
export function forgetCodexView(): void {
  shownBefore = null;
  resetCodexView();
}

// The codex takes the binder's and the inspector's room while it shows.
export function enterCodexAutoHide(): void {
  const { showBinder, showInspector } = appState.getState();
  shownBefore = { binder: showBinder, inspector: showInspector };
  appState.setState({ showBinder: false, showInspector: false });
}

// Brings back the binder if it showed before, and the inspector if it showed before or was opened
// meanwhile.
export function exitCodexAutoHide(): void {
  if (!shownBefore) return;
  const { showBinder, showInspector } = appState.getState();
  appState.setState({ showBinder: shownBefore.binder || showBinder, showInspector: shownBefore.inspector || showInspector });
  shownBefore = null;
}

// Runs the auto-hide whenever the workspace enters or leaves the view mode "codex", whoever
// switches it; answers the function that stops following.
export function followCodexViewMode(): () => void {
  return appState.subscribe((state, before) => {
    if (state.activeViewMode === before.activeViewMode) return;
    if (state.activeViewMode === 'codex') enterCodexAutoHide();
    else if (before.activeViewMode === 'codex') exitCodexAutoHide();
  });
}
