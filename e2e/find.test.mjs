// Find and replace as an author uses them: the editor's find bar with match case and whole word,
// stepping and replacing all in the shown document; then the project search over titles, text,
// synopses and notes, grouped by area, with Replace All changing the stored documents but not the
// Trash, also beyond the thousand matches the list shows; and the find bar over the sections of the
// continuous view.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, runTool, startApp, startCmd, waitFor } from './harness.mjs';

const text = (value, marks) => (marks ? { type: 'text', text: value, marks } : { type: 'text', text: value });
const para = (...content) => ({ type: 'paragraph', content });
const body = (...blocks) => JSON.stringify({ type: 'doc', content: blocks });

// A book with a chapter, a scene, a research note and a trashed scene that all mention a harbour.
async function harbourBook(folder) {
  const tool = startCmd();
  try {
    const book = (await tool.ask('create_project', { name: 'Harbour', parentDir: folder })).ok;
    assert.ok(book?.dbPath, 'the book was created');
    const add = async (parentId, name, docType, position) =>
      (await tool.ask('create_document', { parentId, name, docType, position })).ok.id;
    const chapter = await add(book.draftId, 'Harbour Town', 'chapter', 0);
    const scene = await add(book.draftId, 'Storm', 'scene', 1);
    const note = await add(book.researchId, 'Maps', 'note', 0);
    const old = await add(book.draftId, 'Old', 'scene', 2);
    const save = (id, content) => tool.ask('update_document_content', { id, content });
    await save(
      chapter,
      body(
        para(text('The harbour was quiet. Harbours everywhere, Harbour Street.')),
        para(text('A '), text('harbour', [{ type: 'bold' }]), text(' light.')),
      ),
    );
    await save(scene, body(para(text('The storm hit the harbour wall.'))));
    await save(note, body(para(text('Old harbour maps.'))));
    await save(old, body(para(text('An old harbour.'))));
    await tool.ask('update_document_meta', { id: chapter, synopsis: 'Boats in the harbour', notes: 'Check harbour tides', labelId: null, statusId: null });
    assert.deepEqual(await tool.ask('trash_document', { id: old }), { ok: null });
    return { path: book.dbPath, chapter, scene, note, old };
  } finally {
    await tool.close();
  }
}

