// The window on a German desktop (LANG=de_DE.UTF-8), whose toolkit takes the locale from the
// environment with its decimal comma: a PDF exported through the export dialog that qpdf accepts,
// and an EPUB that EPUBCheck accepts, whose style sheet writes its numbers with a point.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';

const german = { LANG: 'de_DE.UTF-8', LC_ALL: 'de_DE.UTF-8' };

function prepareBook(folder, name) {
  const book = createBook(folder, name);
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'Low Tide', docType: 'chapter', position: 0 } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'High Water', docType: 'chapter', position: 1 } },
  ]);
  const [one, two] = made.slice(1).map((a) => a.ok?.id);
  assert.ok(one && two, JSON.stringify(made));
  const saved = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: one, content: docJson('The tide went out at dusk.', 'The gulls came back.') } },
    { cmd: 'update_document_content', args: { id: two, content: docJson('The water rose over the quay.') } },
  ]);
  assert.ok(saved.every((a) => a.ok !== undefined), JSON.stringify(saved));
  return book;
}

// Exports through the export dialog, opened with its key, to `output` in the format (and EPUB
// target) chosen; fails when the dialog reports a failure.
async function exportAs(app, output, format, target) {
  await app.pressKeysInWindow('ctrl+e');
  await app.query('[data-testid="export_dialog"]');
  await app.choose('.export-dialog select[aria-label="Format"]', format);
  if (target) await app.choose('.export-dialog select[aria-label="Target"]', target);
  await app.clickOn('.export-dialog button.primary');
  await app.answerFileDialog(output);
  await waitFor(`the ${format} export to finish`, () => app.session.execute('return !!document.querySelector(".export-success, .export-warnings, .export-failed")'), 60000);
  assert.equal(await app.session.execute('return !!document.querySelector(".export-failed")'), false, await app.text('.export-result'));
  assert.ok(existsSync(output), output);
  await app.clickText('.export-dialog button', 'Close');
  await waitFor('the dialog to close', () => app.session.execute('return !document.querySelector(".export-dialog")'));
}

describe('a German desktop', () => {
  const folder = booksFolder();

  it('exports a PDF qpdf accepts and an EPUB EPUBCheck accepts, its style sheet without decimal commas', async () => {
    const book = prepareBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath], env: german });
    try {
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));

      const pdf = join(folder, 'Harbour-print.pdf');
      await exportAs(app, pdf, 'PDF (print)');
      const qpdf = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
      assert.equal(qpdf.status, 0, qpdf.stdout + qpdf.stderr);
      const text = spawnSync('pdftotext', [pdf, '-'], { encoding: 'utf8' });
      assert.ok(text.stdout.includes('The gulls came back.'), text.stdout + text.stderr);

      const epub = join(folder, 'Harbour.epub');
      await exportAs(app, epub, 'EPUB', 'Generic');
      const check = spawnSync('java', ['-XX:TieredStopAtLevel=1', '-XX:+UseSerialGC', '-jar', '/usr/share/java/epubcheck.jar', epub], { encoding: 'utf8' });
      assert.equal(check.status, 0, check.stdout + check.stderr);
      const sheets = spawnSync('unzip', ['-p', epub, '*.css'], { encoding: 'utf8' });
      assert.equal(sheets.status, 0, sheets.stderr);
      assert.ok(/font-size: *[0-9.]+(pt|em)/.test(sheets.stdout), sheets.stdout.slice(0, 2000));
      // A colour's channels are listed with commas; any other comma between digits is a decimal comma.
      const commas = sheets.stdout.replace(/rgba?\([^)]*\)/g, '').match(/[^\n]*\d,\d[^\n]*/g);
      assert.equal(commas, null, commas?.join('\n'));
    } finally {
      await app.close();
    }
  });
});
