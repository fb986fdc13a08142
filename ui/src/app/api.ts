// The interface's command layer: one method per back-end command, the per-document save queue,
// and the path of the open project file as far as the interface knows it.
import type { CustomTheme } from '../settings/themes';
import { invoke, openFileDialog, saveFileDialog } from './bridge';
import type {
  ColourTag,
  Comment,
  CustomFieldDef,
  DocumentCustomFieldValue,
  NoteTemplate,
  Snapshot,
  SnapshotRestore,
} from '../annotations/records';

// SQLite's sentence for a damaged file. A command that meets it while a book is open means the
// book needs the repair, whatever the command was.
const DAMAGED_FILE = 'database disk image is malformed';
let onDamagedBook: ((path: string) => void) | null = null;

// Who hears that the open book turned out damaged (the project actions, which offer the repair).
export function whenBookDamaged(handler: ((path: string) => void) | null): void {
  onDamagedBook = handler;
}

// Calls a command by name; rejects with the command's error text unchanged.
export function callCommand<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(cmd, args).catch((error: unknown) => {
    if (onDamagedBook && currentFilePath && String(error).includes(DAMAGED_FILE)) onDamagedBook(currentFilePath);
    throw error;
  });
}

// One day's writing as the back end keeps it: words written (less words removed) and the share
// of them that was pasted.
export interface DailyActivity {
  words: number;
  pasted_words: number;
}

// What "update_document_content" answers.
export interface SaveResult {
  words: number;
  chars: number;
  wordsDelta: number;
  charsDelta: number;
  today: string;
  todayActivity: DailyActivity;
  draftWords: number;
  draftChars: number;
  [key: string]: unknown;
}

export interface TextCount {
  words: number;
  chars: number;
}

export interface PageCountEstimate {
  printPages: number;
  docxPages: number;
}

export type GoalMode = 'off' | 'words' | 'minutes';
export type GoalPeriod = 'daily' | 'weekly';

export interface GoalSettings {
  mode: GoalMode;
  wordsPerDay: number;
  minutesPerDay: number;
  wordsPerWeek: number;
  minutesPerWeek: number;
  period: GoalPeriod;
}

export interface ManuscriptTargetSettings {
  targetWords: number;
  deadline: string | null;
  // Weekdays the author writes on, 0 (Sunday) to 6.
  writingDays: number[];
}

export interface ChapterWords {
  id: string;
  name: string;
  words: number;
}

// A writing session to append to the project's writing log.
export interface NewBurst {
  at: string;
  doc_id: string;
  doc_name: string;
  kind: string;
  words_added: number;
  words_removed: number;
  chars_added: number;
  chars_removed: number;
  pasted_words: number;
  pasted_chars: number;
}

// A writing session as the log lists it.
export interface WritingBurst extends NewBurst {
  id: number;
  place: string;
}

const GOAL_DEFAULTS: [string, number, number, number, number, string] = ['off', 500, 30, 3500, 210, 'daily'];

// The stored writing days ("0,1,5"): pieces that are not numbers are dropped; none left means all.
export function parseWritingDays(csv: string): number[] {
  const days = csv
    .split(',')
    .filter((piece) => piece.trim() !== '')
    .map(Number)
    .filter((n) => Number.isFinite(n));
  return days.length ? days : [0, 1, 2, 3, 4, 5, 6];
}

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

type SaveListener = (id: string, result: SaveResult) => void;
const saveListeners = new Set<SaveListener>();

// Adds a listener told after every successful save; answers the function that removes it.
export function onDocumentSaved(listener: SaveListener): () => void {
  saveListeners.add(listener);
  return () => saveListeners.delete(listener);
}

// The latest queued save of each document that has not settled yet.
const saveQueue = new Map<string, Promise<SaveResult>>();

// Saves of one document go one after another in the order asked for; a failed save does not stop
// the next. Saves of different documents are not ordered against each other.
function queueSave(id: string, content: string, pastedWords: number): Promise<SaveResult> {
  const before = saveQueue.get(id) ?? Promise.resolve();
  const save = before
    .catch(() => undefined)
    .then(async () => {
      const result = await callCommand<SaveResult>('update_document_content', { id, content, pastedWords });
      for (const listener of [...saveListeners]) {
        try {
          listener(id, result);
        } catch (error) {
          console.error('[save] listener failed', error);
        }
      }
      return result;
    });
  saveQueue.set(id, save);
  const forget = () => {
    if (saveQueue.get(id) === save) saveQueue.delete(id);
  };
  save.then(forget, forget);
  return save;
}

