// A new author's first export on a desktop that cannot open a folder: "Show in Folder" says where
// the file is instead of failing without a word.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, startApp, waitFor } from './harness.mjs';

describe('a first export', () => {
  const folder = booksFolder();

  it('tells where the file is when the desktop cannot show its folder', async () => {
    const book = createBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      await app.pressKeysInWindow('ctrl+e');
      await app.choose('.export-dialog select[aria-label="Format"]', 'EPUB');
      await app.clickOn('.export-dialog button.primary');
      const output = join(folder, 'Harbour.epub');
      await app.answerFileDialog(output);
      await waitFor('the export to finish', () => app.session.execute('return !!document.querySelector(".export-success, .export-failed")'), 60000);
      assert.ok(existsSync(output), await app.text('.export-result'));

      // This machine's desktop has no application for folders: its opener fails.
      await app.clickText('.export-dialog button', 'Show in Folder');
      const toast = await waitFor('the toast', () => app.text('.toast'));
      assert.equal(toast, `This desktop could not open the folder. The export is in ${folder}`);
    } finally {
      await app.close();
    }
  });
});
