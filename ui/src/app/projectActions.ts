// The workspace's project actions that the start-up, the menu and the views call: opening a
// project (with the repair offer for a damaged one), closing it, backing it up, and the main
// window's close handling.
import { create } from 'zustand';
import { api, whenBookDamaged, type OpenResult } from './api';
import { appState, initialAppState, showToast } from './appState';
import { resetBinderExpansion, loadBinderExpansion } from './binderExpansion';
import { bumpProjectGeneration, flushEditorSaves } from '../editor/autosave';
import { clearHistories } from '../editor/historyCache';
import { setImagesDirPath } from '../editor/pictureAddress';
import { loadBinder, resetBinderUi } from '../binder/binderActions';
import { loadAnnotationLists } from '../annotations/annotationStore';
import { flushActiveMinutes } from '../stats/sprint';
import { loadProjectStats, resetProjectStats } from '../stats/statsState';
import { flushAllWritingSessions, settleWritingSessionsBeforeSwitch } from '../stats/writingSessions';

// The repair offer: the path of the last "wal_recoverable" answer and what was to follow the
// opening. Shown while a path is held.
export interface RepairOffer {
  path: string | null;
  then: ((answer: OpenResult) => void) | null;
  // Bumped by every new offer, so the dialog starts again at its first state.
  round: number;
}

export const repairOffer = create<RepairOffer>()(() => ({ path: null, then: null, round: 0 }));

export function offerRepair(path: string, then: (answer: OpenResult) => void): void {
  repairOffer.setState((s) => ({ path, then, round: s.round + 1 }));
}

export function forgetRepair(): void {
  repairOffer.setState({ path: null, then: null });
}

// A command of the open book met a damaged file: the repair is offered once, not a bare error.
whenBookDamaged((path) => {
  if (repairOffer.getState().path) return;
  offerRepair(path, (repaired) => void loadProject(repaired));
});

// Puts an opened project into the workspace. A sprint under way carries over to the next project.
export async function loadProject(answer: OpenResult): Promise<void> {
  // Saves still scheduled for the project before are dropped; its editors' histories go.
  bumpProjectGeneration();
  clearHistories();
  const { sprintMinutes, sprintElapsed, sprintRunning, sprintStartWords, sprintComplete } = appState.getState();
  appState.setState({
    ...initialAppState(),
    sprintMinutes,
    sprintElapsed,
    sprintRunning,
    sprintStartWords,
    sprintComplete,
    projectOpen: true,
    projectPath: answer.dbPath ?? null,
    draftId: answer.draftId ?? null,
    notesId: answer.notesId ?? null,
    researchId: answer.researchId ?? null,
    trashId: answer.trashId ?? null,
  });
  if (answer.dbPath) await api.allowProjectScope(answer.dbPath).catch(() => {});
  await api.getImagesDirPath().then(setImagesDirPath, () => setImagesDirPath(null));
  const [mode, title] = await Promise.all([api.getProjectMode(), api.getProjectTitle()]);
  appState.setState({ projectMode: mode, storedProjectTitle: title });
  await loadBinderExpansion();
  await loadBinder().catch((error) => showToast(`Could not read the binder: ${error}`));
  // Labels, statuses and custom fields come with the documents.
  await loadAnnotationLists();
  await loadProjectStats();
}

// What runs before the open project is left for another: its writing sessions and minutes are
// recorded while it is still the open one.
async function leaveProject(): Promise<void> {
  if (!appState.getState().projectOpen) return;
  await settleWritingSessionsBeforeSwitch();
  flushActiveMinutes();
}

const heldElsewhere = (error: string) => error.includes('is already open in another Tavlen window');

// Opens a project by path; a damaged one is offered for repair first, a failure is shown.
export async function openProjectSafely(path: string): Promise<boolean> {
  // What the author typed in the project still open is saved before the back end switches.
  await flushEditorSaves();
  await leaveProject();
  let answer: OpenResult;
  try {
    answer = await api.openProject(path);
  } catch (error) {
    const text = String(error);
    showToast(heldElsewhere(text) ? text : `Could not open "${path}": ${text}`);
    return false;
  }
  if (answer.status === 'wal_recoverable') {
    offerRepair(answer.path ?? path, (repaired) => void loadProject(repaired));
    return false;
  }
  await loadProject(answer);
  return true;
}

// Lets the user choose a project file and opens it.
export async function openProjectDialogSafely(): Promise<void> {
  let path: string | null;
  try {
    path = await api.pickProjectFile();
  } catch (error) {
    showToast(`Could not open project: ${error}`);
    return;
  }
  if (path) await openProjectSafely(path);
}

// Runs the backup that closing makes and tells the user when it fails.
export async function backUpNow(): Promise<void> {
  appState.setState({ backingUp: true });
  try {
    await api.backupProjectNow();
    showToast('Backup complete.', 'success');
  } catch (error) {
    showToast(`Backup failed: ${error}`);
  } finally {
    appState.setState({ backingUp: false });
  }
}

// Records the document the author was on, for the next opening.
async function rememberLastDocument(): Promise<void> {
  const { panes, focusedPaneIndex } = appState.getState();
  const id = panes[focusedPaneIndex]?.activeDocId;
  if (id) await api.setLastOpenDocId(id);
}

// Closes the open project: backs it up, marks it closed cleanly and empties the workspace.
export async function closeProject(): Promise<void> {
  if (!appState.getState().projectOpen) return;
  await flushEditorSaves();
  await leaveProject();
  await rememberLastDocument();
  try {
    await api.backupProjectNow();
  } catch (error) {
    showToast(`Backup before close failed: ${error}`);
  }
  await api.markProjectClosedCleanly().catch((error) => console.error('[close] mark clean failed', error));
  await api.closeProject().catch((error) => console.error('[close] close failed', error));
  resetBinderExpansion();
  bumpProjectGeneration();
  clearHistories();
  setImagesDirPath(null);
  resetBinderUi();
  const { countFootnotes, docCounts } = appState.getState();
  appState.setState({ ...initialAppState(), countFootnotes, docCounts }, true);
  resetProjectStats();
}

// What the main window does when asked to close with a project open: save what is pending, back
// up (waiting at most 10 seconds) and mark the project closed cleanly when the backup answered.
export async function closeMainWindow(): Promise<void> {
  if (!appState.getState().projectOpen) return;
  await flushEditorSaves();
  try {
    await rememberLastDocument();
  } catch (error) {
    console.error('[close] recording the last document failed', error);
  }
  try {
    await flushAllWritingSessions();
  } catch (error) {
    console.error('Record writing session before window close failed:', error);
  }
  const backup = api.backupProjectNow().then(
    () => true,
    (error) => {
      console.error('[close] backup failed', error);
      return true;
    },
  );
  const timeout = new Promise<boolean>((done) => setTimeout(() => done(false), 10_000));
  if (await Promise.race([backup, timeout])) {
    await api.markProjectClosedCleanly().catch((error) => console.error('[close] mark clean failed', error));
  } else {
    console.log('Backup before window close took over 10 s; closing without it');
  }
}
