// A long chapter in the real window: it shows before the web view has laid all of it out, and
// comes back where the author left it (the same paragraph at the top of the pane, the caret in the
// same place) while its layout is still being finished; typing lands at the caret, the text in the
// window stays put as the rest is laid out, and Find shows a match far from the caret.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

const PARAGRAPHS = 1200;
const filler = 'The water lay quiet under the harbour wall and the boats turned slowly on their ropes as evening came.';
const paragraph = (i) => `Paragraph ${i}. ${filler} ${filler}`;
const body = (texts) => JSON.stringify({ type: 'doc', content: texts.map((text) => ({ type: 'paragraph', content: [{ type: 'text', text }] })) });

// In the page: the index of the paragraph at the top edge of the editor's scroller, the text of
// one paragraph, whether some paragraphs are still left out of the layout.
const TOP = `
  const scroller = document.querySelector('.editor-scroll');
  const edge = scroller.getBoundingClientRect().top;
  const blocks = [...document.querySelector('.editor-mount .tiptap-editor').children];
  return blocks.findIndex((p) => p.getBoundingClientRect().bottom > edge);`;
const TEXT = 'return document.querySelector(".editor-mount .tiptap-editor").children[arguments[0]].textContent';
const PENDING = 'return !!document.querySelector(\'.editor-mount .tiptap-editor[data-layout-steps]\')';

describe('a long chapter', () => {
  const folder = booksFolder();
  let app;
  let ids;
  before(async () => {
    const book = createBook(folder, 'Novel');
    const made = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Everything', docType: 'chapter', position: 0 } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Short', docType: 'chapter', position: 1 } },
    ]);
    ids = made.slice(1).map((answer) => answer.ok?.id);
    assert.ok(ids.every(Boolean), `the chapters were made: ${JSON.stringify(made)}`);
    const saved = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: ids[0], content: body(Array.from({ length: PARAGRAPHS }, (_, i) => paragraph(i))) } },
      { cmd: 'update_document_content', args: { id: ids[1], content: body(['A short chapter.']) } },
    ]);
    assert.ok(saved.every((answer) => 'ok' in answer), `the chapters were stored: ${JSON.stringify(saved)}`);
    app = await startApp({ args: [book.dbPath] });
  });
  after(() => app?.close());

  it('comes back at its last place and takes typing there while it is still being laid out', async () => {
    const [long, short] = ids;
    await app.session.click(await app.row(long));
    await waitFor('the long chapter', async () => (await app.editorText())?.startsWith('Paragraph 0.'));
    // Opened at its start, the paragraphs far below are left out of the layout at first.
    await waitFor('its whole layout', async () => !(await app.session.execute(PENDING)), 60000);

    // Paragraph 900 at the top of the pane; a click in paragraph 905 and a word typed there.
    await app.session.execute(`
      const scroller = document.querySelector('.editor-scroll');
      const p = document.querySelector('.editor-mount .tiptap-editor').children[900];
      scroller.scrollTop += p.getBoundingClientRect().top - scroller.getBoundingClientRect().top + 2;`);
    await waitFor('paragraph 900 at the top', async () => (await app.session.execute(TOP)) === 900);
    const target = await app.element('return document.querySelector(".editor-mount .tiptap-editor").children[905]');
    await app.session.click(target);
    await app.typeInWindow(' Mark');
    await waitFor('the word in paragraph 905', async () => (await app.session.execute(TEXT, [905])).includes(' Mark'));
    const marked = await app.session.execute(TEXT, [905]);

    await app.session.click(await app.row(short));
    await waitFor('the short chapter', async () => (await app.editorText()) === 'A short chapter.');
    await app.session.click(await app.row(long));
    await waitFor('the long chapter again', async () => (await app.editorText())?.startsWith('Paragraph 0.'));
    const pendingAtFirst = await app.session.execute(PENDING);
    await waitFor('paragraph 900 at the top again', async () => (await app.session.execute(TOP)) === 900);

    // The caret is where it was: the keys land right after the word typed before.
    await app.session.execute('document.querySelector(".editor-mount .tiptap-editor").editor.view.focus()');
    await app.typeInWindow(' Again');
    await waitFor('the second word after the first', async () => (await app.session.execute(TEXT, [905])) === marked.replace(' Mark', ' Mark Again'));

    // Once all of it is laid out, the same text is still at the top of the pane.
    await waitFor('its whole layout again', async () => !(await app.session.execute(PENDING)), 60000);
    assert.equal(await app.session.execute(TOP), 900);
    assert.equal((await app.editorText()).match(/Paragraph \d+\./g).length, PARAGRAPHS);
    await waitFor('the words stored', async () => (await app.content(long)).includes(' Mark Again'));
    console.log(`the reopened chapter was still being laid out when it showed: ${pendingAtFirst}`);
  });

  it('finds a paragraph far from the caret and shows it, laid out or not yet', async () => {
    const [long, short] = ids;
    await app.session.click(await app.row(short));
    await waitFor('the short chapter', async () => (await app.editorText()) === 'A short chapter.');
    await app.session.click(await app.row(long));
    await waitFor('the long chapter', async () => (await app.editorText())?.startsWith('Paragraph 0.'));
    const pending = await app.session.execute(PENDING);
    await app.pressKeysInWindow('ctrl+f');
    await app.session.sendKeys(await app.query('input[aria-label="Find in this document"]'), 'Paragraph 150.');
    await waitFor('one match', async () => (await app.text('.find-count')) === '1 of 1');
    // The match is in the pane's view, its paragraph laid out.
    const shown = `
      const match = document.querySelector('.editor-mount .tiptap-editor .search-match-active');
      if (!match) return false;
      const box = match.getBoundingClientRect();
      const pane = document.querySelector('.editor-scroll').getBoundingClientRect();
      return box.height > 0 && box.top >= pane.top && box.bottom <= pane.bottom`;
    await waitFor('the match in view', () => app.session.execute(shown));
    await waitFor('its whole layout', async () => !(await app.session.execute(PENDING)), 60000);
    assert.ok(await app.session.execute(shown), 'the match stays in view once all is laid out');
    console.log(`the chapter was still being laid out when the search began: ${pending}`);
  });
});
