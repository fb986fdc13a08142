// Commented words in the real window: a comment made from the editor's toolbar shows its words
// highlighted, a resolved one differently, both readable on the default light theme and a dark
// one, in the editor pane, the continuous view and a floating window.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';

// The colours of a comment mark and of the paragraph around it in the editor `scope`, as painted:
// [r, g, b] of the mark's background laid over what shows behind it, of what shows behind the
// paragraph, and of the mark's text, with the text's contrast ratio on the mark (WCAG). The page
// paints each colour on a canvas to read it, whatever form the style sheet gave it in.
const COLOURS = `
  const [scope, id] = arguments;
  const paint = (value) => {
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    const g = canvas.getContext('2d');
    g.fillStyle = value;
    g.fillRect(0, 0, 1, 1);
    return [...g.getImageData(0, 0, 1, 1).data];
  };
  const behind = (element) => {
    for (let e = element; e; e = e.parentElement) {
      const rgba = paint(getComputedStyle(e).backgroundColor);
      if (rgba[3] === 255) return rgba.slice(0, 3);
    }
    return [255, 255, 255];
  };
  const over = (top, under) => under.map((v, i) => Math.round((top[i] * top[3] + v * (255 - top[3])) / 255));
  const mark = document.querySelector(scope + ' .se-comment[data-comment-id="' + id + '"]');
  if (!mark) return null;
  const paragraph = behind(mark.closest('p'));
  const own = over(paint(getComputedStyle(mark).backgroundColor), behind(mark.parentElement));
  const text = paint(getComputedStyle(mark).color).slice(0, 3);
  const light = (rgb) => {
    const [r, g, b] = rgb.map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [hi, lo] = [light(text), light(own)].sort((a, b) => b - a);
  return { mark: own, paragraph, text, contrast: (hi + 0.05) / (lo + 0.05) };`;

// Selects the words `phrase` in the window's editor.
function select(app, phrase) {
  return app.session.execute(
    `const editor = document.querySelector('.editor-mount .tiptap-editor').editor;
     let from = -1;
     editor.state.doc.descendants((node, pos) => {
       if (from < 0 && node.isText && node.text.includes(arguments[0])) from = pos + node.text.indexOf(arguments[0]);
     });
     editor.commands.setTextSelection({ from, to: from + arguments[0].length });
     editor.view.focus();`,
    [phrase],
  );
}

const same = (a, b) => a.every((v, i) => v === b[i]);

// Comments on `phrase` from the toolbar's comment button; answers the stored comment.
async function commentOn(app, phrase, text) {
  await select(app, phrase);
  await app.session.click(await app.button('Add Comment'));
  const area = await app.query('[data-editor-popover] textarea[placeholder="Comment on this selection\u2026"]');
  await app.session.sendKeys(area, text + ENTER);
  return waitFor(`the comment on "${phrase}"`, async () => (await app.call('get_all_comments')).ok.find((c) => c.content === text));
}

// Resolves the comment saying `text` from the inspector's Comments tab.
async function resolve(app, comment) {
  const s = app.session;
  await s.click(await app.element('return [...document.querySelectorAll("[role=tab]")].find((t) => t.textContent.startsWith("Comments"))'));
  await s.click(
    await app.element(
      'return [...document.querySelectorAll(".comment-row button")].find((b) => b.textContent === "Resolve" && b.closest(".comment-row").textContent.includes(arguments[0]))',
      comment.content,
    ),
  );
  await waitFor('the mark resolved', () => s.execute(`return !!document.querySelector('.se-comment[data-comment-id="${comment.anchor_id}"][data-resolved]')`));
}

// Chooses a built-in theme in the settings dialog and saves it.
async function chooseTheme(app, id) {
  const s = app.session;
  await app.pressKeysInWindow('ctrl+comma');
  await app.clickOn(`[data-theme-id="${id}"]`);
  await waitFor(`the theme ${id}`, () => s.execute('return document.documentElement.getAttribute("data-theme") === arguments[0]', [id]));
  await app.clickText('.settings-footer button', 'Save');
  await waitFor('the settings closed', () => s.execute("return !document.querySelector('[data-tour=settings-modal]')"));
}

