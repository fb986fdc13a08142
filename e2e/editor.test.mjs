// Writing in the real window: a chapter added from the binder, two paragraphs typed with straight
// quotes and two hyphens that become curly quotes and an em dash, a word made bold, undo and
// redo, the autosave, and after a restart the same text with its bold word, stored with the back
// end's word count of that text.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Keys, createBook, sleep, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const LEFT = '\uE012';

const TYPED = `He said "hello" -- and left.${ENTER}'Twas a quiet night`;
const SHOWN = ['He said \u201chello\u201d \u2014 and left.', '\u2019Twas a quiet night'];

function on(app) {
  const s = app.session;
  const el = async (what, script, ...args) => Object.values(await waitFor(what, () => s.execute(script, args)))[0];
  return {
    row: (id) => el(`the binder row ${id}`, 'return document.querySelector(`[data-row-id="${arguments[0]}"] .binder-name`)', id),
    button: (label) =>
      el(`the button ${label}`, 'return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0])', label),
    editor: () => el('the editor', 'return document.querySelector(".editor-mount .tiptap-editor")'),
    // The editor's paragraphs as shown, and the texts shown bold.
    paragraphs: () => s.execute('return [...document.querySelectorAll(".editor-mount .tiptap-editor > p")].map((p) => p.textContent)'),
    bold: () => s.execute('return [...document.querySelectorAll(".editor-mount .tiptap-editor strong")].map((b) => b.textContent)'),
    // The stored body: its paragraphs' texts and the texts marked bold.
    async stored(id) {
      const answer = await app.call('get_document_content', { id });
      const body = answer.ok ? JSON.parse(answer.ok) : { content: [] };
      const runs = (body.content ?? []).map((block) => block.content ?? []);
      return {
        paragraphs: runs.map((texts) => texts.map((t) => t.text ?? '').join('')),
        bold: runs.flat().filter((t) => (t.marks ?? []).some((m) => m.type === 'bold')).map((t) => t.text),
      };
    },
  };
}

describe('writing in the editor', () => {
  let folder;
  before(() => (folder = mkdtempSync(join(tmpdir(), 'tavlen-books-'))));
  after(() => rmSync(folder, { recursive: true, force: true }));

  it('keeps typed text with curly quotes, a dash and a bold word through undo, redo and a restart', async () => {
    const book = createBook(folder, 'Harbour');
    let app = await startApp({ args: [book.dbPath] });
    let chapter;
    try {
      const ui = on(app);
      await ui.row(book.draftId);
      await app.session.click(await ui.button('Add to Draft'));
      await app.session.click(await ui.button('Chapter'));
      chapter = await waitFor('the new chapter', async () =>
        (await app.call('get_all_documents')).ok.find((d) => d.name === 'New Chapter'),
      );
      await waitFor('the chapter in the editor', async () =>
        (await app.session.execute('return document.querySelector(".inspector-name")?.textContent')) === 'New Chapter',
      );

      const editor = await ui.editor();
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
      await app.pressKeysInWindow('ctrl+q');
      await waitFor('the application to exit', () => app.exitStatus() !== null);
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book.dbPath] });
    try {
      const ui = on(app);
      await app.session.click(await ui.row(chapter.id));
      await ui.editor();
      await waitFor('the stored text in the editor', async () => JSON.stringify(await ui.paragraphs()) === JSON.stringify(SHOWN));
      assert.deepEqual(await ui.bold(), ['night']);

      const stored = (await app.call('get_document_word_counts')).ok[chapter.id];
      const counted = (await app.call('count_words', { text: SHOWN.join('\n') })).ok;
      assert.deepEqual(stored, [counted.words, counted.chars]);
    } finally {
      await app.close();
    }
  });
});
