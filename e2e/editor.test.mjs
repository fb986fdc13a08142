// Writing in the real window: a chapter added from the binder, two paragraphs typed with straight
// quotes and two hyphens that become curly quotes and an em dash, a word made bold, undo and
// redo, the autosave, and after a restart the same text with its bold word, stored with the back
// end's word count of that text; links to a document of the book and to the web shown as links.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, booksFolder, createBook, runTool, sleep, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const LEFT = '\uE012';

const TYPED = `He said "hello" -- and left.${ENTER}'Twas a quiet night`;
const SHOWN = ['He said \u201chello\u201d \u2014 and left.', '\u2019Twas a quiet night'];

function on(app) {
  const s = app.session;
  return {
    // The editor's paragraphs as shown, and the texts shown bold.
    paragraphs: () => s.execute('return [...document.querySelectorAll(".editor-mount .tiptap-editor > p")].map((p) => p.textContent)'),
    bold: () => s.execute('return [...document.querySelectorAll(".editor-mount .tiptap-editor strong")].map((b) => b.textContent)'),
    // The stored body: its paragraphs' texts and the texts marked bold.
    async stored(id) {
      const content = await app.content(id);
      const body = content ? JSON.parse(content) : { content: [] };
      const runs = (body.content ?? []).map((block) => block.content ?? []);
      return {
        paragraphs: runs.map((texts) => texts.map((t) => t.text ?? '').join('')),
        bold: runs.flat().filter((t) => (t.marks ?? []).some((m) => m.type === 'bold')).map((t) => t.text),
      };
    },
  };
}

describe('writing in the editor', () => {
  const folder = booksFolder();

  it('keeps typed text with curly quotes, a dash and a bold word through undo, redo and a restart', async () => {
    const book = createBook(folder, 'Harbour');
    let app = await startApp({ args: [book.dbPath] });
    let chapter;
    try {
      const ui = on(app);
      await app.row(book.draftId);
      await app.addToDraft('Chapter');
      chapter = await app.documentNamed('New Chapter');
      await waitFor('the chapter in the editor', async () => (await app.text('.inspector-name')) === 'New Chapter');

      const editor = await app.editor();
      await app.session.click(editor);
      await app.session.sendKeys(editor, TYPED);
      await waitFor('the typed paragraphs', async () => JSON.stringify(await ui.paragraphs()) === JSON.stringify(SHOWN));

      // Changes within half a second of each other are undone together; the bold mark is its own step.
      await sleep(700);
      const boldShown = (words) =>
        waitFor(`bold ${JSON.stringify(words)}`, async () => JSON.stringify(await ui.bold()) === JSON.stringify(words));
      await app.session.pressKeys([Keys.control, Keys.shift, LEFT]);
      await app.session.pressKeys([Keys.control, 'b']);
      await boldShown(['night']);
      await app.session.pressKeys([Keys.control, 'z']);
      await boldShown([]);
      assert.deepEqual(await ui.paragraphs(), SHOWN);
      await app.session.pressKeys([Keys.control, Keys.shift, 'z']);
      await boldShown(['night']);
      assert.deepEqual(await ui.paragraphs(), SHOWN);

      await waitFor('the autosave', async () => {
        const stored = await ui.stored(chapter.id);
        return JSON.stringify(stored) === JSON.stringify({ paragraphs: SHOWN, bold: ['night'] });
      });
      await app.screenshot('editor-typed');
      await app.quit();
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book.dbPath] });
    try {
      const ui = on(app);
      await app.session.click(await app.row(chapter.id));
      await app.editor();
      await waitFor('the stored text in the editor', async () => JSON.stringify(await ui.paragraphs()) === JSON.stringify(SHOWN));
      assert.deepEqual(await ui.bold(), ['night']);

      const stored = (await app.call('get_document_word_counts')).ok[chapter.id];
      const counted = (await app.call('count_words', { text: SHOWN.join('\n') })).ok;
      assert.deepEqual(stored, [counted.words, counted.chars]);
    } finally {
      await app.close();
    }
  });

  it('shows links to a document of the book as links, as those to the web', async () => {
    const book = createBook(folder, 'Linked');
    const [, harbour, chapter] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Harbour', docType: 'chapter', position: 0 } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Voyage', docType: 'chapter', position: 1 } },
    ]).map((a) => a.ok);
    const link = (text, attrs) => ({ type: 'text', text, marks: [{ type: 'link', attrs }] });
    const body = {
      type: 'doc',
      content: [
        {
          type: 'paragraph',
          content: [
            { type: 'text', text: 'See ' },
            link('the harbour', { href: null, linkType: 'internal', docId: harbour.id }),
            { type: 'text', text: ' and ' },
            link('the chart', { href: 'https://example.org/chart', linkType: 'external', docId: null }),
          ],
        },
      ],
    };
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: chapter.id, content: JSON.stringify(body) } },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(chapter.id));
      await waitFor('both links in the editor', async () => (await app.texts('.editor-mount a.se-link')).join('|') === 'the harbour|the chart');
      const looks = await app.session.execute(`
        const look = (e) => { const s = getComputedStyle(e); return { line: s.textDecorationLine, color: s.color }; };
        return { text: look(document.querySelector('.editor-mount .tiptap-editor p')), links: [...document.querySelectorAll('.editor-mount a.se-link')].map(look) };`);
      for (const [i, look] of looks.links.entries()) {
        assert.match(look.line, /underline/, `link ${i}: ${JSON.stringify(look)}`);
        assert.notEqual(look.color, looks.text.color, `link ${i} in the text's colour`);
      }
      await app.screenshot('editor-links');
    } finally {
      await app.close();
    }
  });
});
