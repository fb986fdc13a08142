// The inspector's and binder's own parts in the real window: today's words growing as the author
// types, the synopsis field's dragged height kept for the next document, the binder's "Backing up…"
// while a backup runs, and the panes' widths dragged and kept in the settings.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, dragInWindow, makeSandbox, startApp, waitFor } from './harness.mjs';

describe('the inspector and the panes', () => {
  const folder = booksFolder();
  let app;
  let docs;
  before(async () => {
    const book = createBook(folder, 'Tidewater');
    docs = addDocuments(book, [
      { name: 'Morning', docType: 'chapter', text: 'The tide was out.' },
      { name: 'Evening', docType: 'chapter', text: 'The tide came back.' },
    ]);
    const sandbox = makeSandbox();
    mkdirSync(join(sandbox.home, 'Documents'), { recursive: true }); // where backups go by default
    app = await startApp({ sandbox, args: [book.dbPath] });
    await app.session.click(await app.row(docs[0]));
    await waitFor('the chapter', async () => (await app.editorText())?.includes('The tide was out'));
  });
  after(async () => {
    await app?.close();
  });

  const drag = (css, dx, dy) => dragInWindow(app, css, dx, dy);

  const width = (css) => app.session.execute('return Math.round(document.querySelector(arguments[0]).getBoundingClientRect().width)', [css]);
  const styledWidth = (css) => app.session.execute('return Math.round(parseFloat(getComputedStyle(document.querySelector(arguments[0])).width))', [css]);
  const setting = async (key) => (await app.call('get_global_config')).ok[key];

  it('shows today’s words in the Draft row, lit up a moment as they grow', async () => {
    const today = async () => Number((await app.text('[data-testid="today-words"]'))?.replace(/\D/g, '') ?? NaN);
    const before = await waitFor('today’s words', async () => {
      const n = await today();
      return Number.isFinite(n) && { n };
    });
    await app.session.execute(
      `window.__lit = false;
       new MutationObserver(() => { if (document.querySelector('[data-testid="today-words"].inspector-grew')) window.__lit = true; })
         .observe(document.body, { subtree: true, attributes: true, childList: true });`,
    );
    await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'));
    await app.pressKeysInWindow('End');
    await app.typeInWindow(' Gulls wheeled over the mud flats.');
    await waitFor('today’s words to grow', async () => (await today()) >= before.n + 6, 30000);
    await waitFor('the number lit up', () => app.session.execute('return window.__lit'));
    await waitFor('the light to go', () => app.session.execute('return !document.querySelector(".inspector-grew")'));
    assert.match(await app.text('.inspector-draft'), /Total Written Today/);
  });

  it('keeps the synopsis field’s dragged height for the next document', async () => {
    const height = () => app.session.execute('return Math.round(document.querySelector(".inspector .inspector-text").getBoundingClientRect().height)');
    const first = await height();
    await drag('.inspector .inspector-grip', 0, 90);
    await waitFor('the height kept', async () => {
      const stored = Number(await app.session.execute('return localStorage.getItem("tavlen.inspector.synopsisHeight")'));
      return stored > first + 40;
    });
    const dragged = await height();
    assert.ok(Math.abs(dragged - (first + 90)) <= 3, `${first} dragged 90 down: ${dragged}`);
    await app.session.click(await app.row(docs[1]));
    await waitFor('the next document', async () => (await app.editorText())?.includes('came back'));
    await waitFor('the next synopsis at the kept height', async () => Math.abs((await height()) - dragged) <= 2);
  });

  it('shows “Backing up…” in the binder while a backup runs', async () => {
    await app.session.execute(
      `window.__backingUp = false;
       new MutationObserver(() => { if (document.querySelector('.binder-foot')?.textContent === 'Backing up…') window.__backingUp = true; })
         .observe(document.body, { subtree: true, childList: true, characterData: true });`,
    );
    await app.chooseFromMenuBar('File', ...Array(6).fill('Down'), 'Return');
    await waitFor('the backup message', async () => (await app.text('.toast')) === 'Backup complete.', 60000);
    assert.equal(await app.session.execute('return window.__backingUp'), true);
    await waitFor('the binder’s foot to clear', async () => !(await app.session.execute('return !!document.querySelector(".binder-foot")')));
  });

  // [pane, its edge, how far the edge is dragged, how much wider the pane grows, its setting]
  const panes = [
    ['.workspace-body > .binder', '.pane-edge-binder', 100, 100, 'binder_width'],
    ['.workspace-body > .inspector', '.pane-edge-inspector', -60, 60, 'inspector_width'],
  ];
  for (const [pane, edge, dx, grows, key] of panes) {
    it(`keeps the width the author drags ${pane} to in "${key}"`, async () => {
      const before = await width(pane);
      const styled = await styledWidth(pane);
      await drag(edge, dx, 0);
      await waitFor(`"${key}" kept`, async () => Math.abs((await setting(key)) - (styled + grows)) <= 3);
      assert.ok(Math.abs((await width(pane)) - (before + grows)) <= 3);
    });
  }
});
