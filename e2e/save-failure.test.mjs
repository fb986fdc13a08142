// A save that fails because the book's disk is full, met as the author meets it: the book lies on
// a small file system that fills while the author types. The notice names the chapter and the
// cause; once there is room again the text is stored; filled again, Ctrl+Q asks before it quits,
// and only "Quit Anyway" ends without the text. Every road that puts another book in the window's
// place asks too, and Save As onto a disk with room takes the text along; a synopsis, notes and a
// codex entry typed while the disk is full are told and stored once there is room. A disk that
// fails outright (every read and write an input/output error) is told as the disk's, with no
// repair offered. Needs root for the mounts; skipped with the reason where mounts are not allowed.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdirSync, mkdtempSync, openSync, rmSync, unlinkSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { openCodex } from './codex-steps.mjs';
import { addDocuments, booksFolder, createBook, elementArg, fillNewProjectDialog, runTool, sleep, startApp, storedContent, waitFor } from './harness.mjs';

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

// A 96 MB ext4 file system in a file, loop-mounted, or the reason there is none; `shutDown()` cuts
// it off as a pulled cable would: from then on every read and write of it is an input/output error.
function loopDisk() {
  const place = mkdtempSync(join(tmpdir(), 'tavlen-failing-disk-'));
  const image = join(place, 'disk.img');
  const folder = join(place, 'disk');
  mkdirSync(folder);
  const made = spawnSync('sh', ['-c', `truncate -s 96M '${image}' && mkfs.ext4 -q -F '${image}' && mount -o loop '${image}' '${folder}'`], { encoding: 'utf8' });
  if (made.status !== 0) {
    rmSync(place, { recursive: true, force: true });
    return { reason: `a loop-mounted ext4 cannot be made here (${(made.stderr || made.error?.message || '').trim()})` };
  }
  after(() => {
    spawnSync('umount', ['-l', folder]);
    rmSync(place, { recursive: true, force: true });
  });
  // EXT4_IOC_SHUTDOWN with EXT4_GOING_FLAGS_NOLOGFLUSH, through Python, as Node has no ioctl.
  const shutDown = () => {
    const cut = spawnSync('python3', ['-c', 'import fcntl, os, struct, sys\nfd = os.open(sys.argv[1], os.O_RDONLY)\nfcntl.ioctl(fd, 0x8004587D, struct.pack("I", 2))', folder], { encoding: 'utf8' });
    assert.equal(cut.status, 0, cut.stderr);
  };
  return { folder, shutDown };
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

const choose = (app, menu, downs) => app.chooseFromMenuBar(menu, ...Array(downs).fill('Down'), 'Return');
const currentFile = async (app) => (await app.call('get_current_file')).ok;

describe('leaving a book whose save fails on a full disk', () => {
  const disk = smallDisk();
  const roomy = booksFolder();

  // Each road that puts another book in the window's place, taken from the menu bar as the author
  // takes it: `rescue` when it carries the text along (Save As, onto a disk with room).
  const ROADS = [
    {
      road: 'File ▸ Save As… onto a disk with room',
      rescue: true,
      take: (app) => choose(app, 'File', 4).then(() => app.answerFileDialog(join(roomy, 'Rescued'))),
    },
    {
      road: 'File ▸ Open…',
      take: async (app) => {
        const other = createBook(roomy, 'Other Book');
        await choose(app, 'File', 2);
        await app.answerFileDialog(other.dbPath, { open: true });
      },
    },
    {
      road: 'File ▸ New Project…',
      take: async (app) => {
        await choose(app, 'File', 0);
        await fillNewProjectDialog(app, 'Breakwater', roomy);
      },
    },
    { road: 'Help ▸ Take the Tour…', take: (app) => app.chooseFromMenuBar('Help', 'Down', 'Down', 'Return') },
  ];

  for (const { road, rescue, take } of ROADS) {
    const outcome = rescue ? 'the copy holds the text' : 'waiting keeps the book, which stores the text once there is room';
    it(`by ${road}: ${outcome}`, { skip: disk.reason }, async () => {
      const { book, chapter, app } = await openAtEndOfChapter(disk.folder, `Road ${ROADS.findIndex((r) => r.road === road)}`);
      const filler = fill(disk.folder);
      try {
        await app.typeThen(KEPT, 'End');
        await waitFor('the notice of the failing save', async () => (await app.text('.save-failure-notice p')) === NOTICE);
        await take(app);
        if (rescue) {
          const copy = join(roomy, 'Rescued', 'Rescued.tavlen');
          await waitFor('the window on the copy', async () => (await currentFile(app)) === copy);
          await waitFor('the notice to go', async () => (await app.text('.save-failure-notice')) === null);
          assert.equal(await app.text('.leave-while-failing'), null);
          assert.ok(storedContent({ dbPath: copy }, chapter).includes(BEFORE + KEPT));
          assert.ok((await app.editorText()) === null || (await app.editorText()).includes(BEFORE + KEPT));
        } else {
          await waitFor('the question', async () => /If you leave this book for another now/.test((await app.text('.leave-while-failing')) ?? ''));
          await app.clickText('.leave-while-failing button', 'Wait');
          await waitFor('the question to go', async () => (await app.text('.leave-while-failing')) === null);
          assert.equal(await currentFile(app), book.dbPath);
          unlinkSync(filler);
          await waitFor('the text stored in the first book', async () => (await app.content(chapter))?.includes(BEFORE + KEPT), 60000);
        }
      } finally {
        rmSync(filler, { force: true });
        await app.close();
      }
    });
  }
});

describe('a synopsis, notes and a codex entry typed while the disk is full', () => {
  const disk = smallDisk();

  it('are told as not saved, and stored once there is room', { skip: disk.reason }, async () => {
    const book = createBook(disk.folder, 'Inspector');
    const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
    const [, made] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Anna' } },
    ]);
    const entry = made.ok.id;
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const filler = fill(disk.folder);
    const notice = (what) => `Tavlen can't save ${what}: the disk is full. Your text is kept in this window until it can be saved.`;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the inspector', async () => (await app.text('.inspector-name')) === 'The Letter');
      for (const [field, text] of [['Synopsis', 'A letter, folded.'], ['Notes', 'Ask who sent it.']]) {
        const css = `.sc-field[aria-label=${field}]`;
        if (!(await s.execute('return !!document.querySelector(arguments[0])', [css]))) await s.click(await app.button(field));
        await app.clickInWindow({ css });
        await app.typeInWindow(text);
        await waitFor(`the ${field.toLowerCase()} shown`, async () => (await app.text(css)) === text);
      }
      await waitFor('the notice of the synopsis and notes', async () => (await app.text('.save-failure-notice p')) === notice('the synopsis and notes of “The Letter”'));
      assert.equal(await app.text('.save-status'), 'Not saved');

      await openCodex(app);
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${entry}"]`));
      await app.clickInWindow(await app.query('.codex-entry-page [aria-label=Description]'));
      await app.typeInWindow('She keeps the letters.');
      await waitFor('the notice of the codex entry', async () => (await app.text('.save-failure-notice p')) === notice('the codex entry “Anna”'));
      // Not taken back: the entry shows what was typed while its save fails.
      await sleep(3000);
      assert.equal(await s.execute('return document.querySelector(arguments[0])?.value', ['.codex-entry-page [aria-label=Description]']), 'She keeps the letters.');

      unlinkSync(filler);
      await waitFor('the notice to go', async () => (await app.text('.save-failure-notice')) === null, 90000);
      assert.equal(await app.quit(), 0);
      const [, docs, entries] = runTool([
        { cmd: 'open_project', args: { path: book.dbPath } },
        { cmd: 'get_all_documents', args: {} },
        { cmd: 'get_codex_entries', args: {} },
      ]);
      const stored = docs.ok.find((d) => d.id === chapter);
      assert.deepEqual([stored.synopsis, stored.notes], ['A letter, folded.', 'Ask who sent it.']);
      assert.equal(JSON.parse(entries.ok.find((e) => e.id === entry).fields).notes, 'She keeps the letters.');
    } finally {
      rmSync(filler, { force: true });
      await app.close();
    }
  });
});

