// The back-end commands of the manuscript imports and the system dialogs that lead to them. Only
// the base is imported, so that the binder's menus and the import screens can both call these.
import { openFileDialog, openFolderDialog } from '../app/bridge';
import { callCommand } from '../app/commands';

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
};

async function importFolder(cmd: string): Promise<string | null> {
  const path = await openFolderDialog({ chooser: 'markdown-folder' });
  return path ? callCommand<string>(cmd, { path }) : null;
}
