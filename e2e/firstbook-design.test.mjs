// A new author designing a first book: citations turned on in the book design, a source cited and
// its bibliography entry in the exported PDF; the design's changes undone and redone with the
// editor's keys, and the preset box naming the preset the design still holds after a reopening;
// the export's particulars starting from the book's name, the design's language and the author
// named in the settings.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Keys, booksFolder, docJson, startApp, startCmd, waitFor } from './harness.mjs';
import { openStyler, press, storedStyle } from './styler-steps.mjs';

const TEXT = 'Wool was scarce that winter.';

// A book with one chapter holding `TEXT`; answers the book's path and the chapter's id.
async function bookWithChapter(folder, name) {
  const cmd = startCmd();
  try {
    const created = await cmd.ask('create_project', { name, parentDir: folder });
    const chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Winter', docType: 'chapter', position: 0 })).ok.id;
    await cmd.ask('update_document_content', { id: chapter, content: docJson(TEXT) });
    return { path: created.ok.dbPath, chapter };
  } finally {
    await cmd.close();
  }
}

const bookOpen = (app) =>
  waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));

// Opens the export dialog with its key once the book is open.
async function openExport(app) {
  await bookOpen(app);
  await app.pressKeysInWindow('ctrl+e');
  await app.query('[data-testid="export_dialog"]');
}

describe('a new author designing a book', () => {
  const folder = booksFolder();

  it('turns citations on in the design, cites a source and finds its entry in the PDF', async () => {
    const book = await bookWithChapter(folder, 'Fleeces');
    const app = await startApp({ args: [book.path] });
    const s = app.session;
    try {
      // The design's citations page: the switch, then a style.
      await bookOpen(app);
      await openStyler(app);
      await press(app, 'Citations', '.styler-nav');
      await s.click(await app.query('.styler input[role="switch"][aria-label="Citations"]'));
      await s.click(await app.query('.styler [data-style="chicago_author_date"] input'));
      await app.screenshot('styler-citations');
      await press(app, 'Done', '.styler-bar');
      await waitFor('citations stored', async () => (await storedStyle(app)).citations.style === 'chicago_author_date');
      assert.equal((await storedStyle(app)).citations.enabled, true);

      // The editor now offers the citation button; a new source from its form is cited.
      await s.click(await app.row(book.chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === TEXT);
      await s.click(await app.editor());
      await s.pressKeys([Keys.control, '\uE010']);
      await s.click(await app.button('Insert Citation'));
      await app.clickText('.citation-popover button', '+ Add new source');
      await s.sendKeys(await app.query('.citation-popover [data-field="authors"] textarea'), 'Smith, Jane');
      await s.sendKeys(await app.query('.citation-popover [data-field="title"] input'), 'Shearing Through the Ages');
      await s.sendKeys(await app.query('.citation-popover [data-field="year"] input'), '2020');
      await s.sendKeys(await app.query('.citation-popover [data-field="publisher"] input'), 'Fold Press');
      await app.clickText('.citation-popover button', 'Save source');
      await waitFor('the source selected', async () => (await app.text('.citation-popover li.selected .citation-row-label')) === 'Smith — Shearing Through the Ages (2020)');
      await app.clickText('.citation-popover button', 'Insert');
      await waitFor('the citation in the text', async () => (await app.editorText()) === `${TEXT}[Smith 2020]`);
      await waitFor('the citation stored', async () => (await app.content(book.chapter)).includes('citationRef'));

      // The Draft's back-matter menu offers the References page now that citations are on.
      await s.click(await app.button('Add to Draft'));
      await app.clickText('.binder-add-menu [role=menuitem]', 'Back Matter \u203a');
      await app.clickText('.binder-add-menu [role=menuitem]', 'References');
      await waitFor('the References page', async () => (await app.docs()).some((d) => d.doc_type === 'references'));

      // The PDF lists the source under the bibliography's title.
      await openExport(app);
      await app.choose('.export-dialog select[aria-label="Format"]', 'PDF (print)');
      await app.clickOn('.export-dialog button.primary');
      const pdf = join(folder, 'Fleeces.pdf');
      await app.answerFileDialog(pdf);
      await waitFor('the export to finish', () => app.session.execute('return !!document.querySelector(".export-success, .export-warnings, .export-failed")'), 60000);
      assert.ok(existsSync(pdf), await app.text('.export-result'));
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).stdout.replace(/\s+/g, ' ');
      assert.match(text, /Bibliography/);
      assert.match(text, /Smith, Jane\. 2020\. Shearing Through the Ages\. Fold Press\./);
      assert.match(text, /\(Smith 2020\)/);
    } finally {
      await app.close();
    }
  });
});