// Answers `fallback` instead of rejecting.
async function orElse<T>(call: Promise<T>, fallback: T): Promise<T> {
  try {
    return await call;
  } catch {
    return fallback;
  }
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

const THEME_FILTER = [{ name: 'Tavlen Theme', extensions: ['tavlentheme'] }];

// A built-in font family of the back end's font catalogue.
export interface FontMeta {
  id: string;
  display: string;
  asset_url: string | null;
  css_stack: string;
  variants?: string[];
}

export const api = {
  // Project file, database and settings.
  backupProjectNow: () => callCommand<null>('backup_project_now'),
  checkWordcountBackup: () => callCommand<null>('check_wordcount_backup'),
  getEffectiveBackupDir: () => callCommand<string>('get_effective_backup_dir'),
  getLastOpenDocId: () => orElse(callCommand<string | null>('get_last_open_doc_id'), null),
  async setLastOpenDocId(docId: string): Promise<void> {
    await orElse(callCommand<null>('set_last_open_doc_id', { docId }), null);
  },
  getProjectMode: () => orElse(callCommand<string>('get_project_mode'), 'fiction'),
  setProjectMode: (mode: string) => callCommand<null>('set_project_mode', { mode }),
  getProjectTitle: () => orElse(callCommand<string | null>('get_project_title'), null),
  setProjectTitle: (title: string) => callCommand<null>('set_project_title', { title }),
  getGlobalConfig: () => callCommand<Record<string, unknown>>('get_global_config'),
  getBinderExpansion: () => callCommand<string | null>('get_binder_expansion'),
  setBinderExpansion: (expansion: string) => callCommand<null>('set_binder_expansion', { expansion }),

  // Application shell and the project's lifecycle.
  getAppDataDir: () => callCommand<string>('get_app_data_dir'),
  async getCurrentFile(): Promise<string | null> {
    const answer = await callCommand<string | null>('get_current_file');
    if (typeof answer === 'string') {
      currentFilePath = answer;
      return answer;
    }
    return null;
  },
  openExternalUrl: (url: string) => callCommand<null>('open_external_url', { url }),
  openPathInSystem: (path: string) => callCommand<null>('open_path_in_system', { path }),
  openNewWindow: () => callCommand<null>('open_new_window'),
  pasteAsPlainText: () => callCommand<null>('paste_as_plain_text'),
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
  closeProject() {
    currentFilePath = null;
    return callCommand<null>('close_project');
  },
  saveProjectAs: (name: string, parentDir: string) => callCommand<OpenResult>('save_project_as', { name, parentDir }),
  async saveProjectSnapshot(): Promise<boolean> {
    const path = await saveFileDialog({
      defaultName: snapshotName(currentFilePath),
      filters: [{ name: 'Project Database', extensions: ['tavlen', 'db'] }],
    });
    if (!path) return false;
    await callCommand<null>('save_project_copy', { path });
    return true;
  },
  pickProjectFile: () => openFileDialog({ filters: PROJECT_FILTER }),
  pickProjectTemplateFile: () =>
    openFileDialog({ filters: [{ name: 'Tavlen Project Template', extensions: ['tavlentemplate'] }] }),

  // Binder: documents, their tree and properties.
  getAllDocuments: () => callCommand<Record<string, unknown>[]>('get_all_documents'),
  getSystemFolderIds: () =>
    callCommand<{ draftId: string; notesId: string; researchId: string; trashId: string }>('get_system_folder_ids'),
  getDocumentContent: (id: string) => callCommand<string>('get_document_content', { id }),
  createDocument: (parentId: string | null, name: string, docType: string, position: number) =>
    callCommand<Record<string, unknown>>('create_document', { parentId, name, docType, position }),
  moveDocument: (id: string, parentId: string | null, position: number) =>
    callCommand<null>('move_document', { id, parentId, position }),
  trashDocument: (id: string) => callCommand<null>('trash_document', { id }),
  restoreDocument: (id: string) => callCommand<null>('restore_document', { id }),
  deleteDocument: (id: string) => callCommand<null>('delete_document', { id }),
  emptyTrash: () => callCommand<null>('empty_trash'),
  updateDocumentName: (id: string, name: string) => callCommand<null>('update_document_name', { id, name }),
  clearRecoveryNote: (id: string) => callCommand<null>('clear_recovery_note', { id }),
  updateDocumentMeta: (id: string, synopsis: string, notes: string, labelId: string | null, statusId: string | null) =>
    callCommand<null>('update_document_meta', { id, synopsis, notes, labelId, statusId }),
  setChapterKind: (id: string, kind: string | null) => callCommand<null>('set_chapter_kind', { id, kind }),
  updateDocumentType: (id: string, docType: string) => callCommand<null>('update_document_type', { id, docType }),
  updateDocumentColor: (id: string, color: string | null) => callCommand<null>('update_document_color', { id, color }),
  setDocumentExcludedFromCompile: (id: string, excluded: boolean) =>
    callCommand<null>('set_document_excluded_from_compile', { id, excluded }),
  setDocumentIsBook: (id: string, isBook: boolean) => callCommand<null>('set_document_is_book', { id, isBook }),
  duplicateDocuments: (ids: string[]) => callCommand<string[]>('duplicate_documents', { ids }),
  setDocumentTargets: (ids: string[], words: number | null) => callCommand<null>('set_document_targets', { ids, words }),

  // Word counts and targets.
  getDocumentTargets: () => callCommand<Record<string, number>>('get_document_targets'),

  // Writing statistics: counts, day activity, goals, targets, counting switches, the writing log.
  getProjectStats: () => callCommand<TextCount>('get_project_stats'),
  getDocumentWordCounts: () =>
    orElse(callCommand<Record<string, [number, number]>>('get_document_word_counts'), {}),
  getChapterWordCounts: () => callCommand<ChapterWords[]>('get_chapter_word_counts'),
  getEstimatedPageCounts: () => callCommand<PageCountEstimate>('get_estimated_page_counts'),
  getProjectActivity: () => callCommand<Record<string, DailyActivity>>('get_project_activity'),
  getProjectTimeActivity: () => orElse(callCommand<Record<string, number>>('get_project_time_activity'), {}),
  recordWritingMinutes: (minutes: number) => callCommand<null>('record_writing_minutes', { minutes }),
  async getGoalSettings(): Promise<GoalSettings> {
    const [mode, wordsPerDay, minutesPerDay, wordsPerWeek, minutesPerWeek, period] = await orElse(
      callCommand<[string, number, number, number, number, string]>('get_goal_settings'),
      GOAL_DEFAULTS,
    );
    return {
      mode: mode as GoalMode,
      wordsPerDay,
      minutesPerDay,
      wordsPerWeek,
      minutesPerWeek,
      period: period as GoalPeriod,
    };
  },
  setGoalSettings: (goal: GoalSettings) => callCommand<null>('set_goal_settings', { ...goal }),
  async getManuscriptTargetSettings(): Promise<ManuscriptTargetSettings> {
    const [targetWords, deadline, writingDaysCsv] = await orElse(
      callCommand<[number, string | null, string]>('get_manuscript_target_settings'),
      [0, null, '0,1,2,3,4,5,6'],
    );
    return { targetWords, deadline, writingDays: parseWritingDays(writingDaysCsv) };
  },
  setManuscriptTargetSettings: (target: ManuscriptTargetSettings) =>
    callCommand<null>('set_manuscript_target_settings', {
      targetWords: target.targetWords,
      deadline: target.deadline,
      writingDaysCsv: target.writingDays.join(','),
    }),
  getManuscriptTargetCelebrated: () => orElse(callCommand<boolean>('get_manuscript_target_celebrated'), false),
  setManuscriptTargetCelebrated: (celebrated: boolean) =>
    callCommand<null>('set_manuscript_target_celebrated', { celebrated }),
  getCountPastedTowardGoals: () => orElse(callCommand<boolean>('get_count_pasted_toward_goals'), true),
  setCountPastedTowardGoals: (enabled: boolean) => callCommand<null>('set_count_pasted_toward_goals', { enabled }),
  getCountFootnotes: () => orElse(callCommand<boolean>('get_count_footnotes'), true),
  setCountFootnotes: (enabled: boolean) => callCommand<null>('set_count_footnotes', { enabled }),
  // Answers the failure: the session recorder keeps a burst that failed and sends it again.
  recordWritingBurst: (burst: NewBurst) => callCommand<null>('record_writing_burst', { burst }),
  verifyChronicle: () => orElse(callCommand<number | null>('verify_chronicle'), null),
  listBursts: (date: string | null, limit: number, offset: number) =>
    orElse(callCommand<WritingBurst[]>('list_bursts', { date, limit, offset }), []),

  // Interface themes.
  async exportCustomTheme(theme: CustomTheme): Promise<boolean> {
    const destPath = await saveFileDialog({
      defaultName: `${theme.name || 'theme'}.tavlentheme`,
      filters: THEME_FILTER,
    });
    if (!destPath) return false;
    await callCommand<null>('export_custom_theme', { theme, destPath });
    return true;
  },
  async importCustomTheme(): Promise<CustomTheme | null> {
    const path = await openFileDialog({ filters: THEME_FILTER });
    if (typeof path !== 'string' || !path) return null;
    return callCommand<CustomTheme>('import_custom_theme', { path });
  },

  // Fonts.
  getAvailableFonts: () => callCommand<FontMeta[]>('get_available_fonts'),

  // Pictures and the personal dictionary.
  setProjectBgImage: (sourcePath: string | null) => callCommand<string | null>('set_project_bg_image', { sourcePath }),
  getProjectBgImage: () => callCommand<string | null>('get_project_bg_image'),
  addWordsToDictionary: (words: string[]) => callCommand<string[]>('add_words_to_dictionary', { words }),
  removeWordsFromDictionary: (words: string[]) => callCommand<string[]>('remove_words_from_dictionary', { words }),
  async importDictionaryFile(): Promise<string | null> {
    const path = await openFileDialog({ filters: [{ name: 'Word Lists', extensions: ['txt', 'dic'] }] });
    if (!path) return null;
    return callCommand<string>('read_dictionary_file', { path });
  },
  async exportDictionaryFile(words: string[]): Promise<boolean> {
    const path = await saveFileDialog({
      defaultName: 'tavlen-dictionary.txt',
      filters: [{ name: 'Word List', extensions: ['txt'] }],
    });
    if (!path) return false;
    await callCommand<null>('write_dictionary_file', { path, contents: words.map((w) => `${w}\n`).join('') });
    return true;
  },

  // Saving documents, through the per-document queue.
  updateDocumentContent: (id: string, content: string, pastedWords = 0) => queueSave(id, content, pastedWords),

  // The editor: counting, the clipboard and the picture store.
  countWords: (text: string) => callCommand<{ words: number; chars: number }>('count_words', { text }),
  pasteClipboardText: () => callCommand<string>('paste_clipboard_text'),
  pasteClipboardImage: () => callCommand<string | null>('paste_clipboard_image'),
  uploadImage: (sourcePath: string) => callCommand<string>('upload_image', { sourcePath }),
  uploadImageBytes: (bytes: number[], extension: string, originalFilename?: string) =>
    callCommand<string>('upload_image_bytes', originalFilename === undefined ? { bytes, extension } : { bytes, extension, originalFilename }),
  getImageNames: () => orElse(callCommand<Record<string, string>>('get_image_names'), {} as Record<string, string>),
  setImageName: (filename: string, name: string) => callCommand<null>('set_image_name', { filename, name }),
  listImages: () => callCommand<string[]>('list_images'),
  cleanupOrphanedImages: () => callCommand<unknown>('cleanup_orphaned_images'),
  openProjectImage: (name: string, reveal = false) => callCommand<null>('open_project_image', { name, reveal }),
  getImagesDirPath: () => callCommand<string>('get_images_dir_path'),

  // Documents and counts.
  countDocuments: (contents: string[]) => callCommand<number[]>('count_documents', { contents }),
  projectImagesExist: (filenames: string[]) => callCommand<boolean[]>('project_images_exist', { filenames }),

  // Snapshots.
  createSnapshot: (documentId: string, content: string, message: string) =>
    callCommand<Snapshot>('create_snapshot', { documentId, content, message }),
  getSnapshots: (documentId: string) => callCommand<Snapshot[]>('get_snapshots', { documentId }),
  renameSnapshot: (snapshotId: string, message: string) => callCommand<null>('rename_snapshot', { snapshotId, message }),
  deleteSnapshot: (snapshotId: string) => callCommand<null>('delete_snapshot', { snapshotId }),
  restoreSnapshot: (snapshotId: string) => callCommand<string>('restore_snapshot', { snapshotId }),
  restoreSnapshotSafely: (snapshotId: string, safetyMessage: string) =>
    callCommand<SnapshotRestore>('restore_snapshot_safely', { snapshotId, safetyMessage }),

  // Note templates.
  getTemplates: () => callCommand<NoteTemplate[]>('get_templates'),
  createTemplate: (name: string, category: string, content: string) =>
    callCommand<NoteTemplate>('create_template', { name, category, content }),
  createTemplateFromNote: (noteId: string, name: string, category: string) =>
    callCommand<NoteTemplate>('create_template_from_note', { noteId, name, category }),
  deleteTemplate: (id: string) => callCommand<null>('delete_template', { id }),

  // Comments.
  getDocumentComments: (docId: string) => callCommand<Comment[]>('get_document_comments', { docId }),
  getAllComments: () => callCommand<Comment[]>('get_all_comments'),
  createComment: (docId: string, anchorId: string, content: string) =>
    callCommand<Comment>('create_comment', { docId, anchorId, content }),
  updateComment: (id: string, content: string) => callCommand<null>('update_comment', { id, content }),
  resolveComment: (id: string) => callCommand<null>('resolve_comment', { id }),
  deleteComment: (id: string) => callCommand<null>('delete_comment', { id }),

  // Labels and statuses; the list reads answer an empty list when they fail.
  getLabels: () => orElse(callCommand<ColourTag[]>('get_labels'), []),
  createLabel: (name: string, color: string) => callCommand<ColourTag>('create_label', { name, color }),
  renameLabel: (id: string, name: string) => callCommand<null>('rename_label', { id, name }),
  updateLabelColor: (id: string, color: string) => callCommand<null>('update_label_color', { id, color }),
  deleteLabel: (id: string) => callCommand<null>('delete_label', { id }),
  getStatuses: () => orElse(callCommand<ColourTag[]>('get_statuses'), []),
  createStatus: (name: string, color: string) => callCommand<ColourTag>('create_status', { name, color }),
  renameStatus: (id: string, name: string) => callCommand<null>('rename_status', { id, name }),
  updateStatusColor: (id: string, color: string) => callCommand<null>('update_status_color', { id, color }),
  deleteStatus: (id: string) => callCommand<null>('delete_status', { id }),

  // Custom fields; the list reads answer an empty list when they fail.
  getCustomFieldDefs: () => orElse(callCommand<CustomFieldDef[]>('get_custom_field_defs'), []),
  createCustomFieldDef: (name: string, fieldType: string, options: string) =>
    callCommand<CustomFieldDef>('create_custom_field_def', { name, fieldType, options }),
  renameCustomFieldDef: (id: string, name: string) => callCommand<null>('rename_custom_field_def', { id, name }),
  updateCustomFieldDefType: (id: string, fieldType: string, options: string) =>
    callCommand<null>('update_custom_field_def_type', { id, fieldType, options }),
  moveCustomFieldDef: (id: string, position: number) => callCommand<null>('move_custom_field_def', { id, position }),
  deleteCustomFieldDef: (id: string) => callCommand<null>('delete_custom_field_def', { id }),
  setDocumentCustomFieldValue: (documentId: string, fieldDefId: string, value: string) =>
    callCommand<null>('set_document_custom_field_value', { documentId, fieldDefId, value }),
  getDocumentCustomFieldValues: () =>
    orElse(callCommand<DocumentCustomFieldValue[]>('get_document_custom_field_values'), []),
};

export type Api = typeof api;
