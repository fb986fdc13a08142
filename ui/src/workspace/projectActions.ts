// The workspace's project actions that the start-up, the menu and the views call: opening a
// project (with the repair offer for a damaged one), closing it, backing it up, and the main
// window's close handling.
import { create } from 'zustand';
import { annotationsProject } from '../annotations/annotationStore';
import { appState, initialAppState, showToast } from '../app/appState';
import { whenFileDamaged } from '../app/commands';
import type { ProjectPart } from '../app/projectPart';
import { binderCommands } from '../binder/commands';
import { binderProject } from '../binder/project';
import { keysArrived, saveFileDialog, whileSavingForClose } from '../app/bridge';
import { binderUi, flushMetaSave, openDocument, revealInBinder } from '../binder/binderActions';
import { isInside } from '../binder/tree';
import type { Doc } from '../app/documents';
import { flushEditorSaves } from '../editor/autosave';
import { confirmLeaving } from '../editor/leaveWhileFailing';
import { failingSavesStore, savesFailing, savesFailingOnTheDisk, takeFailingSaves, trackWrite } from '../app/failingSaves';
import { closeAllFloatingWindows } from '../editor/floating/floatingHost';
import { editorProject } from '../editor/project';
import { flushActiveMinutes } from '../stats/sprint';
import { statsProject } from '../stats/statsState';
import { flushProjectStyleSave, styleProject } from '../style/projectStyle';
import { citationsProject } from '../citations/libraryStore';
import { codexProject } from '../codex/codexStore';
import { flushCodexSave } from '../codex/codexFlush';
import { exportProject } from '../compile/exportStore';
import { flushAllWritingSessions, settleWritingSessionsBeforeSwitch } from '../stats/writingSessions';
import { getCurrentFilePath, type OpenResult, workspaceCommands } from './commands';
import { backgroundProject } from './projectBackground';
import { importCommands } from '../import/commands';
import { BOOK_IMPORT_FAILED } from '../import/newBook';
import { flushTimelineSaves } from '../timeline/leaveSaves';
import { timelineProject } from '../timeline/timelineStore';
import { keysHomeSoon } from '../app/dialogFocus';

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

// Set when the author turned the repair down while saves were failing: it is not offered again
// until they stop failing, as each retry would otherwise bring it back.
let declinedWhileFailing = false;
failingSavesStore.subscribe((now) => {
  if (now.count === 0) declinedWhileFailing = false;
});

export function forgetRepair(): void {
  if (repairOffer.getState().path && savesFailing()) declinedWhileFailing = true;
  repairOffer.setState({ path: null, then: null });
}

// A command of the open book met a damaged file: the repair is offered once, not a bare error. It
// waits a turn, so that a save that met it is counted among the failing saves first; it is not
// offered while saves fail because of the disk (a repair would discard the journal the disk still
// owes the book), nor again once turned down while they fail.
whenFileDamaged(() => {
  setTimeout(() => {
    const path = getCurrentFilePath();
    if (!path || repairOffer.getState().path || savesFailingOnTheDisk() || (declinedWhileFailing && savesFailing())) return;
    offerRepair(path, (repaired) => void loadProject(repaired));
  }, 0);
});

// The project's mode and title, read after the editor's share and before the binder's.
const projectInfo: ProjectPart = {
  name: 'project',
  reset: () => {},
  async load() {
    const [mode, title] = await Promise.all([workspaceCommands.getProjectMode(), workspaceCommands.getProjectTitle()]);
    appState.setState({ projectMode: mode, storedProjectTitle: title });
  },
};

// Every subsystem's share of a project's opening and closing, in the order they run: the book's
// design, labels, statuses and custom fields come after the documents, the statistics last.
export const PROJECT_PARTS: readonly ProjectPart[] = [
  editorProject,
  projectInfo,
  binderProject,
  styleProject,
  citationsProject,
  codexProject,
  exportProject,
  annotationsProject,
  statsProject,
  backgroundProject,
  timelineProject,
];

// Puts an opened project into the workspace. A sprint under way carries over to the next project.
export async function loadProject(answer: OpenResult): Promise<void> {
  for (const part of PROJECT_PARTS) part.reset('open');
  appState.setState({
    ...initialAppState(),
    projectOpen: true,
    projectPath: answer.dbPath ?? null,
    draftId: answer.draftId ?? null,
    notesId: answer.notesId ?? null,
    researchId: answer.researchId ?? null,
    trashId: answer.trashId ?? null,
  });
  if (answer.dbPath) await workspaceCommands.allowProjectScope(answer.dbPath).catch(() => {});
  for (const part of PROJECT_PARTS) await part.load?.();
  await reopenLastDocument();
  if (typeof answer.lockNotice === 'string') {
    appState.setState({ bookUnlocked: answer.lockNotice });
    showToast(answer.lockNotice);
  }
}

