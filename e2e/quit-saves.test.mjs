// What is typed just before a window goes is kept: a sentence typed on the real keyboard without a
// pause, then at once Ctrl+Q or the window's close button, in the workspace's editor, in a
// floating window and in the notes of the timeline's open event; the stored text is read afterwards
// through tavlen-cmd. So is what is typed just before the author moves on with a click of the
// real mouse (another chapter, another codex entry, the chapter beside the codex panel): the keys
// reach the field they were typed into, and the click comes after them. So, too, are some hundreds
// of words typed fast into a window held far behind by busy loops on its processor: every word is
// stored, however long the window takes to bring them in.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, runTool, startApp, storedContent, waitFor } from './harness.mjs';
import { openCodex } from './codex-steps.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const BEFORE = 'The letter lay on the table.';
const TYPED = ' She folded it twice.';

const CASES = [
  { name: 'Ctrl+Q in the editor', book: 'Quit', floating: false, then: 'ctrl+q' },
  { name: 'Ctrl+Q in a floating window', book: 'Quit Floating', floating: true, then: 'ctrl+q' },
  { name: "the main window's close button", book: 'Close', floating: false, then: 'close' },
  { name: "a floating window's close button", book: 'Close Floating', floating: true, then: 'close' },
  { name: "the main window's close button while a floating window edits", book: 'Close Beside', floating: true, then: 'close-main' },
  { name: "Ctrl+Q in the timeline's event form", book: 'Quit Event', inEvent: true, then: 'ctrl+q' },
];

// The book's one timeline event as stored.
function storedEvent(book) {
  const [opened, events] = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'get_timeline_events', args: {} }]);
  assert.ok(opened?.ok && events?.ok?.length === 1, JSON.stringify([opened, events]));
  return events.ok[0];
}

describe('text typed just before a window closes', () => {
  const folder = booksFolder();

  for (const { name, book: title, floating = false, inEvent = false, then } of CASES) {
    it(`is kept on ${name}`, async () => {
      const book = createBook(folder, title);
      const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
      if (inEvent) runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, event('The letter', 0, { description: BEFORE })]);
      const app = await startApp({ args: [book.dbPath] });
      const s = app.session;
      let main = null;
      try {
        if (inEvent) {
          await app.row(chapter);
          await openTimeline(app);
          await s.click(await app.query('.timeline-board [data-event-id]'));
          await waitFor('the event’s notes in the form', async () => (await app.text('.timeline-event-editor .sc-field')) === BEFORE);
          await s.click(await app.query('.timeline-event-editor .sc-field'));
        } else if (floating) {
          main = await app.openFloating(chapter, BEFORE);
        } else {
          await s.click(await app.row(chapter));
          await waitFor('the chapter in the editor', async () => (await app.editorText()) === BEFORE);
        }
        if (!inEvent) await s.click(await app.editor());
        await app.pressKeysInWindow('ctrl+End');
        await app.typeThen(TYPED, then);

        if (floating && then === 'close') {
          // Only the floating window goes; the workspace saves what it was sent.
          await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
          await s.switchToWindow(main);
          await waitFor('the sentence stored', async () => (await app.content(chapter))?.includes(BEFORE + TYPED));
        } else {
          await waitFor('the application to exit', () => app.exitStatus() !== null);
          assert.equal(app.exitStatus(), 0);
          if (inEvent) assert.equal(storedEvent(book).description, BEFORE + TYPED);
          else {
            const stored = storedContent(book, chapter);
            assert.ok(stored.includes(BEFORE + TYPED), stored);
          }
        }
      } finally {
        await app.close();
      }
    });
  }
});

describe('a name typed into the binder and not confirmed', () => {
  const folder = booksFolder();

  it('is kept on Ctrl+Q', async () => {
    const book = createBook(folder, 'Rename');
    const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      // The menu from the real keyboard: keys the window counts, as an author's are.
      await app.session.click(await app.row(chapter));
      await app.pressKeysInWindow('shift+F10');
      await app.clickText('[role=menuitem]', 'Rename');
      await app.query('.binder-rename');
      await app.typeThen('The Folded Letter', 'ctrl+q');
      await waitFor('the application to exit', () => app.exitStatus() !== null);
      assert.equal(app.exitStatus(), 0);
      const [, docs] = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'get_all_documents' }]);
      assert.equal(docs.ok.find((d) => d.id === chapter).name, 'The Folded Letter');
    } finally {
      await app.close();
    }
  });
});

