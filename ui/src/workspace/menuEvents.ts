// What the workspace does with the application menu's events.
import { ACTIONS, type ActionId } from '../app/actions';
import { workspaceCommands } from './commands';
import { appState, enterStylerView, exitStylerView, showToast, type ViewMode } from '../app/appState';
import { listen } from '../app/bridge';
import { undoOrRedoFocused } from './menuUndo';
import { backUpNow, closeProject, openProjectDialogSafely } from './projectActions';
import { toggleShowInvisibles } from '../editor/invisiblesSetting';
import { openProjectSearch } from '../search/projectSearchActions';
import { emit } from '../app/events';
import { openExportDialog } from '../compile/exportStore';
import { openCodexQuickFind } from '../codex/QuickFind';
import { openTemplateDialog } from '../import/TemplateDialog';

function toggleView(mode: ViewMode): void {
  const { activeViewMode } = appState.getState();
  appState.setState({ activeViewMode: activeViewMode === mode ? 'editor' : mode });
}

const projectOpen = () => appState.getState().projectOpen;

// What the workspace does for each action of the table. Actions whose views arrive with later parts
// of the interface are added here by those views; the settings dialog listens for its own.
export const menuActions: Partial<Record<ActionId, () => void | Promise<void>>> = {
  newWindow: async () => {
    try {
      await workspaceCommands.openNewWindow();
    } catch (error) {
      showToast(String(error));
    }
  },
  open: openProjectDialogSafely,
  backupNow: () => {
    if (projectOpen() && !appState.getState().backingUp) return backUpNow();
  },
  closeProject,
  exportTemplate: openTemplateDialog,
  find: () => {
    if (!projectOpen() || !document.hasFocus()) return;
    const detail = { replace: false, handled: false };
    emit('open-find', detail);
    if (!detail.handled) openProjectSearch(detail.replace);
  },
  findInProject: () => {
    if (projectOpen()) openProjectSearch();
  },
  toggleStyles: () =>
    appState.getState().activeViewMode === 'styler' ? exitStylerView() : enterStylerView(),
  toggleOutliner: () => toggleView('outliner'),
  toggleCodex: () => toggleView('codex'),
  codexQuickOpen: openCodexQuickFind,
  toggleContinuous: () => toggleView('scrivenings'),
  toggleTimeline: () => toggleView('timeline'),
  writingStats: () => toggleView('stats'),
  toggleBinder: () => appState.setState((s) => ({ showBinder: !s.showBinder })),
  toggleInspector: () => appState.setState((s) => ({ showInspector: !s.showInspector })),
  undo: () => undoOrRedoFocused('undo'),
  redo: () => undoOrRedoFocused('redo'),
  showInvisibles: toggleShowInvisibles,
  // Focus mode hides the binder and the inspector while it lasts; their own switches stay as set.
  focusMode: () => appState.setState((s) => ({ focusMode: !s.focusMode })),
  compile: openExportDialog,
};

// Listens to every menu event that has an action; answers the function that stops.
export function listenToMenu(): () => void {
  const stops = (Object.entries(menuActions) as [ActionId, () => void | Promise<void>][]).map(([id, action]) =>
    listen(ACTIONS[id].menu, () => {
      Promise.resolve()
        .then(action)
        .catch((error) => console.error(`[menu] ${id} failed`, error));
    }),
  );
  return () => stops.forEach((stop) => stop());
}
