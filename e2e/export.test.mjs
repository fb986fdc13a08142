// The export dialog end to end: Ctrl+E on a book of two chapters, one with a picture that has no
// description and one with a picture whose file is missing; an EPUB for one store written where the
// save dialog says and checked by EPUBCheck, its notes naming both pictures; the choices kept for the next opening and the book's particulars, which start from its name,
// saved with its style; a PDF and a manuscript DOCX checked by qpdf and LibreOffice, the PDF's
// message gone once the format changes; the whole project as a Markdown folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { tmpdir } from 'node:os';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

// A one-pixel PNG, stored in the book's picture folder under the name of its content.
function storePicture(book) {
  const bytes = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64');
  const name = `${createHash('sha256').update(bytes).digest('hex')}.png`;
  const assets = join(dirname(book.dbPath), '.tavlen-assets');
  mkdirSync(assets, { recursive: true });
  writeFileSync(join(assets, name), bytes);
  return name;
}

// A book of two chapters, the second showing a picture whose file is gone; with `undescribed`, the
// first shows a picture with no alt text or caption.
function prepareBook(folder, name, { undescribed = false } = {}) {
  const book = createBook(folder, name);
  const tide = JSON.stringify({
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'The tide went out.' }] },
      ...(undescribed ? [{ type: 'image', attrs: { src: storePicture(book) } }] : []),
    ],
  });
  const picture = JSON.stringify({
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'The gulls came back.' }] },
      { type: 'image', attrs: { src: 'gone.png' } },
    ],
  });
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'Low Tide', docType: 'chapter', position: 0 } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'High Water', docType: 'chapter', position: 1 } },
  ]);
  const [one, two] = made.slice(1).map((a) => a.ok?.id);
  assert.ok(one && two, JSON.stringify(made));
  const saved = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: one, content: tide } },
    { cmd: 'update_document_content', args: { id: two, content: picture } },
  ]);
  assert.ok(saved.every((a) => a.ok !== undefined), JSON.stringify(saved));
  return book;
}

// Waits for the book to open, then opens the dialog with its key.
async function openDialog(app) {
  await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
  await app.pressKeysInWindow('ctrl+e');
  await app.query('[data-testid="export_dialog"]');
}

