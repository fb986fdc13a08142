// What the window shows follows changes made without typing in the text: the Draft's total after
// an import, a trash and a restore; codex names underlined in a chapter that was open before its
// entry existed; the chapters of a folder closed (in the editor and in a floating window) when the
// folder goes to the Trash.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, startApp, waitFor, wordManuscript } from './harness.mjs';
import { newEntry, openCodex } from './codex-steps.mjs';

describe('the window follows changes made elsewhere', () => {
  const folder = booksFolder();

  it('shows the Draft total after an import, a trash and a restore', async () => {
    const book = createBook(folder, 'Totals');
    const [chapter] = addDocuments(book, [{ name: 'Opening', docType: 'chapter', text: 'One two three.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    // The total the inspector shows, once it is the back end's.
    const totalShown = async (what) => {
      let expected;
      await waitFor(`the Draft total ${what}`, async () => {
        expected = (await app.call('get_project_stats')).ok.words;
        return (await app.text('[data-testid="draft-words"]')) === expected.toLocaleString('en-US');
      });
      return expected;
    };
    try {
      await s.click(await app.row(chapter));
      const before = await totalShown('at the start');

      // A Word manuscript through the Import Manuscript dialog.
      await app.addToDraft('Import…');
      await s.click(await app.button('Import…'));
      await app.answerFileDialog(wordManuscript(folder, 'Storm'), { open: true });
      const imported = await waitFor('the imported folder', async () => (await app.docs()).find((d) => d.name.startsWith('Imported ')));
      const afterImport = await totalShown('after the import');
      assert.ok(afterImport > before, `${afterImport} > ${before}`);
      await app.screenshot('draft-total-after-import');

      // The imported folder to the Trash and back.
      await app.openRowMenu(imported.id);
      await s.click(await app.button('Move to Trash'));
      assert.equal(await totalShown('after the trash'), before);
      await s.click(await app.row(book.trashId));
      await app.clickOn(`[data-row-id="${imported.id}"] [aria-label="Restore to original location"]`);
      assert.equal(await totalShown('after the restore'), afterImport);
    } finally {
      await app.close();
    }
  });

  it('underlines a new entry in a chapter that was open before it, and no longer once it is renamed', async () => {
    const book = createBook(folder, 'Names');
    const [chapter] = addDocuments(book, [{ name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const underlined = async () =>
      JSON.stringify(await s.execute('return [...document.querySelectorAll(".editor-mount .codex-mention")].map((m) => [m.textContent, m.dataset.codexId])'));
    // In the codex view, the open entry named `name` (stored once the back end has it); then View ▸
    // Codex again back to the editor, and the chapter opened from the binder.
    const nameEntryThenReturn = async (name) => {
      await app.runOn('.codex-name-input', 'arguments[0].select()');
      await s.sendKeys(await app.query('.codex-entry-page [aria-label="Name"]'), name);
      const entry = await waitFor(`the entry named ${name}`, async () => (await app.call('get_codex_entries')).ok.find((e) => e.name === name));
      await app.chooseFromMenuBar('View', 'Down', 'Down', 'Return');
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'Mara waited by the water.');
      return entry;
    };
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'Mara waited by the water.');
      assert.equal(await underlined(), '[]');

      await openCodex(app);
      await newEntry(app, 'Characters', 'Blank');
      const mara = await nameEntryThenReturn('Mara');
      await waitFor('the name underlined', async () => (await underlined()) === JSON.stringify([['Mara', mara.id]]));
      await app.screenshot('codex-name-in-chapter-open-before');

      await openCodex(app);
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${mara.id}"]`));
      await nameEntryThenReturn('Marek');
      await waitFor('the underline gone', async () => (await underlined()) === '[]');
    } finally {
      await app.close();
    }
  });

  it('closes the chapters of a folder moved to the Trash', async () => {
    const book = createBook(folder, 'Folders');
    const [part] = addDocuments(book, [{ name: 'Part One', docType: 'folder', text: '' }]);
    const [storm, calm] = addDocuments(book, [
      { name: 'Storm', docType: 'chapter', parentId: part, text: 'The wind rose.' },
      { name: 'Calm', docType: 'chapter', parentId: part, text: 'The sea lay flat.' },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const main = await app.openFloating(calm, 'The sea lay flat.');
      await s.switchToWindow(main);
      await s.click(await app.row(storm));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'The wind rose.');

      await app.openRowMenu(part);
      await s.click(await app.button('Move to Trash'));
      await waitFor('the folder in the Trash', async () => (await app.doc(part))?.parent_id === book.trashId);
      await waitFor('the editor closed', async () => (await app.editorText()) === null);
      await waitFor('the floating window closed', async () => (await s.windowHandles()).length === 1);
      await app.screenshot('trashed-folder-closed');
    } finally {
      await app.close();
    }
  });
});