// The document the author was on when the book was last closed shows again, selected in the
// binder, while the book still holds it outside the Trash.
async function reopenLastDocument(): Promise<void> {
  const id = await workspaceCommands.getLastOpenDocId();
  const { documents, trashId, panes, focusedPaneIndex } = appState.getState();
  if (!id || panes[focusedPaneIndex]?.activeDocId || !documents.some((d) => d.id === id)) return;
  if (trashId && isInside(documents as Doc[], id, trashId)) return;
  binderUi.setState({ selection: { ids: [id], lastClicked: id } });
  if (openDocument(id)) revealInBinder(id);
}

// What runs before the open project is left for another: its writing sessions and minutes are
// recorded while it is still the open one.
async function leaveProject(): Promise<void> {
  if (!appState.getState().projectOpen) return;
  await settleWritingSessionsBeforeSwitch();
  flushActiveMinutes();
}

// Everything of the open project that waits for its save: the keys typed into the window that
// have not reached the page yet, the project style, the codex's open entry and panels, the shown
// document's synopsis and notes, the timeline's open event form and settings, and every editor,
// floating windows included. Resolves once each has answered; a failure is logged and the next still runs.
async function savePending(): Promise<void> {
  await keysArrived();
  const saves: [string, () => Promise<void>][] = [
    ['the project style', flushProjectStyleSave],
    ['the codex', flushCodexSave],
    ['the synopsis and notes', flushMetaSave],
    ['the timeline', flushTimelineSaves],
    ['the documents', flushEditorSaves],
  ];
  for (const [what, save] of saves) {
    try {
      await save();
    } catch (error) {
      console.error(`[save] saving ${what} failed`, error);
    }
  }
}

// What the author typed and designed in the project still open is saved before the back end
// switches to another. While a save fails the author is asked first: answers false when they chose
// to wait, and the book stays.
export async function saveBeforeSwitch(): Promise<boolean> {
  await savePending();
  if (!(await confirmLeaving('switch'))) return false;
  await leaveProject();
  return true;
}

// What the new-project form says when the author chose to stay in a book whose saves fail.
export const STAYED_FOR_UNSAVED = "The book open still holds text that isn't saved, so it stays open. Make room on its disk, or use File ▸ Save As… to save a copy elsewhere.";

const heldElsewhere = (error: string) => error.includes('is already open in another Tavlen window');

