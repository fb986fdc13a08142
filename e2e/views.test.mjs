// Other views of documents: a chapter opened in a floating window, edited there and saved once
// through the workspace window; the continuous view of a chapter and its scenes; formatting marks.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Keys, createBook, runTool, startApp, waitFor, windowTitles } from './harness.mjs';

const paragraph = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const docJson = (...texts) => JSON.stringify({ type: 'doc', content: texts.map(paragraph) });

// Adds documents to a book through tavlen-cmd: [{name, docType, parentId?, text}] → their ids.
function addDocuments(book, docs) {
  const answers = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...docs.map((d, i) => ({ cmd: 'create_document', args: { parentId: d.parentId ?? book.draftId, name: d.name, docType: d.docType, position: i } })),
  ]);
  assert.ok(answers[0]?.ok, JSON.stringify(answers[0]));
  const ids = answers.slice(1).map((a) => a.ok?.id);
  assert.ok(ids.every(Boolean), JSON.stringify(answers));
  const saves = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...docs.map((d, i) => ({ cmd: 'update_document_content', args: { id: ids[i], content: docJson(d.text) } })),
  ]);
  assert.ok(saves.every((a) => a.ok !== undefined), JSON.stringify(saves));
  return ids;
}

function on(app) {
  const s = app.session;
  const el = async (what, script, ...args) => Object.values(await waitFor(what, () => s.execute(script, args)))[0];
  return {
    el,
    text: (css) => s.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]),
    async content(id) {
      return (await app.call('get_document_content', { id })).ok ?? '';
    },
    async menuItem(rowId, label) {
      await s.execute('document.querySelector(`[data-row-id="${arguments[0]}"]`).focus()', [rowId]);
      await s.pressKeys(['\uE008', '\uE03A']);
      const item = await el(`the menu item ${label}`, 'return [...document.querySelectorAll("[role=menuitem]")].find((b) => b.textContent === arguments[0])', label);
      await s.click(item);
    },
  };
}

