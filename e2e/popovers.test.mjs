// The editor's annotation popovers as an author uses them: an inline comment and a document note
// added with Ctrl+Shift+C, listed in All Comments and resolved from the inspector; a footnote with
// a bold word from the toolbar and a caption given a link; "Mark All" for an index term.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const LEFT = '\uE012';

// Adds chapters to the book's Draft through tavlen-cmd: [{name, content}] → their ids.
function addChapters(book, chapters) {
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...chapters.map((c, i) => ({ cmd: 'create_document', args: { parentId: book.draftId, name: c.name, docType: 'chapter', position: i } })),
  ]);
  const ids = made.slice(1).map((a) => a.ok?.id);
  assert.ok(ids.every(Boolean), JSON.stringify(made));
  const saved = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    ...chapters.map((c, i) => ({ cmd: 'update_document_content', args: { id: ids[i], content: c.content } })),
  ]);
  assert.ok(saved.every((a) => a.ok !== undefined), JSON.stringify(saved));
  return ids;
}

// Selects the first place of `phrase` in the window's editor (the whole of it), or puts the cursor
// after it when `collapse` is set. The editor takes the keyboard at once: the editor's own focus
// command focuses again one frame later, which on a loaded display lands after the popover that
// the next key opens has taken the keyboard, and the rest of the typing goes to the text.
function select(app, phrase, collapse = false) {
  return app.session.execute(
    `const editor = document.querySelector('.editor-mount .tiptap-editor').editor;
     let from = -1;
     editor.state.doc.descendants((node, pos) => {
       if (from < 0 && node.isText && node.text.includes(arguments[0])) from = pos + node.text.indexOf(arguments[0]);
     });
     const to = from + arguments[0].length;
     editor.commands.setTextSelection(arguments[1] ? to : { from, to });
     editor.view.focus();`,
    [phrase, collapse],
  );
}

// The stored body of a document as JSON, once `check` holds for it.
async function storedWhen(app, id, what, check) {
  return waitFor(what, async () => {
    const text = await app.content(id);
    const json = text ? JSON.parse(text) : null;
    return json && check(json) ? json : null;
  });
}

function inlineNodes(json, type) {
  const found = [];
  const walk = (node) => {
    if (node.type === type) found.push(node);
    (node.content ?? []).forEach(walk);
  };
  walk(json);
  return found;
}