describe('comment marks', () => {
  const folder = booksFolder();

  it('shows commented words highlighted, resolved ones differently, in light and dark and in every editor', async () => {
    const book = createBook(folder, 'Stone');
    const [chapter] = addDocuments(book, [{ name: 'Low Water', docType: 'chapter', text: 'The old stone wall stood firm against the sea at night.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('The old stone'));

      // Two comments from the toolbar's comment button.
      const open = await commentOn(app, 'stone wall', 'Check the year it was built.');
      const done = await commentOn(app, 'against the sea', 'Too plain?');
      // The caret after the text, so that no selection hides a mark.
      const deselect = () => s.execute("const e = document.querySelector('.editor-mount .tiptap-editor').editor; e.commands.setTextSelection(e.state.doc.content.size - 1)");
      const colours = (id, scope = '.editor-mount .tiptap-editor') => waitFor(`the mark ${id} in ${scope}`, () => s.execute(COLOURS, [scope, id]));

      // Open: a highlight of its own, the text readable on it.
      await deselect();
      let first = await colours(open.anchor_id);
      assert.ok(first.mark, JSON.stringify(first));
      assert.ok(!same(first.mark, first.paragraph), JSON.stringify(first));
      assert.ok(first.contrast >= 4.5, JSON.stringify(first));
      await app.screenshot('comment-mark-open-light');

      // Resolved from the inspector: another highlight, still readable.
      await resolve(app, done);
      await deselect();
      let second = await colours(done.anchor_id);
      first = await colours(open.anchor_id);
      assert.ok(second.mark, JSON.stringify(second));
      assert.ok(!same(second.mark, second.paragraph) && !same(second.mark, first.mark), JSON.stringify([first, second]));
      assert.ok(second.contrast >= 4.5, JSON.stringify(second));
      await app.screenshot('comment-mark-resolved-light');

      // A dark theme: both still apart from the page and from each other, and readable.
      await chooseTheme(app, 'tavlen-dark');
      const dark = [await colours(open.anchor_id), await colours(done.anchor_id)];
      for (const c of dark) assert.ok(c.mark && !same(c.mark, c.paragraph) && c.contrast >= 4.5, JSON.stringify(dark));
      assert.ok(!same(dark[0].mark, dark[1].mark), JSON.stringify(dark));
      assert.ok(!same(dark[0].mark, first.mark), 'the dark page has marks of its own');
      await app.screenshot('comment-marks-dark');

      // The marks are stored; the continuous view and a floating window draw them too.
      await waitFor('both marks saved', async () => {
        const text = await app.content(chapter);
        return text.includes(open.anchor_id) && text.includes(done.anchor_id) && text.includes('"isResolved":true');
      });
      await s.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await s.click(await app.row(chapter));
      const section = [await colours(open.anchor_id, '.scriv-editor-content'), await colours(done.anchor_id, '.scriv-editor-content')];
      assert.deepEqual(section.map((c) => c.mark), dark.map((c) => c.mark));
      await app.screenshot('comment-marks-continuous');
      await s.execute("window.__tavlenEvent('menu:toggle-continuous')");

      const main = await app.openFloating(chapter, 'The old stone');
      const floating = [await colours(open.anchor_id, '.tiptap-editor'), await colours(done.anchor_id, '.tiptap-editor')];
      assert.deepEqual(floating.map((c) => c.mark), dark.map((c) => c.mark));
      await app.screenshot('comment-marks-floating');
      await s.switchToWindow(main);
    } finally {
      await app.close();
    }
  });

  // The themes whose cards promise a white page in a dark frame.
  it('draws the page of "Studio", "Atelier" and "Slate" white in a dark frame, both marks on it, and the picture dialog opaque', async () => {
    const book = createBook(folder, 'Paper');
    const [chapter] = addDocuments(book, [{ name: 'High Tide', docType: 'chapter', text: 'The boats came in with the tide before dawn.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const light = (rgb) => rgb.reduce((sum, v) => sum + v, 0) / 3;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('The boats'));
      const open = await commentOn(app, 'boats came', 'Which boats?');
      const done = await commentOn(app, 'before dawn', 'Earlier?');
      await resolve(app, done);
      await s.execute("const e = document.querySelector('.editor-mount .tiptap-editor').editor; e.commands.setTextSelection(e.state.doc.content.size - 1)");
      for (const theme of ['studio', 'atelier', 'slate']) {
        await chooseTheme(app, theme);
        const marks = [];
        for (const id of [open.anchor_id, done.anchor_id]) marks.push(await waitFor(`the mark ${id}`, () => s.execute(COLOURS, ['.editor-mount .tiptap-editor', id])));
        const frame = await s.execute(
          'const c = getComputedStyle(document.querySelector(".editor-scroll")).backgroundColor; return c.match(/\\d+/g).slice(0, 3).map(Number)',
        );
        const record = JSON.stringify({ theme, marks, frame });
        assert.ok(light(marks[0].paragraph) > 230 && light(frame) < 80, `a white page in a dark frame: ${record}`);
        for (const mark of marks) assert.ok(!same(mark.mark, mark.paragraph) && mark.contrast >= 4.5, record);
        assert.ok(!same(marks[0].mark, marks[1].mark), record);
        await app.screenshot(`page-${theme}`);
      }

      // The picture dialog over the chapter hides the text under it.
      await s.click(await app.button('Insert Image'));
      const dialog = await app.query('[role=dialog][aria-label="Insert Image"]');
      assert.ok(dialog);
      const background = await s.execute('return getComputedStyle(document.querySelector("[role=dialog][aria-label=\\"Insert Image\\"]")).backgroundColor');
      assert.match(background, /^rgb\(/, `an opaque background, not ${background}`);
      await app.screenshot('insert-image-dialog');
    } finally {
      await app.close();
    }
  });
});
