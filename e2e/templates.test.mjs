// Project templates in the real window: the start screen's "From Template File…" makes a book
// from a template chosen in the system's file dialog, and the book opens with the notice.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, runTool, startApp, waitFor } from './harness.mjs';

describe('project templates', () => {
  const folder = booksFolder();

  it('creates a book from a template file on the start screen', async () => {
    const template = join(folder, 'cosy.tavlentemplate');
    const [created] = runTool([{ cmd: 'create_project', args: { name: 'Source', parentDir: folder } }]);
    assert.ok(created.ok, JSON.stringify(created));
    const answers = runTool([
      { cmd: 'open_project', args: { path: created.ok.dbPath } },
      { cmd: 'create_document', args: { parentId: created.ok.draftId, name: 'Harbour', docType: 'chapter', position: 9 } },
      { cmd: 'export_project_as_template', args: { destPath: template, templateName: 'Cosy', description: '', creatorName: 'Ann' } },
    ]);
    for (const answer of answers) assert.ok('ok' in answer, JSON.stringify(answer));

    const app = await startApp();
    const s = app.session;
    try {
      await app.clickOn('button.shelf-empty');
      await s.click(await app.button('From Template File…'));
      await s.click(await app.button('Browse for a template'));
      await app.answerFileDialog(template, { open: true });
      await waitFor('the template chosen', async () => (await app.text('.start-form-path')) === template);
      await s.sendKeys(await app.query('input[placeholder="Project name"]'), 'Second Book');
      await s.click(await app.element('return document.querySelectorAll(".start-form-row button")[1]'));
      await app.answerFileDialog(folder, { folder: true });
      await waitFor('the folder chosen', async () => (await app.texts('.start-form-path'))[1] === folder);
      await s.click(await app.button('Create'));
      await waitFor('the notice', async () => (await app.text('.toast')) === 'Created from template "Cosy" by Ann.');
      const harbour = await app.documentNamed('Harbour');
      await app.row(harbour.id);
      assert.equal((await app.call('get_project_title')).ok, 'Second Book');
      await app.screenshot('template-created');
    } finally {
      await app.close();
    }
  });
});