describe('the export dialog', () => {
  const folder = booksFolder();

  it('opens with Ctrl+E, lists the missing picture, exports an EPUB EPUBCheck accepts, keeps the choices and saves the title', async () => {
    const book = prepareBook(folder, 'Harbour', { undescribed: true });
    const app = await startApp({ args: [book.dbPath] });
    try {
      await openDialog(app);
      assert.equal(await app.text('[data-testid="export_dialog"] [role="tab"][aria-selected="true"]'), 'Format');
      await waitFor('the missing picture listed', async () => ((await app.text('[aria-label="Problems found"]')) ?? '').includes('gone.png'));

      await app.choose('select[aria-label="Format"]', 'EPUB');
      // Stores and flavours by their names.
      const options = (label) => app.texts(`.export-dialog select[aria-label="${label}"] option`);
      assert.deepEqual(await options('Target'), ['Generic', 'Apple', 'Kindle', 'Kobo']);
      await app.choose('select[aria-label="Format"]', 'DOCX');
      assert.deepEqual(await options('Flavour'), ['Word', 'InDesign']);
      await app.choose('select[aria-label="Format"]', 'EPUB');
      await app.choose('select[aria-label="Target"]', 'Kindle');
      await app.clickOn('.export-dialog button.primary');
      const output = join(folder, 'Harbour-kindle.epub');
      await app.answerFileDialog(output);
      await waitFor('the export to finish', async () => ((await app.text('.export-result')) ?? '') !== '', 60000);
      assert.ok(existsSync(output), await app.text('.export-result'));
      const check = spawnSync('java', ['-XX:TieredStopAtLevel=1', '-XX:+UseSerialGC', '-jar', '/usr/share/java/epubcheck.jar', output], { encoding: 'utf8' });
      assert.equal(check.status, 0, check.stdout + check.stderr);
      // The export carries on past the missing picture, leaves it out of the text and says so, and
      // names the picture it could only mark as decorative.
      assert.equal(await app.session.execute('return !!document.querySelector(".export-warnings")?.textContent.includes("gone.png")'), true);
      const notes = await app.texts('.export-warnings li');
      assert.ok(notes.some((note) => note.startsWith('\u201cLow Tide\u201d has a picture with no alt text or caption (picture 1 of its text)')), notes.join('\n'));

      // Opened again, the dialog has the choices of the last export.
      await app.clickText('.export-dialog button', 'Close');
      await waitFor('the dialog to close', () => app.session.execute('return !document.querySelector(".export-dialog")'));
      await app.pressKeysInWindow('ctrl+e');
      await app.query('.export-dialog select[aria-label="Target"]');
      assert.equal(await app.session.execute('return document.querySelector(".export-dialog select[aria-label=Target]").value'), 'kindle');

      // A title changed on the Metadata tab reaches the stored style after the save delay.
      await app.clickText('.export-dialog [role="tab"]', 'Metadata');
      const title = await app.query('.export-dialog input[aria-label="Title"]');
      assert.equal(await app.session.execute('return document.querySelector(".export-dialog input[aria-label=Title]").value'), 'Harbour');
      await app.runOn('.export-dialog input[aria-label=Title]', 'arguments[0].select()');
      await app.session.sendKeys(title, 'Harbour Lights');
      await waitFor('the title saved', async () => (await app.call('get_project_style')).ok?.book_metadata?.title === 'Harbour Lights');
    } finally {
      await app.close();
    }
  });

  // Exports through the open dialog to `output` with the format (and DOCX manuscript form) chosen.
  async function exportAs(app, output, format, manuscript = false) {
    await app.choose('.export-dialog select[aria-label="Format"]', format);
    if (manuscript) {
      const box = await app.byText('.export-dialog label', 'Standard manuscript format');
      await app.session.click(box);
      await app.query('.export-dialog select[aria-label="Paper"]');
    }
    await app.clickOn('.export-dialog button.primary');
    await app.answerFileDialog(output);
    await waitFor(`the ${format} export to finish`, () => app.session.execute('return !!document.querySelector(".export-success, .export-warnings, .export-failed")'), 60000);
    assert.equal(await app.session.execute('return !!document.querySelector(".export-failed")'), false, await app.text('.export-result'));
    assert.ok(existsSync(output), output);
  }

  it('exports a PDF qpdf accepts and a manuscript DOCX LibreOffice converts', async () => {
    const book = prepareBook(folder, 'Lighthouse');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await openDialog(app);

      const pdf = join(folder, 'Harbour-print.pdf');
      await exportAs(app, pdf, 'PDF (print)');
      // Notes or not, the dialog says where the file went and offers its folder; notes that say the
      // same of several chapters come as one line.
      await app.screenshot('export-pdf-notes');
      assert.equal(await app.text('.export-success'), `Exported to ${pdf}. Show in Folder`);
      const notes = await app.texts('.export-warnings li');
      const order = notes.filter((note) => note.includes('placed above your front matter'));
      assert.equal(order.length, 1, notes.join('\n'));
      assert.ok(order[0].startsWith('\u201cLow Tide\u201d and \u201cHigh Water\u201d (2 documents): each is a chapter document'), order[0]);
      const qpdf = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
      assert.equal(qpdf.status, 0, qpdf.stdout + qpdf.stderr);

      // The PDF's message goes once another format is chosen.
      await app.choose('.export-dialog select[aria-label="Format"]', 'DOCX');
      await waitFor('the PDF message gone', () => app.session.execute('return !document.querySelector(".export-success, .export-warnings, .export-failed")'));

      const docx = join(folder, 'Harbour-manuscript.docx');
      await exportAs(app, docx, 'DOCX', true);
      const out = mkdtempSync(join(tmpdir(), 'tavlen-docx-'));
      // A LibreOffice that died at its start, making nothing, is run once more on a fresh profile.
      const said = [];
      for (let run = 0; run < 2 && !existsSync(join(out, 'Harbour-manuscript.pdf')); run++) {
        const profile = mkdtempSync(join(tmpdir(), 'tavlen-lo-'));
        const converted = spawnSync(
          'soffice',
          [`-env:UserInstallation=file://${profile}`, '--headless', '--convert-to', 'pdf', '--outdir', out, docx],
          { encoding: 'utf8', timeout: 120000 },
        );
        said.push(`run ${run + 1}: ${converted.stdout}${converted.stderr}`);
      }
      assert.ok(existsSync(join(out, 'Harbour-manuscript.pdf')), said.join('\n'));
    } finally {
      await app.close();
    }
  });

  it('exports the whole project as a Markdown folder where the folder dialog says, and sums it up', async () => {
    const book = prepareBook(folder, 'Moorings');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await openDialog(app);
      await app.choose('.export-dialog select[aria-label="Format"]', 'Markdown');
      await app.session.click(await app.byText('.export-dialog label', 'Export the whole project'));
      await app.button('Export Project Folder');
      await app.clickOn('.export-dialog button.primary');
      const destination = join(folder, 'markdown-out');
      mkdirSync(destination, { recursive: true });
      await app.answerFileDialog(destination, { folder: true });
      const toast = await waitFor('the summary', async () => ((await app.text('.toast')) ?? '').startsWith('Exported') && app.text('.toast'), 60000);
      const today = new Date();
      const date = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
      const name = `Moorings (Tavlen export ${date})`;
      // The two chapters and the new book's title and copyright pages.
      assert.equal(toast, `Exported 4 documents to "${name}" (1 missing from the project and skipped)`);
      assert.ok(existsSync(join(destination, name, 'Draft', '01 Low Tide.md')));
      assert.ok(existsSync(join(destination, name, 'Research')));
    } finally {
      await app.close();
    }
  });
});
