// The "Export as Template" dialog in the real window, opened from the window's File menu: the
// trimmed name, the save dialog cancelled and answered, the written template checked with unzip,
// and the menu item doing nothing while no book is open.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, sleep, startApp, waitFor } from './harness.mjs';

const dialogShows = (app) => app.session.execute('return !!document.querySelector(\'[role="dialog"][aria-label="Export as Template"]\')');
const exportButton = (app) =>
  app.session.execute('return [...document.querySelectorAll("button")].find((b) => b.textContent === "Choose Location & Export")?.disabled ?? null');
// File → "Export as Template…", the sixth item (after New Project, New Window, Open, Save, Save As);
// the menu opens with its first item chosen.
const chooseExportTemplate = (app) => app.chooseFromMenuBar('File', ...Array(5).fill('Down'), 'Return');

describe('export as template', () => {
  const folder = booksFolder();

  it('exports the open book as a template file under the trimmed name', async () => {
    const book = createBook(folder, 'Cozy');
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await app.row(book.draftId);
      await chooseExportTemplate(app);
      await waitFor('the dialog with the focus in the name', () => s.execute('return document.activeElement?.id === "template-name"'));
      const name = await app.query('#template-name');
      await s.sendKeys(name, '   ');
      assert.equal(await exportButton(app), true);
      await s.sendKeys(name, 'Cozy Starter  ');
      await s.sendKeys(await app.query('#template-creator'), '  Ann ');
      assert.equal(await exportButton(app), false);
      await app.screenshot('template-dialog');

      // A cancelled save dialog leaves the dialog as it was, without a message.
      await s.click(await app.button('Choose Location & Export'));
      await waitFor('the save dialog', async () => (await app.windowCount()) > 1);
      await app.pressKeysInWindow('Escape');
      await waitFor('the save dialog to close', async () => (await app.windowCount()) === 1);
      await waitFor('the dialog ready again', async () => (await exportButton(app)) === false);
      assert.equal(await dialogShows(app), true);
      assert.equal(await app.text('[aria-label="Export as Template"] [role=alert]'), null);

      const path = join(folder, 'cozy-starter.tavlentemplate');
      await s.click(await app.button('Choose Location & Export'));
      await app.answerFileDialog(path);
      await waitFor('the notice', async () => (await app.text('.toast')) === 'Exported "Cozy Starter" as a template.');
      assert.equal(await dialogShows(app), false);
      const manifest = JSON.parse(execFileSync('unzip', ['-p', path, 'template.json'], { encoding: 'utf8' }));
      assert.equal(manifest.template_name, 'Cozy Starter');
      assert.equal(manifest.creator_name, 'Ann');
      await app.screenshot('template-exported');
    } finally {
      await app.close();
    }
  });

  it('opens nothing from the menu while no book is open', async () => {
    const app = await startApp();
    try {
      await app.query('button.shelf-empty');
      await chooseExportTemplate(app).catch(() => {});
      await sleep(1000);
      assert.equal(await dialogShows(app), false);
      assert.equal(existsSync(join(folder, 'template.tavlentemplate')), false);
    } finally {
      await app.close();
    }
  });
});
