// The project file's back-end commands: creating, opening, repairing, closing and backing up a
// project, the recent list, and the path of the open project file as far as the interface knows it.
import { openFileDialog, saveFileDialog } from '../app/bridge';
import { callCommand, orElse } from '../app/commands';

// What opening a project answers: "ok" with the four root folders, or "wal_recoverable" with the
// path that the repair offer keeps.
export interface OpenResult {
  status: 'ok' | 'wal_recoverable';
  path?: string;
  dbPath?: string;
  draftId?: string;
  notesId?: string;
  researchId?: string;
  trashId?: string;
  recoveredDocs?: RecoveredDoc[];
  // The backup archive whose documents a repair had to bring back.
  restoredFromBackup?: string;
  // Set when the book could not be locked for this window and opened all the same: the sentence
  // telling the author that another window could open it too.
  lockNotice?: string;
  [key: string]: unknown;
}

export interface RecoveredDoc {
  id: string;
  name: string;
  source: { kind: 'Snapshot' | 'Backup'; detail: string } | { kind: 'PartialRepair' | 'Unrecoverable' };
}

let currentFilePath: string | null = null;

// The open project file as the interface tracks it, or null.
export function getCurrentFilePath(): string | null {
  return currentFilePath;
}

const PROJECT_FILTER = [{ name: 'Tavlen Project', extensions: ['tavlen'] }];

// "YYYYMMDD_HHmm" in local time.
function snapshotStamp(now: Date): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}_${two(now.getHours())}${two(now.getMinutes())}`;
}

// The name proposed when saving a copy of the project.
export function snapshotName(projectPath: string | null, now = new Date()): string {
  const stamp = snapshotStamp(now);
  if (!projectPath) return `snapshot_${stamp}.tavlen`;
  const name = projectPath.split('/').pop() ?? projectPath;
  const match = /^(.*)(\.tavlen|\.db)$/.exec(name);
  return match ? `${match[1]}_snapshot_${stamp}${match[2]}` : name;
}

// A backup that finished without entries of the book's folder that it does not take (links,
// pipes, files that cannot be read) names them; a whole one answers null.
export interface BackupAnswer {
  leftOut: { entry: string; reason: string }[];
}

export const workspaceCommands = {
  backupProjectNow: () => callCommand<BackupAnswer | null>('backup_project_now'),
  getLastOpenDocId: () => orElse(callCommand<string | null>('get_last_open_doc_id'), null),
  getProjectMode: () => orElse(callCommand<string>('get_project_mode'), 'fiction'),
  setProjectMode: (mode: string) => callCommand<null>('set_project_mode', { mode }),
  getProjectTitle: () => orElse(callCommand<string | null>('get_project_title'), null),
  getAppDataDir: () => callCommand<string>('get_app_data_dir'),
  async getCurrentFile(): Promise<string | null> {
    const answer = await callCommand<string | null>('get_current_file');
    if (typeof answer === 'string') {
      currentFilePath = answer;
      return answer;
    }
    return null;
  },
  openNewWindow: () => callCommand<null>('open_new_window'),
  getRecentProjects: () => callCommand<string[]>('get_recent_projects'),
  removeRecentProject: (path: string) => callCommand<null>('remove_recent_project', { path }),
  getRecentBooks: (paths: string[]) => callCommand<unknown[]>('get_recent_books', { paths }),
  allowProjectScope: (path: string) => callCommand<null>('allow_project_scope', { path }),
  markProjectClosedCleanly: () => callCommand<null>('mark_project_closed_cleanly'),
  async createProject(name: string, parentDir: string): Promise<OpenResult> {
    const answer = await callCommand<OpenResult>('create_project', { name, parentDir });
    currentFilePath = answer.dbPath ?? null;
    return answer;
  },
  async createProjectFromTemplate(zipPath: string, name: string, parentDir: string): Promise<OpenResult> {
    const answer = await callCommand<OpenResult>('create_project_from_template', { zipPath, name, parentDir });
    currentFilePath = answer.dbPath ?? null;
    return answer;
  },
  async openProject(path: string): Promise<OpenResult> {
    const answer = await callCommand<OpenResult>('open_project', { path });
    if (answer.status === 'ok') currentFilePath = answer.dbPath ?? null;
    return answer;
  },
  async repairAndOpenProject(path: string): Promise<OpenResult> {
    const answer = await callCommand<OpenResult>('repair_and_open_project', { path });
    currentFilePath = answer.dbPath ?? null;
    return answer;
  },
  newProject() {
    currentFilePath = null;
    return callCommand<null>('new_project');
  },
  // Removes a project made a moment ago whose filling failed.
  discardNewProject: (dbPath: string) => callCommand<null>('discard_new_project', { dbPath }),
  closeProject() {
    currentFilePath = null;
    return callCommand<null>('close_project');
  },
  saveProjectAs: (name: string, parentDir: string) => callCommand<OpenResult>('save_project_as', { name, parentDir }),
  async saveProjectSnapshot(): Promise<boolean> {
    const path = await saveFileDialog({
      chooser: 'book-copy',
      defaultName: snapshotName(currentFilePath),
      filters: [{ name: 'Project Database', extensions: ['tavlen', 'db'] }],
    });
    if (!path) return false;
    await callCommand<null>('save_project_copy', { path });
    return true;
  },
  pickProjectFile: () => openFileDialog({ chooser: 'book', filters: PROJECT_FILTER }),
  pickProjectTemplateFile: () =>
    openFileDialog({ chooser: 'template', filters: [{ name: 'Tavlen Project Template', extensions: ['tavlentemplate'] }] }),
};
