// The export dialog's contents list: ticking a chapter again takes back its scenes unticked
// before, "Export the whole Draft" follows the list, and "Leave Out Struck Text" shows only for a
// Draft that holds struck-through text.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

const struck = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Gone', marks: [{ type: 'strike' }] }] }] });

describe('the export dialog’s contents', () => {
  const folder = booksFolder();

  it('ticks a chapter with its scenes and shows the struck-text option only when there is some', async () => {
    const book = createBook(folder, 'Ledger');
    const [, chapter] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Accounts', docType: 'chapter', position: 0 } },
    ]);
    const [, one, two] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: chapter.ok.id, name: 'Debit', docType: 'scene', position: 0 } },
      { cmd: 'create_document', args: { parentId: chapter.ok.id, name: 'Credit', docType: 'scene', position: 1 } },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      const option = () => app.session.execute('return [...document.querySelectorAll(".export-check")].some((l) => l.textContent.trim() === "Leave Out Struck Text")');
      const openDialog = async () => {
        await app.pressKeysInWindow('ctrl+e');
        await app.query('[data-testid="export_dialog"]');
      };
      await openDialog();
      assert.equal(await option(), false);

      await app.clickText('.export-dialog [role="tab"]', 'Contents');
      const box = (name) =>
        app.element(
          'return [...document.querySelectorAll(".export-contents label")].find((l) => l.textContent.trim() === arguments[0])?.querySelector("input")',
          name,
        );
      const ticked = (name) =>
        app.session.execute('return [...document.querySelectorAll(".export-contents label")].find((l) => l.textContent.trim() === arguments[0])?.querySelector("input")?.checked ?? null', [name]);
      assert.equal(await ticked('Export the whole Draft'), true);
      await app.session.click(await box('Credit'));
      assert.equal(await ticked('Export the whole Draft'), false);
      await app.session.click(await box('Accounts'));
      await waitFor('the scenes hidden', async () => (await ticked('Debit')) === null);
      await app.session.click(await box('Accounts'));
      await waitFor('both scenes ticked again', async () => (await ticked('Debit')) === true && (await ticked('Credit')) === true);
      await app.session.click(await box('Credit'));
      await app.session.click(await box('Export the whole Draft'));
      await waitFor('everything ticked with the whole Draft', async () => (await ticked('Credit')) === true && (await ticked('Export the whole Draft')) === true);
      await app.escapeUntil('the dialog closed', () => app.session.execute('return !document.querySelector(".export-dialog")'));

    } finally {
      await app.close();
    }

    // A scene with struck text brings the option.
    const [, saved] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: two.ok.id, content: struck } },
    ]);
    assert.ok('ok' in saved, JSON.stringify(saved));
    const again = await startApp({ args: [book.dbPath] });
    try {
      await again.row(one.ok.id);
      await again.pressKeysInWindow('ctrl+e');
      await again.query('[data-testid="export_dialog"]');
      await waitFor('the struck-text option', () =>
        again.session.execute('return [...document.querySelectorAll(".export-check")].some((l) => l.textContent.trim() === "Leave Out Struck Text")'),
      );
    } finally {
      await again.close();
    }
  });
});
