// What the workspace does with the application menu's events.
import { workspaceCommands } from './commands';
import { appState, enterStylerView, exitStylerView, showToast, type ViewMode } from '../app/appState';
import { listen } from '../app/bridge';
import { undoOrRedoFocused } from './menuUndo';
import { backUpNow, closeProject, openProjectDialogSafely } from './projectActions';
import { toggleShowInvisibles } from '../editor/invisiblesSetting';
import { openProjectSearch } from '../search/projectSearchActions';

function toggleView(mode: ViewMode): void {
  const { activeViewMode } = appState.getState();
  appState.setState({ activeViewMode: activeViewMode === mode ? 'editor' : mode });
}

const projectOpen = () => appState.getState().projectOpen;

// Identifier → action. Items whose views arrive with later parts of the interface are added here
// by those views.
export const menuActions: Record<string, () => void | Promise<void>> = {
  'menu:new-window': async () => {
    try {
      await workspaceCommands.openNewWindow();
    } catch (error) {
      showToast(String(error));
    }
  },
  'menu:open': openProjectDialogSafely,
  'menu:backup-now': () => {
    if (projectOpen() && !appState.getState().backingUp) return backUpNow();
  },
  'menu:close-project': closeProject,
  'menu:find': () => {
    if (!projectOpen() || !document.hasFocus()) return;
    const detail = { replace: false, handled: false };
    document.dispatchEvent(new CustomEvent('se:open-find', { detail }));
    if (!detail.handled) openProjectSearch(detail.replace);
  },
  'menu:find-in-project': () => {
    if (projectOpen()) openProjectSearch();
  },
  'menu:toggle-styles': () =>
    appState.getState().activeViewMode === 'styler' ? exitStylerView() : enterStylerView(),
  'menu:toggle-outliner': () => toggleView('outliner'),
  'menu:toggle-codex': () => toggleView('codex'),
  'menu:toggle-continuous': () => toggleView('scrivenings'),
  'menu:toggle-timeline': () => toggleView('timeline'),
  'menu:writing-stats': () => toggleView('stats'),
  'menu:toggle-binder': () => appState.setState((s) => ({ showBinder: !s.showBinder })),
  'menu:toggle-inspector': () => appState.setState((s) => ({ showInspector: !s.showInspector })),
  'menu:undo': () => undoOrRedoFocused('undo'),
  'menu:redo': () => undoOrRedoFocused('redo'),
  'menu:show-invisibles': toggleShowInvisibles,
  // Focus mode hides the binder and the inspector while it lasts; their own switches stay as set.
  'menu:focus-mode': () => appState.setState((s) => ({ focusMode: !s.focusMode })),
};

// Listens to every menu event that has an action; answers the function that stops.
export function listenToMenu(): () => void {
  const stops = Object.entries(menuActions).map(([id, action]) =>
    listen(id, () => {
      Promise.resolve()
        .then(action)
        .catch((error) => console.error(`[menu] ${id} failed`, error));
    }),
  );
  return () => stops.forEach((stop) => stop());
}