describe('floating document windows', () => {
  let folder;
  before(() => (folder = mkdtempSync(join(tmpdir(), 'tavlen-books-'))));
  after(() => rmSync(folder, { recursive: true, force: true }));

  it('edits a chapter in a floating window and saves it once through the workspace', async () => {
    const book = createBook(folder, 'Tides');
    const [chapter] = addDocuments(book, [{ name: 'Harbour Lights', docType: 'chapter', text: 'The tide turned.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const ui = on(app);
      await ui.el('the chapter row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', chapter);
      const main = await s.windowHandle();

      await ui.menuItem(chapter, 'Open in Floating Window');
      const floating = await waitFor('the floating window', async () => (await s.windowHandles()).find((h) => h !== main));
      await s.switchToWindow(floating);
      await waitFor('the document in the floating window', async () => (await ui.text('.tiptap-editor'))?.includes('The tide turned.'));
      assert.equal(await ui.text('.floating-title'), 'Harbour Lights');
      assert.equal(await ui.text('.floating-type-badge'), 'chapter');
      await waitFor('the window titled by the document', async () => (await windowTitles(app.pid())).includes('Harbour Lights'));

      // Renaming there renames the document, the window and the binder's row.
      // Leaving the field ends the rename; without a window manager the display may move the focus
      // away from a window just opened, so the title is clicked again until the field stays.
      const field = await waitFor('the title field', async () => {
        const found = await s.execute('return document.querySelector(".floating-title-field")');
        if (found) return Object.values(found)[0];
        const title = await s.execute('return document.querySelector(".floating-title")');
        if (title) await s.click(Object.values(title)[0]);
        return null;
      });
      await s.sendKeys(field, 'Harbour at Night\uE007');
      await waitFor('the new name', async () => (await app.call('get_all_documents')).ok.find((d) => d.id === chapter)?.name === 'Harbour at Night');
      await waitFor('the renamed window', async () => (await windowTitles(app.pid())).includes('Harbour at Night'));

      // Typing, then closing the window at once: the last change still reaches the workspace.
      const editor = await ui.el('the editor', 'return document.querySelector(".tiptap-editor")');
      await s.sendKeys(editor, ' Gulls cried over the pier.');
      await s.execute('window.__tavlenCloseRequested()');
      await s.switchToWindow(main);
      await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
      assert.equal(await ui.text(`[data-row-id="${chapter}"] .binder-name`), "Harbour at Night");

      const expected = 'The tide turned. Gulls cried over the pier.';
      await waitFor('the stored text', async () => (await ui.content(chapter)).includes(expected), 15000);
      assert.equal((await ui.content(chapter)).split('Gulls cried').length, 2, 'the sentence is stored once');

      // The workspace shows the edited chapter once its floating window has gone.
      const row = await ui.el('the chapter row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', chapter);
      await s.click(row);
      await waitFor('the edited text in the main window', async () => (await ui.text('.tiptap-editor'))?.includes(expected));

      // Closing the project records the writing session: one burst of five words added and none
      // removed, so no save went twice and no older text was saved over the new.
      await s.execute("window.__tavlenEvent('menu:close-project')");
      await waitFor('the project to close', () => s.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "false"'), 20000);
      const [, bursts] = runTool([
        { cmd: 'open_project', args: { path: book.dbPath } },
        { cmd: 'list_bursts', args: { date: null, limit: 50, offset: 0 } },
      ]);
      const mine = (bursts.ok ?? []).filter((b) => b.doc_id === chapter);
      assert.equal(mine.length, 1, JSON.stringify(bursts));
      assert.equal(mine[0].words_added, 5);
      assert.equal(mine[0].words_removed, 0);
    } finally {
      await app.close();
    }
  });

  it('closes the floating windows with their project, keeping what was typed there', async () => {
    const book = createBook(folder, 'Harbours');
    const [chapter] = addDocuments(book, [{ name: 'Quay', docType: 'chapter', text: 'Ropes creaked.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const ui = on(app);
      await ui.el('the chapter row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', chapter);
      const main = await s.windowHandle();
      await ui.menuItem(chapter, 'Open in Floating Window');
      const floating = await waitFor('the floating window', async () => (await s.windowHandles()).find((h) => h !== main));
      await s.switchToWindow(floating);
      await waitFor('the document', async () => (await ui.text('.tiptap-editor'))?.includes('Ropes creaked.'));
      await s.sendKeys(await ui.el('the editor', 'return document.querySelector(".tiptap-editor")'), ' Gulls.');
      await s.switchToWindow(main);
      await s.execute("window.__tavlenEvent('menu:close-project')");
      await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1, 20000);
      await waitFor('the project to close', () => s.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "false"'), 20000);
      const [, content] = runTool([
        { cmd: 'open_project', args: { path: book.dbPath } },
        { cmd: 'get_document_content', args: { id: chapter } },
      ]);
      assert.ok(content.ok.includes('Ropes creaked. Gulls.'), content.ok);
    } finally {
      await app.close();
    }
  });

  it('shows the Draft as one scroll, notes left out, and saves what is typed in a section', async () => {
    const book = createBook(folder, 'Seasons');
    const [chapter] = addDocuments(book, [{ name: 'Winter', docType: 'chapter', text: 'Snow fell.' }]);
    const [dawn, , dusk] = addDocuments(book, [
      { name: 'Dawn', docType: 'scene', parentId: chapter, text: 'Light came.' },
      { name: 'Aside', docType: 'note', parentId: chapter, text: 'Check the dates.' },
      { name: 'Dusk', docType: 'scene', parentId: chapter, text: 'Night fell.' },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const ui = on(app);
      const draft = await ui.el('the Draft row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', book.draftId);
      await s.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await s.click(draft);
      const names = () => s.execute('return [...document.querySelectorAll(".scriv-section-name")].map((n) => n.textContent)');
      await waitFor('three sections', async () => (await names()).length === 3);
      assert.deepEqual(await names(), ['Winter', 'Dawn', 'Dusk']);
      await waitFor('the sections\' texts', async () => (await ui.text('.scriv-scroll'))?.includes('Night fell.'));

      // Typing in the third section saves its document and makes it the active one.
      const third = await ui.el('the third editor', 'return document.querySelectorAll(".scriv-editor-content")[2]');
      await s.sendKeys(third, '\uE010 Stars rose.');
      await waitFor('the stored text', async () => (await ui.content(dusk)).includes('Night fell. Stars rose.'), 15000);
      await s.click(await ui.el('Jump to', 'return document.querySelector("[title=\'Jump to section\']")'));
      const active = await waitFor('the active section in the menu', () => s.execute('return document.querySelector(".scriv-jump-menu [aria-current=true]")?.textContent'));
      assert.match(active, /Dusk$/);

      // The continuous selection: a chapter brings its scenes, Ctrl takes one out, Shift takes a
      // range (the note in it is not shown), and the row menu copies the selection as plain text,
      // the note left out.
      const rowAt = (id) => s.execute('const r = document.querySelector(`[data-row-id="${arguments[0]}"]`).getBoundingClientRect(); return {x: r.left + 40, y: r.top + r.height / 2};', [id]);
      const clickRow = async (id, keys = []) => {
        const p = await rowAt(id);
        await s.clickWith(keys, p.x, p.y);
      };
      const sections = async (want) => {
        await waitFor(want.join(', '), async () => JSON.stringify(await names()) === JSON.stringify(want));
      };
      await s.pressKeys(['\uE00C']);
      // The Draft row collapsed the Draft above; open it and the chapter again.
      await s.click(draft);
      await ui.el('the chapter row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', chapter);
      await clickRow(chapter);
      await sections(['Winter', 'Dawn', 'Dusk']);
      const shown = () => s.execute('return !!document.querySelector(`[data-row-id="${arguments[0]}"]`)', [dawn]);
      if (!(await shown())) await s.click(await ui.el('the chapter arrow', 'return document.querySelector(`[data-row-id="${arguments[0]}"] .binder-arrow`)', chapter));
      await waitFor('the scene rows', shown);
      await clickRow(dawn, [Keys.control]);
      await sections(['Winter', 'Dusk']);
      await clickRow(dawn);
      await sections(['Dawn']);
      await clickRow(dusk, [Keys.shift]);
      await sections(['Dawn', 'Dusk']);
      const menuAt = await rowAt(dusk);
      await s.contextClick(menuAt.x, menuAt.y);
      const copy = await ui.el('the copy entry', 'return [...document.querySelectorAll(".binder-menu button")].find((b) => b.textContent.trim() === "Copy 3 Documents as Plain Text")');
      await s.click(copy);
      await waitFor('the copy message', async () => (await ui.text('.toast')) === 'Copied 2 documents (6 words) as plain text.');
      assert.equal((await app.call('paste_clipboard_text')).ok, 'Light came.\n\n\nNight fell. Stars rose.');
    } finally {
      await app.close();
    }
  });

  it('shows formatting marks and flags doubled and trailing spaces from the menu', async () => {
    const book = createBook(folder, 'Marks');
    const [chapter] = addDocuments(book, [{ name: 'Spacing', docType: 'chapter', text: 'Two  spaces here ' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const ui = on(app);
      await s.click(await ui.el('the chapter row', 'return document.querySelector(`[data-row-id="${arguments[0]}"]`)', chapter));
      await waitFor('the text', async () => (await ui.text('.tiptap-editor'))?.includes('Two'));
      const marks = (css) => s.execute('return [...document.querySelectorAll(".tiptap-editor " + arguments[0])].map((n) => n.textContent).join("|")', [css]);
      assert.equal(await marks('.inv-ws'), '');
      await s.execute("window.__tavlenEvent('menu:show-invisibles')");
      await waitFor('four space marks', async () => (await marks('.inv-space')) === ' | | | ');
      assert.equal(await marks('.ws-issue-double'), ' | ');
      assert.equal(await marks('.ws-issue-trailing'), ' ');
      await waitFor('the setting saved', async () => (await app.call('get_global_config')).ok?.show_invisibles === true);
      // The stored text is untouched by the marks.
      assert.equal(await ui.content(chapter), JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Two  spaces here ' }] }] }));
    } finally {
      await app.close();
    }
  });
});
