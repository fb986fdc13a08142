// A new author writing: typing with the formatting marks shown stores the same plain spaces as
// typing without them, and every menu of the editor's toolbar opens above the page, inside the
// window, where its items can be clicked.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, booksFolder, docJson, startApp, startCmd, waitFor } from './harness.mjs';

const END = '\uE010';
const LEFT = '\uE012';

// A book with one chapter holding the given paragraphs; answers the book's path and the chapter.
async function bookWithChapter(folder, name, ...paragraphs) {
  const cmd = startCmd();
  try {
    const created = await cmd.ask('create_project', { name, parentDir: folder });
    const chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Harbour', docType: 'chapter', position: 0 })).ok.id;
    await cmd.ask('update_document_content', { id: chapter, content: docJson(...paragraphs) });
    return { path: created.ok.dbPath, chapter };
  } finally {
    await cmd.close();
  }
}

// The stored body's top-level blocks.
async function storedBlocks(app, id) {
  return JSON.parse((await app.content(id)) || '{"content":[]}').content ?? [];
}

// The text of a stored block and of everything inside it.
function blockText(node) {
  return node.text ?? (node.content ?? []).map(blockText).join('');
}

describe('a new author writing', () => {
  const folder = booksFolder();

  it('stores plain spaces while the formatting marks are shown', async () => {
    const book = await bookWithChapter(folder, 'Salt', 'First line.');
    const app = await startApp({ args: [book.path] });
    try {
      await app.session.click(await app.row(book.chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === 'First line.');
      await app.session.click(await app.editor());
      await app.session.pressKeys([Keys.control, END]);
      await app.session.click(await app.button('Show formatting marks \u2014 spaces, paragraph ends (Ctrl+Shift+8)'));
      await waitFor('the marks shown', () => app.session.execute('return document.querySelectorAll(".tiptap-editor .inv-space").length > 0'));

      // Real keys on the window's keyboard, as the author types them.
      const typed = ' The word tasted of salt.';
      await app.typeInWindow(typed);
      const stored = await waitFor('the typed sentence stored', async () => {
        const text = blockText((await storedBlocks(app, book.chapter))[0] ?? {});
        return text.length >= `First line.${typed}`.length && text;
      });
      assert.equal(stored, `First line.${typed}`);
      assert.ok(!stored.includes('\u00a0'), 'no typed space is stored as a no-break space');
      const marks = await app.session.execute('return document.querySelectorAll(".tiptap-editor .inv-space").length');
      assert.equal(marks, 6, 'each typed space shows its mark');
      const counted = (await app.call('count_words', { text: stored })).ok;
      assert.equal(counted.words, 7);
    } finally {
      await app.close();
    }
  });

  it('opens every toolbar menu above the page and applies what is chosen in it', async () => {
    const book = await bookWithChapter(folder, 'Gulls', 'Harbour', 'Rain fell on the quay.', 'Gulls cried all night.', 'Boats rocked at anchor');
    const app = await startApp({ args: [book.path] });
    const s = app.session;
    const paragraph = (n) => app.element(`return document.querySelectorAll('.editor-mount .tiptap-editor > *')[${n}]`);
    // The open menu lies inside the window, and its item is what shows at the item's centre.
    const onTop = (css, text) =>
      s.execute(
        `const item = [...document.querySelectorAll(arguments[0])].find((e) => e.textContent.trim() === arguments[1] || e.getAttribute('aria-label') === arguments[1]);
         if (!item) return 'no item';
         const menu = item.closest('.tb-popover').getBoundingClientRect();
         if (menu.top < 0 || menu.left < 0 || menu.bottom > innerHeight || menu.right > innerWidth) return 'outside the window';
         const box = item.getBoundingClientRect();
         const shown = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
         return item.contains(shown) ? 'on top' : 'covered by ' + (shown?.className ?? 'nothing');`,
        [css, text],
      );
    const choose = async (trigger, css, item) => {
      await s.click(await app.button(trigger));
      await waitFor(`"${item}" on top`, async () => (await onTop(css, item)) === 'on top');
      await app.clickText(css, item);
    };
    try {
      await s.click(await app.row(book.chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('Harbour'));

      // Block style: the first paragraph becomes a subheading.
      await s.click(await paragraph(0));
      await s.click(await app.query('.tb-block-style'));
      await waitFor('the block menu on top', async () => (await onTop('.tb-popover [role=menuitemradio]', 'Subheading')) === 'on top');
      await app.screenshot('toolbar-block-menu');
      await app.clickText('.tb-popover [role=menuitemradio]', 'Subheading');

      // Alignment, then lists, each on its own paragraph.
      await s.click(await paragraph(1));
      await choose('Align (Left)', '.tb-popover [role=menuitem]', 'Align Center');
      await s.click(await paragraph(2));
      await choose('List (Bullet)', '.tb-popover button', 'Bullet List');

      // Colour and link on the last word of the last paragraph.
      const lastWord = async () => {
        await s.click(await paragraph(3));
        await s.pressKeys([Keys.control, END]);
        await s.pressKeys([Keys.control, Keys.shift, LEFT]);
      };
      await lastWord();
      await choose('Text Color (right-click applies the last colour)', '.tb-colours button', '#1971c2');
      await lastWord();
      await s.click(await app.button('Insert Link'));
      await waitFor('the link form on top', async () => (await onTop('.tb-link button', 'Cancel')) === 'on top');
      await s.sendKeys(await app.query('.tb-link input'), 'example.com\uE007');

      const blocks = await waitFor('the four changes stored', async () => {
        const found = await storedBlocks(app, book.chapter);
        const runs = (found[3]?.content ?? []).flatMap((n) => n.marks ?? []);
        return found[0]?.type === 'subheading' && found[1]?.attrs?.textAlign === 'center' && found[2]?.type === 'bulletList' &&
          runs.some((m) => m.type === 'color') && runs.some((m) => m.type === 'link') && found;
      });
      assert.equal(blockText(blocks[0]), 'Harbour');
      assert.equal(blockText(blocks[2]), 'Gulls cried all night.');
      const marked = blocks[3].content.filter((n) => (n.marks ?? []).length > 0);
      assert.deepEqual(marked.map((n) => n.text), ['anchor']);
      assert.deepEqual(
        marked[0].marks.map((m) => [m.type, m.attrs.color ?? m.attrs.href]).sort(),
        [['color', '#1971c2'], ['link', 'https://example.com']],
      );
    } finally {
      await app.close();
    }
  });
});
