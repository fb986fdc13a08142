// The outliner's container card lists its first five children, then "+N more inside ›", which
// steps into the container.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

describe('a container card in the outliner', () => {
  const folder = booksFolder();

  it('lists its first five children and steps in from "+2 more inside ›"', async () => {
    const book = createBook(folder, 'Nets');
    const [, part] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Harbour', docType: 'part', position: 0 } },
    ]);
    const [, nets] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: part.ok.id, name: 'Mending', docType: 'folder', position: 0 } },
    ]);
    const names = ['One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven'];
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      ...names.map((name, position) => ({ cmd: 'create_document', args: { parentId: nets.ok.id, name, docType: 'scene', position } })),
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(book.draftId));
      await app.session.click(await app.button('Outliner'));
      const card = `.outliner-card[data-card-id="${nets.ok.id}"]`;
      await waitFor('the folder card with its first children', async () => (await app.texts(`${card} .outliner-peek-name`)).length === 5);
      assert.deepEqual(await app.texts(`${card} .outliner-peek-name`), names.slice(0, 5));
      await app.screenshot('outliner-container-card');
      await app.clickText(`${card} button`, '+2 more inside ›');
      await waitFor('the folder’s own cards', async () => (await app.texts('.outliner-card .outliner-title')).join() === names.join());
    } finally {
      await app.close();
    }
  });
});