describe('find and replace', () => {
  const folder = booksFolder();
  let book;
  let app;
  before(async () => {
    book = await harbourBook(folder);
    app = await startApp({ args: [book.path] });
  });
  after(() => app?.close());

  it('finds with match case and whole word in the editor and replaces all', async () => {
    await app.session.click(await app.row(book.chapter));
    await waitFor('the chapter text', async () => (await app.editorText())?.includes('Harbour Street'));
    await app.session.click(await app.editor());

    // The menu's Find (Ctrl+F through the window's accelerator) opens the bar on the editor.
    await app.pressKeysInWindow('ctrl+f');
    const field = await app.query('input[aria-label="Find in this document"]');
    await app.session.sendKeys(field, 'harbour');
    const count = () => app.text('.find-count');
    await waitFor('four matches', async () => (await count()) === '1 of 4');
    await waitFor('four highlights', () => app.session.execute('return document.querySelectorAll(".editor-mount .tiptap-editor .search-match-active").length === 1'));
    await app.session.click(await app.button('Whole Word'));
    await waitFor('three whole words', async () => (await count()) === '1 of 3');
    await app.session.click(await app.button('Match Case'));
    await waitFor('two with this case', async () => (await count()) === '1 of 2');
    await app.session.sendKeys(field, '\uE007');
    await waitFor('the second match', async () => (await count()) === '2 of 2');
    await app.screenshot('find-bar');

    // Replace all: only the two lower-case whole words change; the bold one stays bold.
    await app.session.click(await app.button('Show replace'));
    await app.session.sendKeys(await app.query('input[aria-label="Replace with"]'), 'port');
    await app.session.click(await app.button('All'));
    await waitFor('no matches left', async () => (await count()) === 'No results');
    await waitFor('the replacements saved', async () => (await app.content(book.chapter)).includes('The port was quiet'));
    const saved = JSON.parse(await app.content(book.chapter));
    assert.equal(saved.content[0].content[0].text, 'The port was quiet. Harbours everywhere, Harbour Street.');
    assert.deepEqual(
      saved.content[1].content.map((n) => [n.text, (n.marks ?? []).map((m) => m.type)]),
      [['A ', []], ['port', ['bold']], [' light.', []]],
    );

    // Escape closes the bar and takes the highlights away.
    await app.session.sendKeys(field, '\uE00C');
    await waitFor('the bar closed', () => app.session.execute('return !document.querySelector(".find-bar") && !document.querySelector(".search-match")'));
  });

  it('searches the project by area and replaces everywhere outside the Trash', async () => {
    await app.pressKeysInWindow('ctrl+shift+f');
    const field = await app.query('input[aria-label="Search project"]');
    await app.session.sendKeys(field, 'harbour');
    await waitFor('the results', async () => (await app.text('.ps-summary')) === '8 results').catch(async (error) => {
      await app.screenshot('project-search-failed');
      throw new Error(`${error.message}; summary: ${await app.text('.ps-summary')}`);
    });

    const areas = await app.session.execute('return [...document.querySelectorAll(".ps-area")].map((a) => [a.dataset.area, a.querySelectorAll(".ps-match").length])');
    assert.deepEqual(areas, [['draft', 6], ['research', 1], ['trash', 0]]);
    const chapterFields = await app.session.execute(
      'return [...document.querySelectorAll(`[data-doc-id="${arguments[0]}"] .ps-match`)].map((m) => m.dataset.field + ":" + (m.querySelector(".ps-field")?.textContent ?? ""))',
      [book.chapter],
    );
    assert.deepEqual(chapterFields, ['title:Title', 'text:', 'text:', 'synopsis:Synopsis', 'notes:Notes']);
    await app.session.click(await app.query('.ps-area[data-area="trash"] .ps-area-header'));
    await waitFor('the trashed scene listed', () =>
      app.session.execute('return document.querySelectorAll(`[data-doc-id="${arguments[0]}"] .ps-match`).length === 1', [book.old]),
    );

    // Choosing the scene's match opens it with that match selected.
    const sceneMatch = await app.query(`[data-doc-id="${book.scene}"] .ps-match`);
    await app.session.click(sceneMatch);
    await waitFor('the scene open with its match active', async () =>
      (await app.editorText())?.includes('storm') && (await app.text('.editor-mount .tiptap-editor .search-match-active')) === 'harbour',
    );
    // The binder marks the scene, not the document shown before.
    assert.deepEqual(await app.session.execute('return [...document.querySelectorAll(".binder [aria-selected=true]")].map((r) => r.dataset.rowId)'), [book.scene]);
    await app.screenshot('project-search');

    // Replace All, then every stored document but the trashed one says haven.
    await app.session.click(await app.button('Show replace'));
    await app.session.sendKeys(await app.query('input[aria-label="Replace with"]'), 'haven');
    await app.session.click(await app.button('Replace All'));
    await waitFor('only the title and the Trash left', async () => (await app.text('.ps-summary')) === '2 results');
    await waitFor('the scene saved', async () => (await app.content(book.scene)).includes('the haven wall'));
    await waitFor('the open editor rebuilt', async () => (await app.editorText())?.includes('the haven wall'));
    const chapter = await app.content(book.chapter);
    assert.ok(chapter.includes('havens everywhere, haven Street'), chapter);
    assert.ok((await app.content(book.note)).includes('Old haven maps'));
    assert.ok((await app.content(book.old)).includes('An old harbour'));
    const meta = await app.doc(book.chapter);
    assert.equal(meta.synopsis, 'Boats in the haven');
    assert.equal(meta.notes, 'Check haven tides');
    assert.equal(meta.name, 'Harbour Town');
  });

  it('finds across the sections of the continuous view and replaces in all of them', async () => {
    const s = app.session;
    await s.click(await app.button('Close search'));
    // The continuous view, then the chapter and, with Shift, the scene: both in its selection.
    await s.execute("window.__tavlenEvent('menu:toggle-continuous')");
    await s.click(await app.row(book.chapter));
    await app.runOn(
      `[data-row-id="${book.scene}"]`,
      'arguments[0].dispatchEvent(new MouseEvent("click", { bubbles: true, shiftKey: true }))',
    );
    await waitFor('two sections', () => s.execute('return document.querySelectorAll(".scriv-editor-content").length === 2'));
    await waitFor('the sections\' texts', async () => (await app.text('.scriv-scroll'))?.includes('the haven wall'));
    await s.click(await app.query('.scriv-editor-content'));

    await app.pressKeysInWindow('ctrl+f');
    const field = await app.query('input[aria-label="Find in Continuous View"]');
    await s.sendKeys(field, 'haven');
    const count = () => app.text('.find-count');
    await waitFor('three matches over both sections', async () => /^\d of 3$/.test((await count()) ?? ''));
    // Next goes through both sections and comes back round to where it began.
    const seen = [await count()];
    for (let i = 0; i < 3; i++) {
      const before = seen[seen.length - 1];
      await s.sendKeys(field, '\uE007');
      seen.push(await waitFor('the next match', async () => ((await count()) !== before ? count() : false)));
    }
    assert.equal(seen[3], seen[0], seen.join(', '));
    assert.equal(new Set(seen).size, 3, seen.join(', '));

    await s.click(await app.button('Show replace'));
    await s.sendKeys(await app.query('input[aria-label="Replace with"]'), 'cove');
    await s.click(await app.button('All'));
    await waitFor('no matches left', async () => (await count()) === 'No results');
    await waitFor('both sections saved', async () =>
      (await app.content(book.scene)).includes('the cove wall') && (await app.content(book.chapter)).includes('coves everywhere, cove Street'),
    );
  });
});