describe('annotation popovers', () => {
  const folder = booksFolder();

  it('adds an inline comment and a document note, lists them and resolves the comment', async () => {
    const book = createBook(folder, 'Tides');
    const [chapter] = addChapters(book, [{ name: 'Low Water', content: docJson('The old harbour wall stood firm against the sea.') }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('The old harbour'));

      // Ctrl+Shift+C on a selection: an inline comment, marked once it is stored.
      await select(app, 'old harbour wall');
      await s.pressKeys([Keys.control, Keys.shift, 'c']);
      const area = await app.query('[data-editor-popover] textarea[placeholder="Comment on this selection\u2026"]');
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Inline comment');
      await s.sendKeys(area, '  Check the year it was built.  ');
      await app.screenshot('comment-popover');
      const place = await s.execute(`
        const pop = document.querySelector('.editor-annotation-popover').getBoundingClientRect();
        const editor = document.querySelector('.editor-mount .tiptap-editor').getBoundingClientRect();
        return { top: pop.top, left: pop.left, editorTop: editor.top, editorLeft: editor.left, editorRight: editor.right };`);
      assert.ok(place.top > place.editorTop && place.left >= place.editorLeft - 1 && place.left < place.editorRight, JSON.stringify(place));
      await s.sendKeys(area, ENTER);
      await waitFor('the popover closed', async () => (await app.text('.editor-annotation-popover')) === null);
      const inline = await waitFor('the comment stored', async () => (await app.call('get_all_comments')).ok.find((c) => c.anchor_id !== 'global'));
      assert.equal(inline.content, 'Check the year it was built.');
      assert.equal(inline.document_id, chapter);
      assert.equal(await app.text(`.se-comment[data-comment-id="${inline.anchor_id}"]`), 'old harbour wall');
      await storedWhen(app, chapter, 'the mark saved', (json) => JSON.stringify(json).includes(inline.anchor_id));

      // Without a selection: a document note, stored with the anchor "global" and no mark.
      await select(app, 'sea.', true);
      await s.pressKeys([Keys.control, Keys.shift, 'c']);
      const note = await app.query('[data-editor-popover] textarea[placeholder="General note for this scene\u2026"]');
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Document note');
      await s.sendKeys(note, 'Move this scene earlier.' + ENTER);
      const global = await waitFor('the note stored', async () => (await app.call('get_all_comments')).ok.find((c) => c.anchor_id === 'global'));
      assert.equal(global.content, 'Move this scene earlier.');
      assert.equal(await s.execute('return document.querySelectorAll(".editor-mount .se-comment").length'), 1);

      // All Comments lists both under the chapter; a click opens the chapter in the editor.
      await app.clickText('button', 'All Comments');
      await waitFor('the comments listed', async () => (await app.texts('.all-comments-text')).length === 2);
      assert.equal(await app.text('.all-comments-doc span'), 'Low Water');
      assert.deepEqual((await app.texts('.all-comments-text')).sort(), ['Check the year it was built.', 'Move this scene earlier.']);
      await app.clickText('.all-comments-card', 'Jump to comment');
      await waitFor('the chapter in the editor again', async () => (await app.editorText())?.startsWith('The old harbour'));

      // Resolved from the inspector: the mark in the text becomes resolved.
      await s.click(await app.element('return [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith("Comments"))'));
      const resolve = await app.element(
        'return [...document.querySelectorAll(".comment-row button")].find((b) => b.textContent === "Resolve" && b.closest(".comment-row").textContent.includes("Check the year"))',
      );
      await s.click(resolve);
      await waitFor('the mark resolved', () => s.execute(`return !!document.querySelector('.se-comment[data-comment-id="${inline.anchor_id}"][data-resolved]')`));
      await storedWhen(app, chapter, 'the resolved mark saved', (json) =>
        inlineNodes(json, 'text').some((t) => (t.marks ?? []).some((m) => m.type === 'comment' && m.attrs.isResolved === true)),
      );
      assert.equal((await app.call('get_all_comments')).ok.find((c) => c.id === inline.id).is_resolved, true);
    } finally {
      await app.close();
    }
  });

  it('stores a footnote with a bold word and a caption with a link', async () => {
    const book = createBook(folder, 'Notes');
    const content = JSON.stringify({
      type: 'doc',
      content: [
        { type: 'paragraph', content: [{ type: 'text', text: 'The pier was rebuilt.' }] },
        { type: 'image', attrs: { src: 'pier.png', caption: 'Harbour at dusk' } },
      ],
    });
    const [chapter] = addChapters(book, [{ name: 'Pier', content }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('The pier'));

      // The footnote from the toolbar, at the cursor; "Bold" before the last word.
      await select(app, 'rebuilt', true);
      await s.click(await app.button('Insert Footnote / Endnote'));
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Insert Footnote');
      const mini = await app.query('.editor-annotation-popover .mini-editor');
      await waitFor('the note focused', () => s.execute('return document.activeElement?.classList.contains("mini-editor")'));
      await s.sendKeys(mini, 'See the archive');
      await s.pressKeys([Keys.control, Keys.shift, LEFT]);
      await s.click(await app.byText('.editor-annotation-popover .mini-toolbar button', 'Bold'));
      await waitFor('the word bold', async () => (await app.text('.editor-annotation-popover .mini-editor strong')) === 'archive');
      await app.clickText('.editor-annotation-popover button', 'Save');
      const footnote = (
        await storedWhen(app, chapter, 'the footnote saved', (json) => inlineNodes(json, 'footnoteRef').length === 1)
      ).content[0].content;
      assert.deepEqual(footnote.map((n) => n.type), ['text', 'footnoteRef', 'text']);
      assert.deepEqual(JSON.parse(footnote[1].attrs.noteContent), {
        type: 'doc',
        content: [{ type: 'paragraph', content: [{ type: 'text', text: 'See the ' }, { type: 'text', text: 'archive', marks: [{ type: 'bold' }] }] }],
      });

      // The caption known only as plain text opens as one paragraph; a link without a scheme
      // gets https.
      await app.clickOn('.editor-mount figcaption');
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Edit Caption');
      await waitFor('the caption in the popover', async () => (await app.text('.editor-annotation-popover .mini-editor')) === 'Harbour at dusk');
      assert.equal(await s.execute('return [...document.querySelectorAll(".editor-annotation-popover button")].some((b) => b.textContent === "Delete")'), false);
      await waitFor('the caption focused', () => s.execute('return document.activeElement?.classList.contains("mini-editor")'));
      // The whole caption selected, then the link asked for and its address typed; on a loaded
      // display a key or the press on "Link" may land before the popover has settled, so the
      // step is taken again until the caption holds the link, as a user would.
      await waitFor('the link in the caption', async () => {
        if (await s.execute('return !!document.querySelector(".editor-annotation-popover .mini-editor a")')) return true;
        if (await s.execute('return !!document.querySelector(".mini-link-row")')) {
          await s.click(await app.byText('.editor-annotation-popover .mini-toolbar button', 'Link'));
        }
        await s.click(await app.query('.editor-annotation-popover .mini-editor'));
        await s.pressKeys([Keys.control, 'a']);
        const selected = await s.execute('return window.getSelection().toString().trim()');
        if (selected !== 'Harbour at dusk') throw new Error(`the selection was "${selected}"`);
        await s.click(await app.byText('.editor-annotation-popover .mini-toolbar button', 'Link'));
        await s.sendKeys(await app.query('.mini-link-row input'), 'example.org' + ENTER);
        await waitFor('the link in the caption', () => s.execute('return !!document.querySelector(".editor-annotation-popover .mini-editor a")'), 5000).catch(() => {});
        const [linked, caption, focused] = await s.execute(
          'const c = document.querySelector(".editor-annotation-popover .mini-editor"); return [!!c?.querySelector("a"), c?.innerHTML ?? "no caption editor", document.activeElement?.outerHTML.slice(0, 120)]',
        );
        if (!linked) throw new Error(`no link after the address: ${caption}; focus on ${focused}`);
        return true;
      }, 60000);
      await app.clickText('.editor-annotation-popover button', 'Save');
      const image = (await storedWhen(app, chapter, 'the caption saved', (json) => !!inlineNodes(json, 'image')[0]?.attrs.captionContent)).content[1];
      assert.equal(image.attrs.caption, 'Harbour at dusk');
      assert.deepEqual(JSON.parse(image.attrs.captionContent).content[0].content, [
        { type: 'text', text: 'Harbour at dusk', marks: [{ type: 'link', attrs: { href: 'https://example.org', linkType: 'external', docId: null } }] },
      ]);
    } finally {
      await app.close();
    }
  });

  it('marks every whole-word place of an index term once', async () => {
    const book = createBook(folder, 'Index');
    const [first, second] = addChapters(book, [
      { name: 'Quay', content: docJson('Harbour lights.') },
      { name: 'Moorings', content: docJson("The harbour's edge, the Harbours and a harbourmaster.") },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(first));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'Harbour lights.');
      await select(app, 'Harbour');
      await s.pressKeys([Keys.alt, Keys.shift, 'x']);
      const termField = '.editor-annotation-popover input[placeholder="e.g. Harbour"]';
      await app.query(termField);
      assert.equal(await s.execute('return document.querySelector(arguments[0]).value', [termField]), 'Harbour');
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Add to Index');
      await app.clickText('.editor-annotation-popover button', 'Mark All');
      await waitFor('the notice', async () => (await app.text('.toast')) === 'Marked 2 places for \u201cHarbour\u201d');
      const marks = async (id) => inlineNodes(JSON.parse(await app.content(id)), 'indexMark');
      assert.equal((await marks(first)).length, 1);
      assert.deepEqual((await marks(second)).map((m) => [m.attrs.term, m.attrs.sub, m.attrs.see, m.attrs.seeOnly]), [['Harbour', '', '', false]]);
      await waitFor('the mark in the open editor', () => s.execute('return document.querySelectorAll(".editor-mount .se-index-mark").length === 1'));

      await select(app, 'lights');
      await s.pressKeys([Keys.alt, Keys.shift, 'x']);
      const again = await app.query(termField);
      assert.equal(await s.execute('return document.querySelector(arguments[0]).value', [termField]), 'lights');
      await app.runOn(termField, 'arguments[0].select()');
      await s.sendKeys(again, 'harbour');
      const fieldValue = () => s.execute('return document.querySelector(arguments[0]).value', [termField]);
      await waitFor('the new term in the field', async () => (await fieldValue()) === 'harbour');
      await app.clickText('.editor-annotation-popover button', 'Mark All');
      const notices = new Set();
      await waitFor('the second notice', async () => {
        const notice = await app.text('.toast');
        if (notice) notices.add(notice);
        if (notice === 'Every \u201charbour\u201d is already marked') return true;
        throw new Error(`notices so far: ${[...notices].join(' | ') || 'none'}`);
      });
      assert.equal((await marks(first)).length + (await marks(second)).length, 2);
    } finally {
      await app.close();
    }
  });

  it('inserts a footnote from a floating window', async () => {
    const book = createBook(folder, 'Afloat');
    const [chapter] = addChapters(book, [{ name: 'Drift', content: docJson('The tide turned.') }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const main = await app.openFloating(chapter, 'The tide turned.');
      await select(app, 'turned', true);
      await s.click(await app.button('Insert Footnote / Endnote'));
      assert.equal(await app.text('.editor-annotation-popover h3'), 'Insert Footnote');
      const mini = await app.query('.editor-annotation-popover .mini-editor');
      await waitFor('the note focused', () => s.execute('return document.activeElement?.classList.contains("mini-editor")'));
      await s.sendKeys(mini, 'Spring tide');
      await app.clickText('.editor-annotation-popover button', 'Save');
      const saved = await storedWhen(app, chapter, 'the footnote saved', (json) => inlineNodes(json, 'footnoteRef').length === 1);
      assert.deepEqual(JSON.parse(inlineNodes(saved, 'footnoteRef')[0].attrs.noteContent), {
        type: 'doc',
        content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Spring tide' }] }],
      });
      await s.switchToWindow(main);
    } finally {
      await app.close();
    }
  });
});
