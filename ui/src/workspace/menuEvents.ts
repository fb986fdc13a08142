// What the workspace does with the application menu's events.
import { ACTIONS, type ActionId } from '../app/actions';
import { workspaceCommands } from './commands';
import { appState, enterStylerView, exitStylerView, showToast, type ViewMode } from '../app/appState';
import { listen } from '../app/bridge';
import { undoOrRedoFocused } from './menuUndo';
import { backUpNow, closeProject, openProjectDialogSafely, saveProjectAsDialog } from './projectActions';
import { requestNewProject } from './newProject';
import { saveShownDocument } from '../editor/autosave';
import { editorCommands } from '../editor/commands';
import { toggleShowInvisibles } from '../editor/invisiblesSetting';
import { openProjectSearch } from '../search/projectSearchActions';
import { emit } from '../app/events';
import { dialogOpen, keysHomeSoon } from '../app/dialogFocus';
import { openExportDialog } from '../compile/exportStore';
import { openCodexQuickFind } from '../codex/QuickFind';
import { openTemplateDialog } from '../import/TemplateDialog';
import { startGuidedTour } from './guidedTour';
import { HELP_PAGES_URL } from '../app/makerPages';

// Shows the view, or closes it when it shows: the keys then go back to the text.
export function toggleView(mode: ViewMode): void {
  const { activeViewMode } = appState.getState();
  appState.setState({ activeViewMode: activeViewMode === mode ? 'editor' : mode });
  if (activeViewMode === mode) keysHomeSoon();
}

const projectOpen = () => appState.getState().projectOpen;


// The message when New Window fails: the back end's answer already says "Couldn't open a new
// window: …" (or that Tavlen itself could not be found), and is shown as it is.
export function newWindowFailure(error: unknown): string {
  const text = String(error);
  return /^Couldn't (open|find Tavlen to open) a new window: /.test(text) ? text : `Couldn't open a new window: ${text}`;
}

// What the workspace does for each action of the table. Actions whose views arrive with later parts
// of the interface are added here by those views; the settings dialog listens for its own.
export const menuActions: Partial<Record<ActionId, () => void | Promise<void>>> = {
  newProject: requestNewProject,
  newWindow: async () => {
    try {
      await workspaceCommands.openNewWindow();
    } catch (error) {
      showToast(newWindowFailure(error));
    }
  },
  open: openProjectDialogSafely,
  save: () => {
    if (projectOpen()) return saveShownDocument();
  },
  saveAs: () => {
    if (projectOpen()) return saveProjectAsDialog();
  },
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
  compile: () => openExportDialog(),
  openWiki: async () => {
    try {
      await editorCommands.openExternalUrl(HELP_PAGES_URL);
    } catch (error) {
      showToast(String(error));
    }
  },
  resumeTour: () => startGuidedTour({ resume: true }),
};

// What the menu still does while a dialog holds the keyboard; the rest would open a view or another
// dialog behind it (Export under Settings), so it waits until the dialog has closed.
const UNDER_A_DIALOG: ReadonlySet<ActionId> = new Set(['save', 'undo', 'redo', 'newWindow', 'openWiki']);

// In focus mode these stay in it; every other item leaves focus mode first.
const KEPT_IN_FOCUS: readonly ActionId[] = ['save', 'find', 'showInvisibles', 'focusMode', 'undo', 'redo'];

// What an item does in focus mode: the binder and the inspector show once it is left.
function inFocusMode(id: ActionId, action: () => void | Promise<void>): () => void | Promise<void> {
  return () => {
    if (!appState.getState().focusMode || KEPT_IN_FOCUS.includes(id)) return action();
    appState.setState({ focusMode: false });
    if (id === 'toggleBinder') return appState.setState({ showBinder: true });
    if (id === 'toggleInspector') return appState.setState({ showInspector: true });
    return action();
  };
}

// Listens to every menu event that has an action; answers the function that stops.
export function listenToMenu(): () => void {
  const stops = (Object.entries(menuActions) as [ActionId, () => void | Promise<void>][]).map(([id, action]) =>
    listen(ACTIONS[id].menu, () => {
      if (dialogOpen() && !UNDER_A_DIALOG.has(id)) return;
      Promise.resolve()
        .then(inFocusMode(id, action))
        .catch((error) => console.error(`[menu] ${id} failed`, error));
    }),
  );
  return () => stops.forEach((stop) => stop());
}
