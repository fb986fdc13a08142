// The start screen with no book open: the shelf of recent books (without the books kept in the
// application's own data folder), removing one from the shelf, opening one with a click, and the
// document page that follows; and the empty shelf of a first start with its new-project form.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { makeSandbox, runTool, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';

describe('the start screen', () => {
  it('shows the recent books, removes one from the shelf and opens another', async () => {
    const sandbox = makeSandbox();
    mkdirSync(sandbox.appData, { recursive: true });
    const answers = runTool(
      [
        // A book whose name differs from another's only in letter case is a book of its own.
        { cmd: 'create_project', args: { name: 'lighthouse', parentDir: sandbox.books } },
        { cmd: 'create_project', args: { name: 'Harbour', parentDir: sandbox.books } },
        { cmd: 'create_project', args: { name: 'Tour Book', parentDir: sandbox.appData } },
        { cmd: 'create_project', args: { name: 'Lighthouse', parentDir: sandbox.books } },
      ],
      sandbox,
    );
    assert.ok(answers.every((a) => a.ok), JSON.stringify(answers));
    const harbour = join(sandbox.books, 'Harbour');
    const app = await startApp({ sandbox });
    try {
      await waitFor('the shelf of recent projects', () =>
        app.session.execute('return !!document.querySelector(\'.start-shelf[aria-label="Recent projects"]\')'),
      );
      assert.equal(await app.text('.start-shelf h2'), 'Recent Projects');
      // Newest first; the book in the application's data folder is not on the shelf.
      assert.deepEqual(await app.texts('.shelf-title'), ['Lighthouse', 'Harbour', 'lighthouse']);
      // Their details arrived: no cover yet, so the placeholder says where to add one.
      await waitFor('the books\' details', async () =>
        (await app.texts('.shelf-placeholder-hint')).length === 3,
      );
      await app.screenshot('start-shelf');

      // Removing Harbour takes it off the shelf and the recent list, and leaves the book alone.
      await app.session.click(await app.button('Remove Harbour from recents'));
      await waitFor('Harbour gone from the shelf', async () => (await app.texts('.shelf-title')).join() === 'Lighthouse,lighthouse');
      await waitFor('Harbour gone from the recent list', async () => {
        const recent = (await app.call('get_recent_projects')).ok;
        return recent.length === 3 && !recent.some((p) => p.startsWith(harbour));
      });
      assert.ok(existsSync(join(harbour, 'Harbour.tavlen')));

      // A click on Lighthouse opens it; with no document chosen the page says what to do.
      await app.clickOn('.shelf-book .shelf-cover');
      await waitFor('Lighthouse open', async () => (await app.text('.project-title')) === 'Lighthouse');
      assert.match((await app.call('get_current_file')).ok, /Lighthouse\.tavlen$/);
      await waitFor('the empty state', async () => (await app.text('.page-empty')) === 'Select a document from the Binder');
      assert.equal(await app.text('.start-screen'), null);

      // A new chapter shows its badge and title; a click on the title renames it.
      await app.addToDraft('Chapter');
      const title = await app.query('.page-title');
      await waitFor('the chapter\'s page', async () => (await app.text('.page-title'))?.startsWith('New Chapter'));
      assert.equal((await app.text('.page-badge')).toLowerCase(), 'chapter');
      await app.session.click(title);
      const field = await app.query('input[aria-label="Document title"]');
      await app.session.execute('arguments[0].value = ""', [field]);
      await app.session.sendKeys(field, 'Landfall' + ENTER);
      await app.documentNamed('Landfall');
      await waitFor('the new title', async () => (await app.text('.page-title'))?.startsWith('Landfall'));
      await app.screenshot('document-page');
    } finally {
      await app.close();
    }
  });

  it('shows an empty shelf on a first start, with the new-project form behind "Your first book"', async () => {
    const app = await startApp();
    try {
      // The heading shows at once; the empty shelf once the recent books have been read.
      await waitFor('the empty shelf', async () => (await app.text('.start-shelf h2')) === 'Your Bookshelf' && (await app.text('.shelf-note')) !== null);
      assert.equal(
        await app.session.execute('return document.querySelector(".start-shelf").getAttribute("aria-label")'),
        'Your bookshelf',
      );
      assert.equal(await app.texts('.shelf-empty').then((t) => t.length), 3);
      await app.clickOn('button.shelf-empty');
      const name = await app.query('input[placeholder="Project name"]');
      await app.session.sendKeys(name, 'Atlas');
      // No folder chosen yet: Create waits for one.
      assert.equal(await app.session.execute('return [...document.querySelectorAll("button")].find((b) => b.textContent === "Create").disabled'), true);
      assert.equal(await app.text('.start-form-path'), 'Click Browse to choose where to save this project');
      await app.session.click(await app.button('Cancel'));
      await waitFor('the form closed', async () => (await app.text('.start-form')) === null);
    } finally {
      await app.close();
    }
  });
});
