// The start screen with no book open: the shelf of recent books (without the books kept in the
// application's own data folder), removing one from the shelf, opening one with a click, and the
// document page that follows; and the empty shelf of a first start with its new-project form.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { makeSandbox, runTool, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';

function on(app) {
  const s = app.session;
  const el = async (what, script, ...args) => Object.values(await waitFor(what, () => s.execute(script, args)))[0];
  return {
    el,
    text: (css) => s.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]),
    texts: (css) => s.execute('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', [css]),
    button: (label) =>
      el(
        `the button ${label}`,
        'return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0])',
        label,
      ),
  };
}

describe('the start screen', () => {
  it('shows the recent books, removes one from the shelf and opens another', async () => {
    const sandbox = makeSandbox();
    mkdirSync(sandbox.appData, { recursive: true });
    const answers = runTool(
      [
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
      const ui = on(app);
      await waitFor('the shelf of recent projects', () =>
        app.session.execute('return !!document.querySelector(\'.start-shelf[aria-label="Recent projects"]\')'),
      );
      assert.equal(await ui.text('.start-shelf h2'), 'Recent Projects');
      // Newest first; the book in the application's data folder is not on the shelf.
      assert.deepEqual(await ui.texts('.shelf-title'), ['Lighthouse', 'Harbour']);
      // Their details arrived: no cover yet, so the placeholder says where to add one.
      await waitFor('the books\' details', async () =>
        (await ui.texts('.shelf-placeholder-hint')).length === 2,
      );
      await app.screenshot('start-shelf');

      // Removing Harbour takes it off the shelf and the recent list, and leaves the book alone.
      await app.session.click(await ui.button('Remove Harbour from recents'));
      await waitFor('Harbour gone from the shelf', async () => (await ui.texts('.shelf-title')).join() === 'Lighthouse');
      await waitFor('Harbour gone from the recent list', async () => {
        const recent = (await app.call('get_recent_projects')).ok;
        return recent.length === 2 && !recent.some((p) => p.startsWith(harbour));
      });
      assert.ok(existsSync(join(harbour, 'Harbour.tavlen')));

      // A click on Lighthouse opens it; with no document chosen the page says what to do.
      await app.session.click(await ui.el('the Lighthouse cover', 'return document.querySelector(".shelf-book .shelf-cover")'));
      await waitFor('Lighthouse open', async () => (await ui.text('.project-title')) === 'Lighthouse');
      assert.match((await app.call('get_current_file')).ok, /Lighthouse\.tavlen$/);
      await waitFor('the empty state', async () => (await ui.text('.page-empty')) === 'Select a document from the Binder');
      assert.equal(await ui.text('.start-screen'), null);

      // A new chapter shows its badge and title; a click on the title renames it.
      await app.session.click(await ui.button('Add to Draft'));
      await app.session.click(await ui.button('Chapter'));
      const title = await ui.el('the title', 'return document.querySelector(".page-title")');
      await waitFor('the chapter\'s page', async () => (await ui.text('.page-title'))?.startsWith('New Chapter'));
      assert.equal((await ui.text('.page-badge')).toLowerCase(), 'chapter');
      await app.session.click(title);
      const field = await ui.el('the title field', 'return document.querySelector(\'input[aria-label="Document title"]\')');
      await app.session.execute('arguments[0].value = ""', [field]);
      await app.session.sendKeys(field, 'Landfall' + ENTER);
      await waitFor('the renamed chapter', async () =>
        (await app.call('get_all_documents')).ok.some((d) => d.name === 'Landfall'),
      );
      await waitFor('the new title', async () => (await ui.text('.page-title'))?.startsWith('Landfall'));
      await app.screenshot('document-page');
    } finally {
      await app.close();
    }
  });

  it('shows an empty shelf on a first start, with the new-project form behind "Your first book"', async () => {
    const app = await startApp();
    try {
      const ui = on(app);
      await waitFor('the empty shelf', async () => (await ui.text('.start-shelf h2')) === 'Your Bookshelf');
      assert.equal(
        await app.session.execute('return document.querySelector(".start-shelf").getAttribute("aria-label")'),
        'Your bookshelf',
      );
      assert.equal(await ui.texts('.shelf-empty').then((t) => t.length), 3);
      await app.session.click(await ui.el('Your first book', 'return document.querySelector("button.shelf-empty")'));
      const name = await ui.el('the name field', 'return document.querySelector(\'input[placeholder="Project name"]\')');
      await app.session.sendKeys(name, 'Atlas');
      // No folder chosen yet: Create waits for one.
      assert.equal(await app.session.execute('return [...document.querySelectorAll("button")].find((b) => b.textContent === "Create").disabled'), true);
      assert.equal(await ui.text('.start-form-path'), 'Click Browse to choose where to save this project');
      await app.session.click(await ui.button('Cancel'));
      await waitFor('the form closed', async () => (await ui.text('.start-form')) === null);
    } finally {
      await app.close();
    }
  });
});
