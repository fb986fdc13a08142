// A new book's opening pages and a front-matter page added from the binder's Add to Draft menu.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, startApp, waitFor } from './harness.mjs';

describe('special pages', () => {
  const folder = booksFolder();
  const book = createBook(folder, 'Lighthouse');

  it('shows the opening pages and adds an epigraph that opens in the editor', async () => {
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      const rowNames = () => app.texts('[data-row-id]');
      await waitFor('the opening pages in the binder', async () => {
        const names = (await rowNames()).join('|');
        return names.includes('Title Page') && names.includes('Copyright');
      });

      // Add to Draft → Front Matter → Epigraph.
      await app.session.click(await app.button('Add to Draft'));
      const entry = (text) =>
        app.element('return [...document.querySelectorAll(".binder-menu button")].find((b) => b.textContent.replace("›", "").trim() === arguments[0])', text);
      await app.session.click(await entry('Front Matter'));
      await app.screenshot('special-pages-front-matter-menu');
      await app.session.click(await entry('Epigraph'));

      const epigraph = await app.documentNamed('Epigraph');
      assert.equal(epigraph.doc_type, 'epigraph');
      assert.equal(epigraph.parent_id, book.draftId);
      await app.row(epigraph.id);
      await waitFor('the epigraph to open', async () => (await app.text('.inspector-name')) === 'Epigraph');
      await app.editor();
      await app.screenshot('special-pages-epigraph-open');

      // The Draft keeps its order: the epigraph follows the last page, after the title and copyright.
      const draft = (await app.docs()).filter((d) => d.parent_id === book.draftId).sort((a, b) => a.position - b.position);
      assert.deepEqual(draft.map((d) => d.name), ['Title Page', 'Copyright', 'Epigraph']);
    } finally {
      await app.close();
    }
  });
});
