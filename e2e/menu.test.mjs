// The window's menu bar, item by item: each item of the application's own, chosen from the
// keyboard through the real menu bar, does what it says in the window; Save As makes a copy that
// the window goes on in with every document; without a book the items that need one are disabled.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, fillNewProjectDialog, makeSandbox, runTool, startApp, waitFor } from './harness.mjs';

const shows = (app, css) => app.session.execute('return !!document.querySelector(arguments[0])', [css]);
const showsNot = async (app, css) => !(await shows(app, css));
const selectedTab = (app) => app.text('.settings-tabs [aria-selected="true"]');

// Chooses the item `downs` places below the first of `menu` (the menu opens on its first item).
const choose = (app, menu, downs) => app.chooseFromMenuBar(menu, ...Array(downs).fill('Down'), 'Return');

// Waits for `css` to show, then to go again after `leave`: Escape, or the same item chosen again.
async function showsThenLeaves(app, css, leave) {
  await waitFor(`${css} to show`, () => shows(app, css));
  if (leave === 'Escape') return app.escapeUntil(`${css} to go`, () => showsNot(app, css));
  await leave();
  await waitFor(`${css} to go`, () => showsNot(app, css));
}

describe('the menu bar', () => {
  const folder = booksFolder();
  const sandbox = makeSandbox();
  const opened = join(sandbox.root, 'opened.txt');
  let app;
  let book;
  let docs;
  before(async () => {
    // A stand-in for the system's opener that notes what it was asked to open.
    writeFileSync(join(sandbox.root, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`);
    chmodSync(join(sandbox.root, 'xdg-open'), 0o755);
    mkdirSync(join(sandbox.home, 'Documents'), { recursive: true }); // where backups go by default
    book = createBook(folder, 'Quay');
    docs = addDocuments(book, [
      { name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' },
      { name: 'The Storm', docType: 'chapter', text: 'The wind came at night.' },
    ]);
    app = await startApp({ sandbox, args: [book.dbPath], env: { PATH: `${sandbox.root}:${process.env.PATH}` } });
    await app.session.click(await app.row(docs[0]));
    await waitFor('the chapter in the editor', async () => (await app.editorText())?.includes('Mara waited'));
  });
  after(async () => {
    await app?.close();
  });

  // [menu, places below its first item, item, what it does seen in the window, what comes first]
  const rows = [
    ['Tavlen', 1, 'Settings…', async () => {
      await waitFor('the settings on Appearance', async () => (await selectedTab(app)) === 'Appearance');
      await showsThenLeaves(app, '.settings-modal', () => app.clickText('.settings-modal button', 'Cancel'));
    }],
    ['File', 0, 'New Project…', () => showsThenLeaves(app, '[role="dialog"][aria-label="New Project"]', 'Escape')],
    ['File', 2, 'Open…', () => app.cancelFileDialog()],
    ['File', 3, 'Save', async () => {
      const seen = await waitFor('the save status to show saving, then saved', async () => {
        const statuses = await app.session.execute('return window.__statuses');
        return statuses.includes('Saved') && statuses;
      });
      const shown = seen.filter((text, i) => text && text !== seen[i - 1]);
      assert.ok(shown.indexOf('Saving…') >= 0 && shown.indexOf('Saving…') < shown.lastIndexOf('Saved'), shown.join(', '));
    }],
    ['File', 5, 'Export as Template…', async () => {
      await waitFor('the template dialog', () => shows(app, '#template-name'));
      await app.clickText('.import-template button', 'Cancel');
      await waitFor('the template dialog to close', () => showsNot(app, '#template-name'));
    }],
    ['File', 6, 'Back Up Now', () => waitFor('the backup message', async () => (await app.text('.toast')) === 'Backup complete.', 60000)],
    ['File', 7, 'Export…', () => showsThenLeaves(app, '[data-testid="export_dialog"]', 'Escape')],
    ['Edit', 7, 'Find…', () => showsThenLeaves(app, '.find-bar', 'Escape'), async () => app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'))],
    ['Edit', 8, 'Find in Project…', () => waitFor('the project search', () => shows(app, '.project-search'))],
    ['View', 0, 'Toggle Styles', () => showsThenLeaves(app, '.styler', () => choose(app, 'View', 0))],
    ['View', 1, 'Outliner', () => showsThenLeaves(app, '.outliner', () => choose(app, 'View', 1))],
    ['View', 2, 'Codex', () => showsThenLeaves(app, '.codex-view', () => choose(app, 'View', 2))],
    ['View', 3, 'Find in the Codex…', () => showsThenLeaves(app, '[aria-label="Find in the Codex"]', 'Escape')],
    ['View', 4, 'Continuous View', () => showsThenLeaves(app, '.continuous-view', () => choose(app, 'View', 4))],
    ['View', 5, 'Timeline', () => showsThenLeaves(app, '.timeline-view', () => choose(app, 'View', 5))],
    ['View', 6, 'Toggle Binder', async () => {
      await waitFor('the binder to hide', () => showsNot(app, '.binder'));
      await choose(app, 'View', 6);
      await waitFor('the binder back', () => shows(app, '.binder'));
    }],
    ['View', 7, 'Toggle Inspector', async () => {
      await waitFor('the inspector to hide', () => showsNot(app, '.inspector'));
      await choose(app, 'View', 7);
      await waitFor('the inspector back', () => shows(app, '.inspector'));
    }],
    ['View', 8, 'Focus Mode', async () => {
      await waitFor('binder and inspector hidden', async () => (await showsNot(app, '.binder')) && showsNot(app, '.inspector'));
      await choose(app, 'View', 8);
      await waitFor('binder and inspector back', async () => (await shows(app, '.binder')) && shows(app, '.inspector'));
    }],
    ['View', 9, 'Writing Stats', () => showsThenLeaves(app, '.writing-stats', () => choose(app, 'View', 9))],
    ['View', 10, 'Show Formatting Marks', async () => {
      const marks = async () => (await app.call('get_global_config')).ok.show_invisibles === true;
      await waitFor('the formatting marks on', marks);
      await choose(app, 'View', 10);
      await waitFor('the formatting marks off', async () => !(await marks()));
    }],
    ['Help', 0, 'Tavlen Wiki…', () =>
      waitFor('the help pages opened', () => existsSync(opened) && readFileSync(opened, 'utf8').trim() === 'https://tavlen.app/wiki')],
    ['Help', 1, 'Report a Bug / Send Feedback…', async () => {
      await waitFor('the settings on Report', async () => (await selectedTab(app)) === 'Report');
      await showsThenLeaves(app, '.settings-modal', 'Escape');
    }],
  ];

  for (const [menu, downs, label, seen, prepare] of rows) {
    it(`${menu} ▸ ${label}`, async () => {
      await app.session.execute(
        `window.__statuses = [];
         window.__statusWatch?.disconnect();
         window.__statusWatch = new MutationObserver(() =>
           window.__statuses.push(document.querySelector('.save-status')?.textContent ?? ''));
         window.__statusWatch.observe(document.body, { subtree: true, childList: true, characterData: true });`,
      );
      if (prepare) await prepare();
      await choose(app, menu, downs);
      await seen();
    });
  }

  it('Edit ▸ Undo and Redo take back what was typed and bring it again', async () => {
    await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'));
    await app.pressKeysInWindow('End');
    await app.typeInWindow(' Gulls');
    await waitFor('the typed word', async () => (await app.editorText())?.includes('water. Gulls'));
    await choose(app, 'Edit', 0);
    await waitFor('the word taken back', async () => !(await app.editorText())?.includes('Gulls'));
    await choose(app, 'Edit', 1);
    await waitFor('the word again', async () => (await app.editorText())?.includes('water. Gulls'));
  });

  it('File ▸ Save As makes a copy that the window goes on in, with every document', async () => {
    await waitFor('the typed word saved', async () => JSON.stringify(await app.content(docs[0])).includes('Gulls'));
    const before = await app.docs();
    const contents = await Promise.all(before.map((d) => app.content(d.id)));
    await choose(app, 'File', 4);
    await app.answerFileDialog(join(folder, 'Quay second'));
    const copyFile = join(folder, 'Quay second', 'Quay second.tavlen');
    await waitFor('the window on the copy', async () => (await app.call('get_current_file')).ok === copyFile);
    const after = await app.docs();
    assert.deepEqual(after.map((d) => [d.id, d.name]), before.map((d) => [d.id, d.name]));
    assert.deepEqual(await Promise.all(after.map((d) => app.content(d.id))), contents);
    // The book that was open is left as it was, and free for another window.
    const [openedOld, oldContent] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'get_document_content', args: { id: docs[1] } },
    ]);
    assert.ok(openedOld.ok, JSON.stringify(openedOld));
    assert.match(JSON.stringify(oldContent.ok), /The wind came at night/);
    assert.match(JSON.stringify(await app.content(docs[1])), /The wind came at night/);
  });

  it('File ▸ New Project… with a book open makes a new book in its dialog and goes on in it', async () => {
    await choose(app, 'File', 0);
    const dialog = '[role="dialog"][aria-label="New Project"]';
    await fillNewProjectDialog(app, 'Breakwater', folder);
    await waitFor('the new book open', async () => (await app.text('.project-title')) === 'Breakwater');
    assert.equal((await app.call('get_current_file')).ok, join(folder, 'Breakwater', 'Breakwater.tavlen'));
    // The dialog closes once the new book has loaded, a moment after its title shows.
    await waitFor('the dialog closed', async () => !(await shows(app, dialog)));
  });

  it('without a book, the items that need one are disabled', async () => {
    await choose(app, 'File', 8);
    await waitFor('the project to close', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "false"'));
    // Six items stay enabled (New Project, New Window, Open, Save, Back Up Now, Close Project), so
    // the sixth step down comes round to the first; with Save As, Export as Template and Export…
    // enabled it would stop on Back Up Now.
    await choose(app, 'File', 6);
    await waitFor('the new-project form', () => shows(app, '.start-form'));
    assert.equal(await shows(app, '[role="dialog"][aria-label="New Project"]'), false);
  });
});