// Fast typing, then at once a click elsewhere, twenty times over.
const TRIES = 20;

// The book's codex entries as stored, by name.
function storedEntries(book) {
  const [opened, entries] = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'get_codex_entries', args: {} }]);
  assert.ok(opened?.ok && entries?.ok, JSON.stringify([opened, entries]));
  return Object.fromEntries(entries.ok.map((e) => [e.name, JSON.parse(e.fields || '{}')]));
}

// A book with two chapters and the codex entries "Mara" and "Ivo", named in the first chapter.
function twoOfEach(folder, title) {
  const book = createBook(folder, title);
  const chapters = addDocuments(book, [
    { name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' },
    { name: 'The Storm', docType: 'chapter', text: 'Ivo came at night.' },
  ]);
  const answers = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Mara' } },
    { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ivo' } },
  ]);
  const entries = answers.slice(1).map((a) => a.ok?.id);
  assert.ok(entries.every(Boolean), JSON.stringify(answers));
  return { book, chapters, entries };
}

// The plain text of a stored document body.
const plain = (body) => JSON.stringify(JSON.parse(body)).match(/"text":"[^"]*"/g).map((t) => t.slice(8, -1)).join('');

describe('text typed just before the author moves on', () => {
  const folder = booksFolder();

  it('is kept in the synopsis and notes when another chapter is clicked at once', async () => {
    const { book, chapters } = twoOfEach(folder, 'Move On');
    const names = ['The Quay', 'The Storm'];
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const typed = { Synopsis: ['', ''], Notes: ['', ''] };
    try {
      await s.click(await app.row(chapters[0]));
      for (let i = 0; i < TRIES; i++) {
        const [here, next] = i % 2 ? [1, 0] : [0, 1];
        const field = i % 4 < 2 ? 'Synopsis' : 'Notes';
        const css = `.sc-field[aria-label=${field}]`;
        // The inspector shows the chapter clicked last once the page has had the real click, which the
        // window holds until the keys typed before it are in. The tab is changed after that: a click
        // through the driver reaches the page at once, and would close the field before its last keys.
        await waitFor(`chapter ${here + 1} in the inspector`, async () => (await app.text('.inspector-name')) === names[here]);
        if (!(await s.execute('return !!document.querySelector(arguments[0])', [css]))) await s.click(await app.button(field));
        // While both chapters' fields hold the same text, the other chapter's may still show (and go
        // as the field is clicked).
        const shown = async () => (await app.text('.inspector-name')) === names[here] && (await app.text(css)) === typed[field][here];
        await waitFor(`the ${field.toLowerCase()} of chapter ${here + 1}`, shown).catch(async (e) => {
          throw new Error(`${e.message}: at try ${i} it holds ${JSON.stringify(await app.text(css))}; typed ${JSON.stringify(typed[field])}`);
        });
        await app.clickInWindow({ css });
        await app.pressKeysInWindow('ctrl+End');
        const text = ` S${i}QZX7.`;
        await app.typeThen(text, { click: await app.row(chapters[next]) });
        typed[field][here] += text;
      }
      assert.equal(await app.quit(), 0);
      const stored = Object.fromEntries(runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'get_all_documents' }])[1].ok.map((d) => [d.id, d]));
      chapters.forEach((id, n) => assert.deepEqual([stored[id].synopsis, stored[id].notes], [typed.Synopsis[n], typed.Notes[n]]));
    } finally {
      await app.close();
    }
  });

  it("is kept in an entry's description when another entry is clicked at once", async () => {
    const { book, chapters, entries } = twoOfEach(folder, 'Move On Codex');
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const typed = ['', ''];
    try {
      await app.row(chapters[0]);
      await openCodex(app);
      await s.click(await app.query(`.codex-sidebar [data-entry-id="${entries[0]}"]`));
      const description = '.codex-entry-page [aria-label=Description]';
      for (let i = 0; i < TRIES; i++) {
        const [here, next] = i % 2 ? [1, 0] : [0, 1];
        await app.query(`[data-entry-page="${entries[here]}"]`);
        await waitFor(`the description of entry ${here + 1}`, async () => (await s.execute('return document.querySelector(arguments[0])?.value', [description])) === typed[here]);
        await app.clickInWindow(await app.query(description));
        await app.pressKeysInWindow('ctrl+End');
        const text = ` D${i}PQRST.`;
        await app.typeThen(text, { click: await app.query(`.codex-sidebar [data-entry-id="${entries[next]}"]`) });
        typed[here] += text;
      }
      assert.equal(await app.quit(), 0);
      const stored = storedEntries(book);
      assert.deepEqual([stored.Mara.notes ?? '', stored.Ivo.notes ?? ''], typed);
    } finally {
      await app.close();
    }
  });

  it('goes to the chapter when it is clicked right after typing in the codex panel beside it', async () => {
    const { book, chapters, entries } = twoOfEach(folder, 'Beside');
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    let side = '';
    let body = 'Mara waited by the water.';
    try {
      await s.click(await app.row(chapters[0]));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === body);
      await s.click(await app.button('Switch to Codex'));
      await s.click(await app.query(`.codex-panel-row[data-entry-id="${entries[0]}"]`));
      const description = '.codex-profile [aria-label=Description]';
      for (let i = 0; i < TRIES; i++) {
        await app.clickInWindow(await app.query(description));
        await app.pressKeysInWindow('ctrl+End');
        const [there, here] = [` Side${i}.`, ` Body${i}.`];
        await app.typeThen(there, { click: await app.editor(), type: here });
        side += there;
        body += here;
        await waitFor('both texts on screen', async () =>
          (await app.editorText()) === body && (await s.execute('return document.querySelector(arguments[0]).value', [description])) === side,
        );
      }
      assert.equal(await app.quit(), 0);
      assert.equal(plain(storedContent(book, chapters[0])), body);
      assert.equal(storedEntries(book).Mara.notes, side);
    } finally {
      await app.close();
    }
  });
});

