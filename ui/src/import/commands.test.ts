// @vitest-environment happy-dom
// The import calls: exact command names with {path}, the manuscript filters in order, and a
// cancelled dialog that sends nothing.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { exportProjectAsTemplate, importCommands, templateFileName, webAddress } from './commands';

const dialogs = vi.hoisted(() => ({ open: vi.fn(), folder: vi.fn(), save: vi.fn() }));
vi.mock('../app/bridge', async (original) => ({
  ...(await original<typeof import('../app/bridge')>()),
  openFileDialog: dialogs.open,
  openFolderDialog: dialogs.folder,
  saveFileDialog: dialogs.save,
}));

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell(() => 'folder-id');
  dialogs.open.mockReset();
  dialogs.folder.mockReset();
  dialogs.save.mockReset();
});
afterEach(() => shell.remove());

describe('import commands', () => {
  it.each([
    ['importManuscriptDialog', 'open', 'import_manuscript', '/b/draft.docx'],
    ['importMarkdownManuscriptDialog', 'folder', 'import_markdown_manuscript', '/b/vault'],
    ['importMarkdownFolderDialog', 'folder', 'import_markdown_folder', '/b/notes'],
  ] as const)('%s sends %s {path} with the chosen path', async (call, dialog, cmd, path) => {
    dialogs[dialog].mockResolvedValueOnce(path);
    expect(await importCommands[call]()).toBe('folder-id');
    expect(shell.calls).toEqual([{ cmd, args: { path } }]);
  });

  it('imports a given file and asks for manuscripts with the two filters in order', async () => {
    expect(await importCommands.importManuscriptFile('/b/x.epub')).toBe('folder-id');
    expect(shell.calls).toEqual([{ cmd: 'import_manuscript', args: { path: '/b/x.epub' } }]);
    dialogs.open.mockResolvedValueOnce('/b/y.docx');
    expect(await importCommands.pickManuscriptFile()).toBe('/b/y.docx');
    expect(dialogs.open).toHaveBeenCalledWith({
      chooser: 'manuscript',
      filters: [
        { name: 'Manuscript Files (DOCX, EPUB, .scriv ZIP)', extensions: ['docx', 'zip', 'epub'] },
        { name: 'All Files', extensions: ['*'] },
      ],
    });
  });

  it('fetches and reloads web snapshots with their exact arguments', async () => {
    await importCommands.fetchWebSnapshot('https://example.com/a', 'research');
    await importCommands.reloadWebSnapshot('doc-1');
    expect(shell.calls).toEqual([
      { cmd: 'fetch_web_snapshot', args: { url: 'https://example.com/a', parentId: 'research' } },
      { cmd: 'reload_web_snapshot', args: { id: 'doc-1' } },
    ]);
  });

  it('imports a saved page into the folder, asking for the saved-page types only', async () => {
    dialogs.open.mockResolvedValueOnce('/b/page.webarchive');
    expect(await importCommands.importSavedWebpage('research')).toBe('folder-id');
    expect(dialogs.open).toHaveBeenCalledWith({
      chooser: 'research-file',
      filters: [{ name: 'Saved Web Page', extensions: ['pdf', 'html', 'htm', 'webarchive'] }],
    });
    expect(shell.calls).toEqual([
      { cmd: 'import_saved_webpage', args: { sourcePath: '/b/page.webarchive', parentId: 'research' } },
    ]);
    dialogs.open.mockResolvedValueOnce(null);
    expect(await importCommands.importSavedWebpage('research')).toBeNull();
    expect(shell.calls).toHaveLength(1);
  });

  it.each(['importManuscriptDialog', 'importMarkdownManuscriptDialog', 'importMarkdownFolderDialog'] as const)(
    '%s answers null and sends nothing when cancelled',
    async (call) => {
      dialogs.open.mockResolvedValueOnce(null);
      dialogs.folder.mockResolvedValueOnce(null);
      expect(await importCommands[call]()).toBeNull();
      expect(shell.calls).toEqual([]);
    },
  );
});

describe('web page addresses and template files', () => {
  it.each([
    ['example.com/a', 'https://example.com/a'],
    ['  example.com/a  ', 'https://example.com/a'],
    ['HTTPS://x', 'HTTPS://x'],
    ['Http://127.0.0.1:8000/p', 'Http://127.0.0.1:8000/p'],
    ['httpbin.org', 'https://httpbin.org'],
    ['   ', null],
  ])('the typed text %j asks for %j', (typed, address) => {
    expect(webAddress(typed)).toBe(address);
  });

  it.each([
    ['Cozy Starter', 'Cozy Starter.tavlentemplate'],
    ['', 'template.tavlentemplate'],
  ])('proposes a file name for the template %j', (name, file) => {
    expect(templateFileName(name)).toBe(file);
  });

  it('exports to the chosen path and sends nothing when the save dialog is cancelled', async () => {
    const details = { templateName: 'Cozy Starter', description: 'd', creatorName: 'c' };
    dialogs.save.mockResolvedValueOnce(null);
    expect(await exportProjectAsTemplate(details)).toBe(false);
    expect(shell.calls).toEqual([]);
    dialogs.save.mockResolvedValueOnce('/b/cozy.tavlentemplate');
    expect(await exportProjectAsTemplate(details)).toBe(true);
    expect(dialogs.save).toHaveBeenCalledWith({
      chooser: 'template',
      defaultName: 'Cozy Starter.tavlentemplate',
      filters: [{ name: 'Tavlen Project Template', extensions: ['tavlentemplate'] }],
    });
    expect(shell.calls).toEqual([{ cmd: 'export_project_as_template', args: { destPath: '/b/cozy.tavlentemplate', ...details } }]);
  });
});