describe('Replace All in a book with more matches than the list shows', () => {
  const folder = booksFolder();

  it('replaces every match and says how many in how many documents', async () => {
    // 24 chapters of 50 matches each: 1,200, beyond the list's thousand.
    const book = createBook(folder, 'Many Harbours');
    const line = Array.from({ length: 50 }, (_, i) => `harbour ${i}`).join(', ');
    const chapters = addDocuments(book, Array.from({ length: 24 }, (_, i) => ({ name: `Chapter ${i + 1}`, docType: 'chapter', text: line })));
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(chapters[0]);
      await app.pressKeysInWindow('ctrl+shift+f');
      await app.session.sendKeys(await app.query('input[aria-label="Search project"]'), 'harbour');
      await waitFor('the capped list', async () => (await app.text('.ps-summary'))?.startsWith('1000+'));
      await app.session.click(await app.button('Show replace'));
      await app.session.sendKeys(await app.query('input[aria-label="Replace with"]'), 'haven');
      await app.session.click(await app.button('Replace All'));
      const message = await waitFor('the message', async () => ((await app.text('.toast')) ?? '').startsWith('Replaced') && app.text('.toast'));
      assert.equal(message, 'Replaced 1,200 matches in 24 documents.');
      await app.screenshot('replace-all-beyond-the-list');
      await waitFor('nothing left', async () => (await app.text('.ps-summary')) === 'No results');
      assert.equal(await app.quit(), 0);
      const [, ...stored] = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, ...chapters.map((id) => ({ cmd: 'get_document_content', args: { id } }))]);
      for (const { ok } of stored) assert.ok(!ok.includes('harbour') && ok.includes('haven 49'), ok);
    } finally {
      await app.close();
    }
  });
});
