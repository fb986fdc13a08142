// The sharing service's features in the real window, switched on with "1" under "tavlen.world" in
// the page's local storage and a restart: the home screen's board (its events request fails
// quietly on the tests' ".test" address), the invitation card in a book, its settings switch, and
// the export dialog's beta readers' tab. A build without a service address shows none of it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';

// The address the tested build carries, from its CMake cache.
function buildServiceUrl() {
  const cache = join(dirname(dirname(process.env.TAVLEN_BIN ?? '')), 'CMakeCache.txt');
  if (!existsSync(cache)) return '';
  return (readFileSync(cache, 'utf8').match(/^TAVLEN_SERVICE_URL:STRING=(.*)$/m)?.[1] ?? '').trim();
}
const serviceUrl = buildServiceUrl();

const shows = (app, css) => app.session.execute('return !!document.querySelector(arguments[0])', [css]);

// Sets the flag in the page's storage and starts the application again on the same sandbox.
async function restartWithFlag(app, args = []) {
  await app.session.execute("localStorage.setItem('tavlen.world', '1')");
  await app.quit();
  return startApp({ sandbox: app.sandbox, args });
}

function prepareBook(folder, name) {
  const book = createBook(folder, name);
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'Title Page', docType: 'title_page', position: 0 } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'The Lamp-post', docType: 'chapter', position: 1 } },
  ]);
  const [title, chapter] = made.slice(1).map((a) => a.ok?.id);
  assert.ok(title && chapter, JSON.stringify(made));
  runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: title, content: docJson('FRONT MATTER TITLE') } },
    { cmd: 'update_document_content', args: { id: chapter, content: docJson('Snow fell on the wood.') } },
  ]);
  return book;
}