// Opens a project by path; a damaged one is offered for repair first, a failure is shown.
export async function openProjectSafely(path: string): Promise<boolean> {
  if (!(await saveBeforeSwitch())) return false;
  let answer: OpenResult;
  try {
    answer = await workspaceCommands.openProject(path);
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

// A new book named `name` in `parentDir`, filled from the manuscript at `path` when one is given,
// in place of the book open: answers null once it is open, or the sentence to show when it could
// not be made. A book whose import failed is removed again, so nothing half-made stays behind.
export async function createProjectFromManuscriptSafely(name: string, parentDir: string, path: string | null): Promise<string | null> {
  if (!(await saveBeforeSwitch())) return STAYED_FOR_UNSAVED;
  let answer: OpenResult;
  try {
    answer = await workspaceCommands.createProject(name, parentDir);
  } catch (error) {
    return String(error);
  }
  try {
    if (path !== null) await importCommands.importManuscriptFile(path);
  } catch (error) {
    console.error('Importing the manuscript failed:', error);
    if (answer.dbPath) await workspaceCommands.discardNewProject(answer.dbPath).catch((failure) => console.error('Removing the new project failed:', failure));
    await workspaceCommands.closeProject().catch(() => {});
    // A book that was open before is gone from the back end too: the workspace empties.
    if (appState.getState().projectOpen) {
      for (const part of PROJECT_PARTS) part.reset('close');
      appState.setState(initialAppState(), true);
    }
    return BOOK_IMPORT_FAILED;
  }
  await loadProject(answer);
  return null;
}

// Where Save As proposes the copy: beside the book's folder, under the folder's name and " copy".
export function saveAsProposal(projectFile: string): { folder: string; name: string } {
  const parts = projectFile.replace(/\\/g, '/').split('/');
  parts.pop();
  const bookFolder = parts.pop() ?? '';
  return { folder: parts.join('/') || '/', name: `${bookFolder || 'Book'} copy` };
}

// Save As: the author chooses where the copy of the open book goes in the system's save dialog;
// what is pending is saved first, so the copy holds it, and the window goes on in the copy. What
// the book's disk would not take is written into the copy once the copy is open, and only then are
// the original's failing saves let go: the copy is where the author's text now lives. What the copy
// will not take either stays failing there, and is asked about before the copy is left.
export async function saveProjectAsDialog(): Promise<void> {
  const current = appState.getState().projectPath ?? getCurrentFilePath();
  if (!appState.getState().projectOpen) return;
  const proposal = current ? saveAsProposal(current) : null;
  let chosen: string | null;
  try {
    chosen = await saveFileDialog({
      chooser: 'book-copy',
      title: 'Save As',
      defaultName: proposal?.name ?? 'Book copy',
      defaultFolder: proposal?.folder,
    });
  } catch (error) {
    showToast(String(error));
    return;
  }
  if (!chosen) return;
  const at = chosen.replace(/\\/g, '/').replace(/\/+$/, '');
  const cut = at.lastIndexOf('/');
  const parentDir = cut > 0 ? at.slice(0, cut) : '/';
  const name = at.slice(cut + 1);
  await savePending();
  let copy: OpenResult;
  try {
    copy = await workspaceCommands.saveProjectAs(name, parentDir);
  } catch (error) {
    showToast(String(error));
    return;
  }
  if (!copy.dbPath) return;
  if (!savesFailing()) {
    await openProjectSafely(copy.dbPath);
    return;
  }
  await leaveProject();
  let answer: OpenResult;
  try {
    answer = await workspaceCommands.openProject(copy.dbPath);
  } catch (error) {
    showToast(`Could not open "${copy.dbPath}": ${String(error)}`);
    return;
  }
  const carried = takeFailingSaves();
  const into = async (opened: OpenResult) => {
    const refused: typeof carried = [];
    for (const save of carried) {
      try {
        await save.send();
      } catch (error) {
        console.error(`[save] writing ${save.what} into the copy failed`, error);
        refused.push(save);
      }
    }
    await loadProject(opened);
    for (const save of refused) void trackWrite(save.key, { what: () => save.what, read: () => true, write: () => save.send() }, save.send);
  };
  if (answer.status === 'wal_recoverable') offerRepair(answer.path ?? copy.dbPath, (repaired) => void into(repaired));
  else await into(answer);
}

// Lets the user choose a project file and opens it.
export async function openProjectDialogSafely(): Promise<void> {
  let path: string | null;
  try {
    path = await workspaceCommands.pickProjectFile();
  } catch (error) {
    showToast(`Could not open project: ${error}`);
    return;
  }
  if (path) await openProjectSafely(path);
}

// What the author reads of a backup that left entries of the book's folder out: the first few by
// name with the reason, the rest counted.
export function backupLeftOutMessage(leftOut: { entry: string; reason: string }[]): string {
  const shown = leftOut.slice(0, 3).map((item) => `"${item.entry}" (${item.reason})`);
  const more = leftOut.length - shown.length;
  const list = more > 0 ? `${shown.join('; ')} and ${more} more` : shown.join('; ');
  return `Backup complete, but it left out ${list}. Keep what belongs to the book as ordinary files in its folder.`;
}

// Runs the backup that closing makes and tells the user when it fails.
export async function backUpNow(): Promise<void> {
  appState.setState({ backingUp: true });
  try {
    const answer = await workspaceCommands.backupProjectNow();
    const leftOut = answer?.leftOut ?? [];
    if (leftOut.length === 0) {
      showToast('Backup complete.', 'success');
    } else {
      showToast(backupLeftOutMessage(leftOut));
    }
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
  if (id) await binderCommands.setLastOpenDocId(id);
}

// Closes the open project: backs it up, marks it closed cleanly and empties the workspace. While a
// save fails the author is asked first, and waiting keeps the book open.
export async function closeProject(): Promise<void> {
  if (!appState.getState().projectOpen) return;
  await savePending();
  if (!(await confirmLeaving('close'))) return;
  await leaveProject();
  await rememberLastDocument();
  try {
    await workspaceCommands.backupProjectNow();
  } catch (error) {
    showToast(`Backup before close failed: ${error}`);
  }
  await workspaceCommands.markProjectClosedCleanly().catch((error) => console.error('[close] mark clean failed', error));
  await workspaceCommands.closeProject().catch((error) => console.error('[close] close failed', error));
  for (const part of PROJECT_PARTS) part.reset('close');
  appState.setState(initialAppState(), true);
  // The book's parts go with what had the keys: they go to the start screen.
  keysHomeSoon();
}

// What the main window does when asked to close with a project open: close its floating windows
// (their last edits come home), save what is pending, back up (waiting at most 10 seconds) and mark
// the project closed cleanly when the backup answered. While a save fails the author is asked
// first; waiting answers false, and the window stays.
export async function closeMainWindow(): Promise<boolean> {
  if (!appState.getState().projectOpen) return true;
  await whileSavingForClose(async () => {
    await closeAllFloatingWindows();
    await savePending();
  });
  if (!(await confirmLeaving('quit'))) return false;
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
  const backup = workspaceCommands.backupProjectNow().then(
    () => true,
    (error) => {
      console.error('[close] backup failed', error);
      return true;
    },
  );
  const timeout = new Promise<boolean>((done) => setTimeout(() => done(false), 10_000));
  if (await Promise.race([backup, timeout])) {
    await workspaceCommands.markProjectClosedCleanly().catch((error) => console.error('[close] mark clean failed', error));
  } else {
    console.log('Backup before window close took over 10 s; closing without it');
  }
  return true;
}
