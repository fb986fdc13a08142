// The outliner's container card lists its first five children, then "+N more inside ›", which
// steps into the container.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

describe('a container card in the outliner', () => {
  const folder = booksFolder();

  // A folder and a chapter with seven scenes each: both are containers. Stepping into the chapter
  // shows it leading its scenes.
  it('lists its first five children and steps in from "+2 more inside ›"', async () => {
    const book = createBook(folder, 'Nets');
    const [, part] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Harbour', docType: 'part', position: 0 } },
    ]);
    const [, nets, knots] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: part.ok.id, name: 'Mending', docType: 'folder', position: 0 } },
      { cmd: 'create_document', args: { parentId: part.ok.id, name: 'Knots', docType: 'chapter', position: 1 } },
    ]);
    const names = ['One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven'];
    const rows = [
      { what: 'a folder', id: nets.ok.id, inside: names.map((name) => `${name} (folder)`), shown: (n) => n },
      { what: 'a chapter', id: knots.ok.id, inside: names.map((name) => `${name} (chapter)`), shown: (n) => ['Knots', ...n] },
    ];
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      ...rows.flatMap((row) =>
        row.inside.map((name, position) => ({ cmd: 'create_document', args: { parentId: row.id, name, docType: 'scene', position } })),
      ),
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(book.draftId));
      await app.session.click(await app.button('Outliner'));
      for (const row of rows) {
        const card = `.outliner-card[data-card-id="${row.id}"]`;
        await waitFor(`${row.what}'s card with its first children`, async () => (await app.texts(`${card} .outliner-peek-name`)).length === 5);
        assert.deepEqual(await app.texts(`${card} .outliner-peek-name`), row.inside.slice(0, 5), row.what);
        if (row.what === 'a chapter') {
          assert.ok((await app.texts(`${card} button`)).includes('7 scenes inside ›'), row.what);
          await app.screenshot('outliner-chapter-card');
        }
        await app.clickText(`${card} button`, '+2 more inside ›');
        await waitFor(`${row.what}'s own cards`, async () => (await app.texts('.outliner-card .outliner-title')).join() === row.shown(row.inside).join());
        await app.clickText('.outliner-crumbs button', 'Outliner');
        await waitFor('the book again', async () => (await app.texts(`${card} .outliner-peek-name`)).length === 5);
      }
    } finally {
      await app.close();
    }
  });
});
