// A save that fails because the book's disk is full, met as the author meets it: the book lies on
// a small file system that fills while the author types. The notice names the chapter and the
// cause; once there is room again the text is stored; filled again, Ctrl+Q asks before it quits,
// and only "Quit Anyway" ends without the text. Needs root for the mount; skipped with the reason
// where mounts are not allowed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, rmSync, unlinkSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { addDocuments, createBook, startApp, storedContent, waitFor } from './harness.mjs';

const BEFORE = 'The letter lay on the table.';
const KEPT = ' She folded it twice.';
const LOST = ' Then she burnt it.';
const NOTICE = "Tavlen can't save “The Letter”: the disk is full. Your text is kept in this window until it can be saved.";

// A fresh 8 MB tmpfs, or the reason there is none.
function smallDisk() {
  const folder = mkdtempSync(join(tmpdir(), 'tavlen-small-disk-'));
  const mounted = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=8m', 'tmpfs', folder], { encoding: 'utf8' });
  if (mounted.status !== 0) {
    rmSync(folder, { recursive: true, force: true });
    return { reason: `a tmpfs cannot be mounted here (${(mounted.stderr || mounted.error?.message || '').trim()})` };
  }
  after(() => {
    spawnSync('umount', ['-l', folder]);
    rmSync(folder, { recursive: true, force: true });
  });
  return { folder };
}

// Fills the disk of `folder` to its last byte with one file; answers its path.
function fill(folder) {
  const path = join(folder, 'filler');
  const fd = openSync(path, 'a');
  try {
    for (const size of [1 << 20, 4096, 512, 1]) {
      const chunk = Buffer.alloc(size, 120);
      for (;;) {
        try {
          writeSync(fd, chunk);
        } catch (error) {
          if (error.code === 'ENOSPC') break;
          throw error;
        }
      }
    }
  } finally {
    closeSync(fd);
  }
  return path;
}

// A book on `folder` holding the one chapter, open in the window with the caret at its end.
async function openAtEndOfChapter(folder, name) {
  const book = createBook(folder, name);
  const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
  const app = await startApp({ args: [book.dbPath] });
  try {
    await app.session.click(await app.row(chapter));
    await waitFor('the chapter in the editor', async () => (await app.editorText()) === BEFORE);
    await app.session.click(await app.editor());
    await app.pressKeysInWindow('ctrl+End');
  } catch (error) {
    await app.close();
    throw error;
  }
  return { book, chapter, app };
}

describe('a save that fails on a full disk', () => {
  const disk = smallDisk();

  it('is shown with its cause, stored once there is room, and asked about before Ctrl+Q quits', { skip: disk.reason }, async () => {
    const { book, chapter, app } = await openAtEndOfChapter(disk.folder, 'Full Disk');
    const s = app.session;
    try {

      // Full while the author types: the notice, with the chapter and the cause.
      let filler = fill(disk.folder);
      await app.typeThen(KEPT, 'End');
      await waitFor('the notice of the failing save', async () => (await app.text('.save-failure-notice p')) === NOTICE);
      assert.equal(await app.text('.save-status'), 'Not saved');

      // Room made: a retry stores the text and the notice goes.
      unlinkSync(filler);
      await waitFor('the text stored', async () => (await app.content(chapter))?.includes(BEFORE + KEPT), 60000);
      await waitFor('the notice to go', async () => (await app.text('.save-failure-notice')) === null);

      // Full again: Ctrl+Q asks. Waiting keeps the window, trying again while full asks again.
      filler = fill(disk.folder);
      await app.typeThen(LOST, 'End');
      await waitFor('the notice of the failing save', async () => (await app.text('.save-failure-notice p')) === NOTICE);
      await app.pressKeysInWindow('ctrl+q');
      await app.clickText('.leave-while-failing button', 'Wait');
      await waitFor('the question to go', async () => (await app.text('.leave-while-failing')) === null);
      assert.equal(app.exitStatus(), null, 'Wait keeps the window');
      assert.equal(await app.text('.save-failure-notice p'), NOTICE);

      await app.pressKeysInWindow('ctrl+q');
      await app.clickText('.leave-while-failing button', 'Try Again');
      await waitFor('the question again after a failed retry', async () =>
        s.execute("const b = [...document.querySelectorAll('.leave-while-failing button')]; return b.length === 3 && b.every((e) => !e.disabled);"),
      );
      assert.equal(app.exitStatus(), null, 'a failed retry keeps the window');

      // Quit Anyway is the one road out without the text.
      await app.clickText('.leave-while-failing button', 'Quit Anyway');
      await waitFor('the application to exit', () => app.exitStatus() !== null);
      assert.equal(app.exitStatus(), 0);
      unlinkSync(filler);
      const stored = storedContent(book, chapter);
      assert.ok(stored.includes(BEFORE + KEPT) && !stored.includes(LOST), stored);
    } finally {
      await app.close();
    }
  });

  it('is stored when room is made while Ctrl+Q asks, and then quits', { skip: disk.reason }, async () => {
    const { book, chapter, app } = await openAtEndOfChapter(disk.folder, 'Full Then Room');
    try {
      const filler = fill(disk.folder);
      await app.typeThen(KEPT, 'ctrl+q');
      await app.byText('.leave-while-failing button', 'Try Again');
      assert.match(await app.text('.leave-while-failing'), /the disk is full/);
      unlinkSync(filler);
      await app.clickText('.leave-while-failing button', 'Try Again');
      await waitFor('the application to exit', () => app.exitStatus() !== null);
      assert.equal(app.exitStatus(), 0);
      assert.ok(storedContent(book, chapter).includes(BEFORE + KEPT));
    } finally {
      await app.close();
    }
  });
});