describe('a disk that fails outright', () => {
  const disk = loopDisk();

  it("is told as the disk's error, with no repair offered, and the question on top", { skip: disk.reason }, async () => {
    const { app } = await openAtEndOfChapter(disk.folder, 'Failing Disk');
    const s = app.session;
    try {
      disk.shutDown();
      await app.typeThen(KEPT, 'End');
      const told = "Tavlen can't save “The Letter”: the disk reports an error. Your text is kept in this window until it can be saved.";
      await waitFor('the notice of the failing disk', async () => (await app.text('.save-failure-notice p')) === told);
      // Through two retries: still the disk's error, and never the repair of a damaged book.
      const repairShown = () => s.execute("return [...document.querySelectorAll('h2')].some((h) => h.textContent === 'Project File Out of Sync')");
      for (let waited = 0; waited < 8000; waited += 500) {
        assert.equal(await repairShown(), false, 'the repair offered');
        await sleep(500);
      }
      assert.equal(await app.text('.save-failure-notice p'), told);

      // The question before quitting stands above everything: its buttons take the real mouse.
      await app.pressKeysInWindow('ctrl+q');
      const wait = await app.byText('.leave-while-failing button', 'Wait');
      assert.equal(await s.execute('const r = arguments[0].getBoundingClientRect(); return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === arguments[0];', [elementArg(wait)]), true);
      await app.clickInWindow(await app.byText('.leave-while-failing button', 'Quit Anyway'));
      await waitFor('the application to exit', () => app.exitStatus() !== null);
      assert.equal(app.exitStatus(), 0);
    } finally {
      await app.close();
    }
  });
});
