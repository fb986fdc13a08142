// Quitting and window processes: Ctrl+Q ends the process with status 0 and keeps the main
// window's frame; a book made from the start screen, closed and opened again from its shelf;
// "New Window" starts a second process beside the first; a book open in one window is refused to
// another until the first closes it; on a book whose lock cannot be made, both windows show that it
// is not locked, and a save over the other window's text keeps that text as a snapshot and says so.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { addDocuments, createBook, makeSandbox, processGone, sandboxProcesses, startApp, waitFor, windowsOf } from './harness.mjs';

// What the workspace shows: the open book's title, or null with no book open.
const shownTitle = (app) =>
  app.session.execute(
    "return document.querySelector('main.workspace[data-project-open=true] .project-title')?.textContent ?? null",
  );
const toastText = (app) => app.session.execute("return document.querySelector('.toast')?.textContent ?? null");

// File ▸ Close Project: the File menu is the menu bar's second, and Close Project its last item.
const closeProjectFromMenu = (app) => app.chooseFromMenuBar('File', 'Up', 'Return');

describe('the window process', () => {
  it('quits with status 0 on Ctrl+Q, keeps the window frame and leaves no engine folder', async () => {
    // A temporary folder of its own shows what the engine hosts, started as the window opens,
    // leave behind.
    const sandbox = makeSandbox();
    const tmp = join(sandbox.root, 'tmp');
    mkdirSync(tmp);
    const engineFolders = () => readdirSync(tmp).filter((name) => name.startsWith('tavlen-engine-'));
    const app = await startApp({ sandbox, env: { TMPDIR: tmp } });
    try {
      await waitFor('both engine hosts started', () => engineFolders().length === 2);
      assert.equal(await app.quit(), 0);
      assert.deepEqual(engineFolders(), []);
      assert.ok(processGone(app.pid()));
      const state = JSON.parse(
        readFileSync(join(app.sandbox.config, 'com.tavlen.app/.window-state.json'), 'utf8'),
      );
      assert.ok(state.main.width >= 200 && state.main.height >= 200, JSON.stringify(state));
    } finally {
      await app.close();
    }
  });

  it('creates a book from the start screen, closes it, opens it again from the shelf and quits', async () => {
    const app = await startApp();
    try {
      // The new-project form behind "Your first book": a name, a folder from the system's dialog.
      await app.clickOn('button.shelf-empty');
      const name = await app.query('input[placeholder="Project name"]');
      await app.session.sendKeys(name, 'Atlas');
      await app.clickText('.start-form button', 'Browse…');
      await app.answerFileDialog(app.sandbox.books, { folder: true });
      await waitFor('the chosen folder', async () => (await app.text('.start-form-path')) === app.sandbox.books);
      await app.clickText('.start-form button', 'Create');
      await waitFor('the new book open', async () => (await shownTitle(app)) === 'Atlas');
      const book = join(app.sandbox.books, 'Atlas', 'Atlas.tavlen');
      assert.deepEqual(await app.call('get_current_file'), { ok: book });

      // Closed, it waits on the shelf of recent books; a click opens it again.
      await closeProjectFromMenu(app);
      await waitFor('the book on the shelf', async () => (await app.text('.start-shelf .shelf-title')) === 'Atlas');
      assert.equal(await shownTitle(app), null);
      await app.screenshot('start-shelf-after-close');
      await app.clickOn('.shelf-book .shelf-cover');
      await waitFor('the book open again', async () => (await shownTitle(app)) === 'Atlas');
      assert.deepEqual(await app.call('get_current_file'), { ok: book });

      // Quitting ends the process cleanly and leaves no window of it.
      assert.equal(await app.quit(), 0);
      assert.deepEqual(sandboxProcesses(app.sandbox), []);
      assert.deepEqual(await windowsOf(app.pid()), []);
    } finally {
      await app.close();
    }
  });

  it('starts a new window as a second process on Ctrl+Shift+N', async () => {
    const app = await startApp();
    let second;
    try {
      await app.pressKeysInWindow('ctrl+shift+n');
      second = await waitFor('the second process', () =>
        sandboxProcesses(app.sandbox).find((p) => p.args.includes('--new-window')),
      );
      assert.equal(second.args[0], '--new-window');
      assert.equal(second.args[1], '--window-frame');
      assert.match(second.args[2], /^-?\d+,-?\d+,\d+,\d+$/);
      await waitFor('the second window', () => windowsOf(second.pid).then((ids) => ids.length > 0));
    } finally {
      if (second) process.kill(second.pid, 'SIGTERM');
      await app.close();
    }
  });

  it('keeps both texts of a chapter written in two windows on a book that could not be locked, and says so', async () => {
    const sandbox = makeSandbox();
    const book = createBook(sandbox.books, 'Unlocked');
    const [chapter] = addDocuments(book, [{ name: 'The Quay', docType: 'chapter', text: 'Start.' }]);
    // The lock folder cannot be made: a file has its name.
    mkdirSync(sandbox.appData, { recursive: true });
    writeFileSync(join(sandbox.appData, 'open-books'), '');
    const first = await startApp({ sandbox, args: [book.dbPath] });
    let second;
    try {
      await waitFor('the book in the first window', async () => (await shownTitle(first)) === 'Unlocked');
      second = await startApp({ sandbox, instance: 'second', args: [book.dbPath] });
      await waitFor('the book in the second window', async () => (await shownTitle(second)) === 'Unlocked');
      for (const app of [first, second]) {
        const sign = await waitFor('the lasting sign of no lock', () => app.text('.workspace-header .book-unlocked'));
        assert.equal(sign, 'Not locked: keep this book open in one window only');
      }
      const stored = async () => (await second.call('get_document_content', { id: chapter })).ok;
      // Each window types a sentence into the chapter as it showed it.
      for (const [app, typed] of [[first, ' A wrote.'], [second, ' B wrote.']]) {
        await app.session.click(await app.row(chapter));
        await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'Start.');
        await app.session.click(await app.editor());
        await app.pressKeysInWindow('ctrl+End');
        await app.typeInWindow(typed);
        await waitFor('the sentence stored', async () => (await stored())?.includes(typed.trim()));
      }
      await waitFor('the second window telling of the other text', async () =>
        (await toastText(second)) ===
          '“The Quay” was also changed in another Tavlen window. Its text from there is kept in Versions as “Text from another window”.',
      );
      await second.screenshot('two-windows-unlocked');
      const snapshots = (await second.call('get_snapshots', { documentId: chapter })).ok;
      assert.deepEqual(
        snapshots.map((snap) => [snap.message, snap.content.includes('A wrote.')]),
        [['Text from another window', true]],
      );
    } finally {
      await second?.close();
      await first.close();
    }
  });

  it('keeps a book to the window that opened it until that window closes it', async () => {
    const sandbox = makeSandbox();
    const book = createBook(sandbox.books, 'Lighthouse').dbPath;
    const first = await startApp({ sandbox, args: [book] });
    let second;
    try {
      await waitFor('the book in the first window', async () => (await shownTitle(first)) === 'Lighthouse');
      // A second window process, started as "New Window" starts one, opens the same book.
      second = await startApp({
        sandbox,
        instance: 'second',
        args: ['--new-window', '--window-frame', '40,40,1000,700'],
      });
      await second.pressKeysInWindow('ctrl+o');
      await second.answerFileDialog(book, { open: true });
      await waitFor('the refusal in the second window', async () =>
        (await toastText(second)) ===
          '“Lighthouse” is already open in another Tavlen window. Switch to that window to keep writing in it.',
      );
      await second.screenshot('book-held-by-another-window');
      assert.equal(await shownTitle(second), null);
      assert.deepEqual(await second.call('get_current_file'), { ok: null });
      // The first window keeps the book and goes on writing in it.
      assert.equal(await shownTitle(first), 'Lighthouse');
      assert.deepEqual(await first.call('get_current_file'), { ok: book });
      const roots = (await first.call('get_system_folder_ids')).ok;
      assert.ok((await first.call('create_document', { parentId: roots.draftId, name: 'Keeper', docType: 'chapter', position: 0 })).ok);

      // Closed there, the book opens in the second window.
      await closeProjectFromMenu(first);
      await waitFor('the first window to close the book', async () => (await shownTitle(first)) === null);
      await second.pressKeysInWindow('ctrl+o');
      await second.answerFileDialog(book, { open: true });
      await waitFor('the book in the second window', async () => (await shownTitle(second)) === 'Lighthouse');
      const docs = (await second.call('get_all_documents')).ok;
      assert.ok(docs.some((d) => d.name === 'Keeper'));
    } finally {
      await second?.close();
      await first.close();
    }
  });
});
