// The back-end commands of the manuscript imports and the system dialogs that lead to them. Only
// the base is imported, so that the binder's menus and the import screens can both call these.
import { openFileDialog, openFolderDialog, saveFileDialog } from '../app/bridge';
import type { Document } from '../app/appState';
import { callCommand } from '../app/commands';

const SAVED_PAGE_FILTERS = [{ name: 'Saved Web Page', extensions: ['pdf', 'html', 'htm', 'webarchive'] }];

const TEMPLATE_FILTERS = [{ name: 'Tavlen Project Template', extensions: ['tavlentemplate'] }];

const MANUSCRIPT_FILTERS = [
  { name: 'Manuscript Files (DOCX, EPUB, .scriv ZIP)', extensions: ['docx', 'zip', 'epub'] },
  { name: 'All Files', extensions: ['*'] },
];

// Each import answers the id of the folder it made; a dialog call answers null when cancelled.
export const importCommands = {
  importManuscriptFile: (path: string) => callCommand<string>('import_manuscript', { path }),
  pickManuscriptFile: () => openFileDialog({ chooser: 'manuscript', filters: MANUSCRIPT_FILTERS }),
  async importManuscriptDialog(): Promise<string | null> {
    const path = await importCommands.pickManuscriptFile();
    return path ? importCommands.importManuscriptFile(path) : null;
  },
  importMarkdownManuscriptDialog: () => importFolder('import_markdown_manuscript'),
  importMarkdownFolderDialog: () => importFolder('import_markdown_folder'),
  // Where the user keeps documents: the folder a new book is first offered.
  getDocumentsDir: () => callCommand<string>('get_documents_dir'),
  // A snapshot of the page at `url` into the folder `parentId`, and a snapshot fetched again from
  // its address; both answer the research document.
  fetchWebSnapshot: (url: string, parentId: string) => callCommand<Document>('fetch_web_snapshot', { url, parentId }),
  reloadWebSnapshot: (id: string) => callCommand<Document>('reload_web_snapshot', { id }),
  // A page saved from a browser (PDF, HTML or web archive) into the folder `parentId`; the new
  // research document, or null when the dialog is cancelled.
  async importSavedWebpage(parentId: string): Promise<Document | null> {
    const sourcePath = await openFileDialog({ chooser: 'research-file', filters: SAVED_PAGE_FILTERS });
    return sourcePath ? callCommand<Document>('import_saved_webpage', { sourcePath, parentId }) : null;
  },
};

// The address a typed text asks for: trimmed; kept as it is when it starts with "http://" or
// "https://" in any letter case, else with "https://" in front; null when nothing is left.
export function webAddress(typed: string): string | null {
  const text = typed.trim();
  if (!text) return null;
  return /^https?:\/\//i.test(text) ? text : `https://${text}`;
}

// The file name the save dialog proposes for a template called `name`.
export function templateFileName(name: string): string {
  return `${name || 'template'}.tavlentemplate`;
}

export interface TemplateDetails {
  templateName: string;
  description: string;
  creatorName: string;
}

// The open project written as a template where the author chooses; false when the save dialog was
// cancelled (the back end is then not called).
export async function exportProjectAsTemplate(details: TemplateDetails): Promise<boolean> {
  const destPath = await saveFileDialog({ chooser: 'template', defaultName: templateFileName(details.templateName), filters: TEMPLATE_FILTERS });
  if (!destPath) return false;
  await callCommand('export_project_as_template', { destPath, ...details });
  return true;
}

async function importFolder(cmd: string): Promise<string | null> {
  const path = await openFolderDialog({ chooser: 'markdown-folder' });
  return path ? callCommand<string>(cmd, { path }) : null;
}

// A failure as the sentence to show: its message, or `fallback` when it carries none.
export function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error) return error.message || fallback;
  return typeof error === 'string' && error ? error : fallback;
}
