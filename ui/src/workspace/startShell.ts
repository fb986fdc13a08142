// Start-up of a window's page inside the desktop shell: the menu and back-end event listeners,
// the close handling, showing the window, and opening the project the process was asked to open.
import { onDocumentSaved } from '../editor/commands';
import { appState, setupFlags, showToast } from '../app/appState';
import { inDesktopShell, invoke, listen, onCloseRequested, tellMenuBookOpen, windowLabel } from '../app/bridge';
import { listenToMenu } from './menuEvents';
import { on } from '../app/events';
import { openExportDialog } from '../compile/exportStore';
import { listenForAreaTours } from './guidedTour';
import { closeMainWindow, openProjectSafely } from './projectActions';
import { setBurstRecorder } from '../editor/autosave';
import { openDocument } from '../binder/binderActions';
import { startFloatingHost } from '../editor/floating/floatingHost';
import { listenForReplaceKey } from '../search/projectSearchActions';
import { installClockHookForTests } from '../stats/sprint';
import { statsSaveListener } from '../stats/statsState';
import { addToBurst } from '../stats/writingSessions';
import { forgetDeletedCustomFont } from '../settings/interfaceFonts';
import { startAppearance } from '../settings/SettingsHost';
import { whenCustomFontDeleted } from '../style/customFonts';
import { watchProjectStyle } from '../style/projectStyle';
import { watchProjectBackground } from './projectBackground';
import { installStyleHookForTests } from '../style/styleStore';
import { followCodexViewMode } from '../codex/codexViewState';
import { closeViewOnEscape } from './viewEscape';
import { tellKeptApart } from './keptApart';

// The menu's items that act on the open book follow whether one is open.
function followBookForMenu(): () => void {
  const tell = (open: boolean) => void tellMenuBookOpen(open).catch((error) => console.error('[menu] book state', error));
  tell(appState.getState().projectOpen);
  return appState.subscribe((now, before) => {
    if (now.projectOpen !== before.projectOpen) tell(now.projectOpen);
  });
}

export function startShell(): () => void {
  if (!inDesktopShell() || windowLabel() !== 'main') return () => {};
  installClockHookForTests();
  setBurstRecorder(addToBurst);
  whenCustomFontDeleted(forgetDeletedCustomFont);
  const stops = [
    listenToMenu(),
    listenForAreaTours(),
    listenForReplaceKey(),
    listen('backup-status', (payload) => appState.setState({ backingUp: payload === 'started' })),
    listen('backup-error', (payload) => showToast(`Backup failed: ${payload}`)),
    onCloseRequested(closeMainWindow),
    onDocumentSaved(statsSaveListener),
    onDocumentSaved(tellKeptApart),
    startFloatingHost(openDocument),
    watchProjectStyle(),
    watchProjectBackground(),
    followCodexViewMode(),
    closeViewOnEscape(),
    followBookForMenu(),
    on('open-export', ({ tab }) => openExportDialog(tab)),
  ];
  installStyleHookForTests();
  // The window shows once the settings' look has been applied, so never in the wrong colours.
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;
  void startAppearance().then(() => {
    if (!stopped) timer = setTimeout(showAndOpen, 50);
  });
  const showAndOpen = async () => {
    await invoke('show_main_window').catch(() => {});
    const pending = await invoke<string | null>('get_pending_file_to_open').catch(() => null);
    if (pending) await openProjectSafely(pending);
    setupFlags.setState({ decided: true });
  };
  return () => {
    setBurstRecorder(null);
    whenCustomFontDeleted(null);
    stopped = true;
    clearTimeout(timer);
    stops.forEach((stop) => stop());
  };
}