// The process and every process under it (the web view's own).
function processTree(pid) {
  const children = spawnSync('pgrep', ['-P', String(pid)], { encoding: 'utf8' }).stdout.split('\n').filter(Boolean).map(Number);
  return [pid, ...children.flatMap(processTree)];
}

// Holds the application far behind: all its processes pinned to one processor of those this test
// may use, with two busy loops beside them. Answers the function that lets it go.
function holdBehind(app) {
  const allowed = readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\d+)/m)[1];
  for (const pid of processTree(app.pid())) spawnSync('taskset', ['-a', '-p', '-c', allowed, String(pid)], { stdio: 'ignore' });
  const loops = [1, 2].map(() => spawn('taskset', ['-c', allowed, 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
  return () => loops.forEach((loop) => loop.kill('SIGKILL'));
}

// 200 words, each once.
const WORDS = Array.from({ length: 200 }, (_, i) => `harbour${i}`);

describe('words typed fast into a window held far behind', () => {
  const folder = booksFolder();

  for (const { name, then } of [
    { name: 'Ctrl+Q', then: 'ctrl+q' },
    { name: 'the close button', then: 'close' },
  ]) {
    it(`are all stored on ${name} at once`, async () => {
      const book = createBook(folder, `Far Behind ${name}`);
      const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
      const app = await startApp({ args: [book.dbPath] });
      const s = app.session;
      let letGo = () => {};
      try {
        await s.click(await app.row(chapter));
        await waitFor('the chapter in the editor', async () => (await app.editorText()) === BEFORE);
        await s.click(await app.editor());
        await app.pressKeysInWindow('ctrl+End');
        letGo = holdBehind(app);
        await app.typeThen(` ${WORDS.join(' ')}`, then);
        await waitFor('the application to exit', () => app.exitStatus() !== null, 600000);
        letGo();
        assert.equal(app.exitStatus(), 0);
        const stored = storedContent(book, chapter);
        const missing = WORDS.filter((word) => !new RegExp(`\\b${word}\\b`, 'i').test(stored));
        assert.deepEqual(missing, [], `${missing.length} of ${WORDS.length} words not stored`);
      } finally {
        letGo();
        await app.close();
      }
    });
  }
});