describe('Tavlen World', () => {
  const folder = booksFolder();

  it('shows the board on the home screen only with the flag and an address; folding is kept', async () => {
    let app = await startApp();
    try {
      assert.equal(await shows(app, '.world-board'), false);
      app = await restartWithFlag(app);
      if (!serviceUrl) {
        assert.equal(await shows(app, '.world-board'), false);
        return;
      }
      await app.query('.world-board');
      const sprint = await app.text('.world-board-sprint');
      assert.match(sprint, /^(Writing sprint.*On now, \d+ min left|Next sprint.*Starts in \d+ min)$/);
      await waitFor('the places line', async () => (await app.text('.world-board-places')) === 'Lounge · Writing Hall · Library · Circles');
      await app.screenshot('world-board');

      await app.clickOn('button[aria-label="Fold Tavlen World"]');
      await app.query('.world-board-folded');
      const folded = await app.text('.world-board-folded');
      assert.match(folded, /^Tavlen World · (sprint on now, \d+ min left|next sprint in \d+ min)$/);
      assert.equal(await shows(app, '.world-board-sprint'), false);
      await app.quit();
      app = await startApp({ sandbox: app.sandbox });
      await app.query('.world-board-folded');
      assert.equal(await shows(app, '.world-board-sprint'), false);
    } finally {
      await app.close();
    }
  });

  it('offers the invitation card in a book, asks after three closes, copies the invite, and goes with the setting', async () => {
    const book = prepareBook(folder, 'Lantern');
    let app = await startApp({ args: [book.dbPath] });
    try {
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      assert.equal(await shows(app, '.world-card-round'), false);
      app = await restartWithFlag(app, [book.dbPath]);
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      if (!serviceUrl) {
        assert.equal(await shows(app, '.world-card-round'), false);
        return;
      }
      // Each close hides the card for three hours; the storage is put back as another window would.
      const unhide = () =>
        app.session.execute(`const n = JSON.parse(localStorage.getItem('tavlen.world.nudge'));
          localStorage.setItem('tavlen.world.nudge', JSON.stringify({ ...n, hiddenUntil: 0 }));
          window.dispatchEvent(new StorageEvent('storage', { key: 'tavlen.world.nudge' }));`);
      for (let i = 0; i < 3; i++) {
        if (i > 0) await unhide();
        await app.clickOn('button.world-card-round');
        await waitFor('the card', async () => (await app.text('.world-card h2')) === 'Step through');
        if (i === 0) await app.screenshot('world-card');
        await app.clickOn('.world-card button[aria-label="Close"]');
      }
      await waitFor('the question', async () => (await app.text('.world-card h2')) === 'Hide it for a few days?');
      assert.equal(await shows(app, '.world-card-round'), false);
      await app.clickText('.world-card button', 'Keep it');
      await app.query('button.world-card-round');
      assert.deepEqual(JSON.parse(await app.session.execute("return localStorage.getItem('tavlen.world.nudge')")), { hiddenUntil: 0, streak: 0 });

      await app.clickOn('button.world-card-round');
      await app.clickText('.world-card button', 'Copy invite');
      await waitFor('the copied label', async () => (await app.text('.world-card-invite-label')) === 'Invite copied');
      await app.clickOn('button.world-card-round');

      await app.pressKeysInWindow('ctrl+comma');
      await waitFor('the settings dialog', () => shows(app, '[data-tour=settings-modal]'));
      const switched = await app.session.execute(`const label = [...document.querySelectorAll('[data-tour=settings-modal] label')]
          .find((l) => l.textContent.includes('Show Tavlen World suggestions'));
        label?.querySelector('input[role=switch]')?.click();
        return !!label;`);
      assert.ok(switched);
      await waitFor('the card gone', async () => !(await shows(app, '.world-card-round')));
    } finally {
      await app.close();
    }
  });

  it("shares the readers' copy from the export dialog and saves it as a Word file without front matter", async () => {
    const book = prepareBook(folder, 'Wardrobe');
    let app = await startApp({ args: [book.dbPath] });
    try {
      app = await restartWithFlag(app, [book.dbPath]);
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      await app.pressKeysInWindow('ctrl+e');
      await app.query('[data-testid="export_dialog"]');
      const tabs = await app.texts('.export-dialog [role="tab"]');
      if (!serviceUrl) {
        assert.deepEqual(tabs, ['Format', 'Contents', 'Metadata']);
        return;
      }
      await app.clickText('.export-dialog [role="tab"]', 'Beta readers');
      await app.query('.export-beta-note');
      assert.equal(
        await app.text('.export-beta-note'),
        '1 chapter. Opens Tavlen World in your browser, where you choose the circle to put it in.',
      );
      await app.screenshot('world-beta-readers');

      const output = join(folder, 'Wardrobe (for readers).docx');
      await app.clickText('.export-beta button', "Or save the readers' copy as a Word file…");
      await app.answerFileDialog(output);
      await waitFor('the copy saved', async () => ((await app.text('.export-result')) ?? '').startsWith('Exported: Wardrobe (for readers).docx'), 60000);
      const xml = spawnSync('unzip', ['-p', output, 'word/document.xml'], { encoding: 'utf8' }).stdout;
      assert.ok(xml.includes('Snow fell on the wood.'));
      assert.ok(!xml.includes('FRONT MATTER TITLE'));

      await app.button('Share with beta readers in Tavlen World');
      await app.clickText('.export-beta button', 'Share with beta readers in Tavlen World');
      await waitFor('the failure', async () => ((await app.text('.export-result')) ?? '').startsWith("Couldn't reach Tavlen World"), 60000);

      // Nothing ticked: nothing to share.
      await app.clickText('.export-dialog [role="tab"]', 'Contents');
      await app.query('.export-contents-list input[type="checkbox"]');
      await app.session.execute("document.querySelectorAll('.export-contents-list input[type=checkbox]').forEach((box) => box.click())");
      await app.clickText('.export-dialog [role="tab"]', 'Beta readers');
      await app.query('.export-beta-note');
      await app.clickText('.export-beta button', 'Share with beta readers in Tavlen World');
      await waitFor('the refusal', async () => (await app.text('.export-result')) === 'Nothing to share: the Draft has no chapters for readers yet.');
    } finally {
      await app.close();
    }
  });
});
