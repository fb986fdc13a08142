// Other views of documents: a chapter opened in a floating window, edited there and saved once
// through the workspace window; the continuous view of a chapter and its scenes; formatting marks.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, addDocuments, booksFolder, createBook, docJson, runTool, sleep, startApp, waitFor, windowTitles } from './harness.mjs';

// Starts tavlen on a book with one chapter holding `text`, opens the chapter in a floating window
// from its row's menu and switches the session to that window once it shows the text; answers
// the app, the chapter's id and the main window's handle.
async function floatingChapter(folder, bookName, name, text) {
  const book = createBook(folder, bookName);
  const [chapter] = addDocuments(book, [{ name, docType: 'chapter', text }]);
  const app = await startApp({ args: [book.dbPath] });
  try {
    const main = await app.openFloating(chapter, text);
    return { app, book, chapter, main };
  } catch (error) {
    await app.close();
    throw error;
  }
}

// Closes the book through the menu's event and waits until the workspace shows none.
async function closeProject(app) {
  await app.session.execute("window.__tavlenEvent('menu:close-project')");
  await waitFor('the project to close', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "false"'));
}

describe('floating document windows', () => {
  const folder = booksFolder();

  it('edits a chapter in a floating window and saves it once through the workspace', async () => {
    const { app, book, chapter, main } = await floatingChapter(folder, 'Tides', 'Harbour Lights', 'The tide turned.');
    const s = app.session;
    try {
      assert.equal(await app.text('.floating-title'), 'Harbour Lights');
      assert.equal(await app.text('.floating-type-badge'), 'chapter');
      await waitFor('the window titled by the document', async () => (await windowTitles(app.pid())).includes('Harbour Lights'));

      // Renaming there renames the document, the window and the binder's row.
      // Leaving the field ends the rename; without a window manager the display may move the focus
      // away from a window just opened, so the title is clicked again until a rename holds. Typing
      // waits until the field has selected its old name, as a user sees before typing over it.
      await waitFor('the new name', async () => {
        const found = await s.execute(
          'const f = document.querySelector(".floating-title-field");' +
            'return f && f.selectionStart === 0 && f.selectionEnd === f.value.length ? f : null',
        );
        if (found) {
          await s.sendKeys(Object.values(found)[0], 'Harbour at Night\uE007');
          await sleep(300);
        } else {
          const title = await s.execute('return document.querySelector(".floating-title")');
          if (title) await s.click(Object.values(title)[0]);
        }
        return (await app.doc(chapter))?.name === 'Harbour at Night';
      });
      await waitFor('the renamed window', async () => (await windowTitles(app.pid())).includes('Harbour at Night'));

      // Typing, then closing the window at once: the last change still reaches the workspace.
      await s.sendKeys(await app.editor(), ' Gulls cried over the pier.');
      await s.execute('window.__tavlenCloseRequested()');
      await s.switchToWindow(main);
      await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
      assert.equal(await app.text(`[data-row-id="${chapter}"] .binder-name`), "Harbour at Night");

      const expected = 'The tide turned. Gulls cried over the pier.';
      await waitFor('the stored text', async () => {
        const stored = await app.content(chapter);
        if (stored.includes(expected)) return true;
        throw new Error(`stored: ${stored}`);
      });
      assert.equal((await app.content(chapter)).split('Gulls cried').length, 2, 'the sentence is stored once');

      // The workspace shows the edited chapter once its floating window has gone.
      await s.click(await app.row(chapter));
      await waitFor('the edited text in the main window', async () => (await app.editorText())?.includes(expected));

      // Closing the project records the writing session: one burst of five words added and none
      // removed, so no save went twice and no older text was saved over the new.
      await closeProject(app);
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
    const { app, book, chapter, main } = await floatingChapter(folder, 'Harbours', 'Quay', 'Ropes creaked.');
    const s = app.session;
    try {
      await s.sendKeys(await app.editor(), ' Gulls.');
      await s.switchToWindow(main);
      await closeProject(app);
      await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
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
      const draft = await app.row(book.draftId);
      await s.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await s.click(draft);
      const names = () => s.execute('return [...document.querySelectorAll(".scriv-section-name")].map((n) => n.textContent)');
      // The book's opening pages follow the chapter, which was put first.
      await waitFor('five sections', async () => (await names()).length === 5);
      assert.deepEqual(await names(), ['Winter', 'Dawn', 'Dusk', 'Title Page', 'Copyright']);
      await waitFor('the sections\' texts', async () => (await app.text('.scriv-scroll'))?.includes('Night fell.'));

      // Typing in the third section saves its document and makes it the active one.
      const third = await app.element('return document.querySelectorAll(".scriv-editor-content")[2]');
      await s.sendKeys(third, '\uE010 Stars rose.');
      await waitFor('the stored text', async () => (await app.content(dusk)).includes('Night fell. Stars rose.'));
      await app.clickOn("[title='Jump to section']");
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
      await app.row(chapter);
      await clickRow(chapter);
      await sections(['Winter', 'Dawn', 'Dusk']);
      const shown = () => s.execute('return !!document.querySelector(`[data-row-id="${arguments[0]}"]`)', [dawn]);
      if (!(await shown())) await app.clickOn(`[data-row-id="${chapter}"] .binder-arrow`);
      await waitFor('the scene rows', shown);
      await clickRow(dawn, [Keys.control]);
      await sections(['Winter', 'Dusk']);
      await clickRow(dawn);
      await sections(['Dawn']);
      await clickRow(dusk, [Keys.shift]);
      await sections(['Dawn', 'Dusk']);
      const menuAt = await rowAt(dusk);
      await s.contextClick(menuAt.x, menuAt.y);
      await app.clickText('.binder-menu button', 'Copy 3 Documents as Plain Text');
      await waitFor('the copy message', async () => (await app.text('.toast')) === 'Copied 2 documents (6 words) as plain text.');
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
      await s.click(await app.row(chapter));
      await waitFor('the text', async () => (await app.editorText())?.includes('Two'));
      const marks = (css) => s.execute('return [...document.querySelectorAll(".tiptap-editor " + arguments[0])].map((n) => n.textContent).join("|")', [css]);
      assert.equal(await marks('.inv-ws'), '');
      await s.execute("window.__tavlenEvent('menu:show-invisibles')");
      await waitFor('four space marks', async () => (await marks('.inv-space')) === ' | | | ');
      // The flags of doubled and trailing spaces may come a paint after the marks.
      await waitFor('the doubled and trailing spaces flagged', async () =>
        (await marks('.ws-issue-double')) === ' | ' && (await marks('.ws-issue-trailing')) === ' ');
      await waitFor('the setting saved', async () => (await app.call('get_global_config')).ok?.show_invisibles === true);
      // The stored text is untouched by the marks.
      assert.equal(await app.content(chapter), docJson('Two  spaces here '));
    } finally {
      await app.close();
    }
  });
});
