// The book's design in the real window: a design stored in the book reaches the editor, a change
// made through the page is stored shortly after, and a change made just before Ctrl+Q is in the
// book when it opens again.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { booksFolder, startApp, startCmd, waitFor } from './harness.mjs';

const QUOTE = 'The lamps came on one by one along the harbour wall.';

// A chapter whose only block is a quotation, which the book sets in its body font.
const quoteDoc = (text) =>
  JSON.stringify({ type: 'doc', content: [{ type: 'blockquote', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] }] });

// The stored design of the book open in the window.
const storedStyle = async (app) => (await app.call('get_project_style')).ok;

// True once the page has a face of `family` that has finished loading.
const faceLoaded = (app, family) =>
  app.session.execute(
    `return [...document.fonts].some((f) => f.family.replace(/["']/g, '') === arguments[0] && f.status === 'loaded')`,
    [family],
  );

describe('the book design', () => {
  const folder = booksFolder();
  let book = null;
  let chapter;
  before(async () => {
    // A book whose stored design names Lora as its body font, set through the command tool.
    const cmd = startCmd();
    try {
      const created = await cmd.ask('create_project', { name: 'Lanterns', parentDir: folder });
      book = created.ok.dbPath;
      chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Dusk', docType: 'chapter', position: 0 })).ok.id;
      await cmd.ask('update_document_content', { id: chapter, content: quoteDoc(QUOTE) });
      const style = (await cmd.ask('get_project_style')).ok;
      assert.deepEqual(await cmd.ask('save_project_style', { config: { ...style, body_font: 'lora' } }), { ok: null });
    } finally {
      await cmd.close();
    }
  });

  it('opens with the stored design, stores a change 400 ms later and keeps one made just before quitting', async () => {
    let app = await startApp({ args: [book] });
    try {
      await app.session.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === QUOTE);
      // The quotation is set in the book's body font, and that face is loaded.
      await waitFor('the body font in the editor', async () =>
        /^'?Lora'?, serif/.test(
          await app.session.execute("return getComputedStyle(document.querySelector('.tiptap-editor blockquote p')).fontFamily"),
        ),
      );
      await waitFor('the Lora face', () => faceLoaded(app, 'Lora'));
      assert.equal(await app.session.execute('return window.__tavlenStyle.config().body_font'), 'lora');
      await app.screenshot('style-body-font-lora');

      // A change made to the store as the styler makes it is in the book shortly after.
      await app.session.execute('window.__tavlenStyle.change({ body_size_pt: 12.5 })');
      await waitFor('the change stored', async () => (await storedStyle(app)).body_size_pt === 12.5);
      assert.equal((await storedStyle(app)).body_font, 'lora');

      // A change made just before quitting is saved on the way out.
      await app.session.execute("window.__tavlenStyle.change({ colors: { accent: '#123456' } })");
      assert.equal(await app.quit(), 0);
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book] });
    try {
      await app.row(chapter);
      const style = await storedStyle(app);
      assert.equal(style.colors.accent, '#123456');
      assert.equal(style.body_size_pt, 12.5);
      await waitFor('the design loaded into the page', () =>
        app.session.execute("return window.__tavlenStyle.config().colors.accent === '#123456'"),
      );
    } finally {
      await app.close();
    }
  });
});
