// File ▸ Back Up Now of a book whose research folder holds a link out of it: the backup leaves the
// link out, as it should, and the window says so by name instead of "Backup complete.".
import assert from 'node:assert/strict';
import { mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, makeSandbox, startApp, waitFor } from './harness.mjs';

describe('backing up a book with a link in its folder', () => {
  const folder = booksFolder();

  it('names what the backup left out', async () => {
    const book = createBook(folder, 'Shelf');
    const outside = join(folder, 'elsewhere');
    mkdirSync(outside, { recursive: true });
    writeFileSync(join(outside, 'atlas.txt'), 'not the book');
    symlinkSync(outside, join(book.projectFolder, 'research', 'elsewhere'));
    const sandbox = makeSandbox();
    mkdirSync(join(sandbox.home, 'Documents'), { recursive: true }); // where backups go by default
    const app = await startApp({ sandbox, args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      // Back Up Now is the seventh entry of the File menu.
      await app.chooseFromMenuBar('File', 'Down', 'Down', 'Down', 'Down', 'Down', 'Down', 'Return');
      const toast = await waitFor('the backup message', async () => {
        const text = (await app.text('.toast')) ?? '';
        return text.startsWith('Backup complete') && text;
      }, 60000);
      await app.screenshot('backup-left-out');
      assert.equal(
        toast,
        `Backup complete, but it left out "research/elsewhere" (it is a link, which is not followed out of the ` +
          "book's folder). Keep what belongs to the book as ordinary files in its folder.",
      );
    } finally {
      await app.close();
    }
  });
});
