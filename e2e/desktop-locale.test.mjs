// The window on a German desktop (LANG=de_DE.UTF-8), whose toolkit takes the locale from the
// environment with its decimal comma: a PDF exported through the export dialog that qpdf accepts,
// and an EPUB that EPUBCheck accepts, whose style sheet writes its numbers with a point; Writing
// Stats in the desktop's language.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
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

      // Writing Stats names the heat map's months in the desktop's language, as it does its days.
      await app.session.execute('window.__tavlenEvent("menu:writing-stats")');
      await app.query('.heat-map .heat-month');
      const months = await app.texts('.heat-month');
      // Of a year's months, three at least are named apart from English ones (Mär, Mai, Okt, Dez).
      assert.ok(months.length >= 11, months.join());
      assert.deepEqual(months.filter((m) => ['Mar', 'May', 'Oct', 'Dec'].includes(m)), [], months.join());
      assert.ok(months.filter((m) => /^(Mär|März|Mai|Okt|Dez)\.?$/.test(m)).length >= 3, months.join());
    } finally {
      await app.close();
    }
  });
});

describe('a German author\'s first book', () => {
  it('is written in German, as the wizard shows, with its spelling and design in German', async () => {
    const app = await startApp({ firstRun: true, env: german });
    const wizard = "[role=dialog][aria-label='Set up Tavlen']";
    const step = () => app.session.execute(`return Number(document.querySelector("${wizard}")?.dataset.step ?? -1)`);
    try {
      await waitFor('the wizard', () => app.session.execute('return !!document.querySelector(arguments[0])', [wizard]));
      const last = await app.session.execute('return Number(document.querySelector("[aria-label^=\'Step \']").getAttribute("aria-label").split(" of ")[1]) - 1');
      while ((await step()) < last) {
        const now = await step();
        await app.clickOn(`${wizard} .setup-forward`);
        await waitFor(`step ${now + 1}`, async () => (await step()) === now + 1);
        if (now + 1 === 4) {
          await waitFor('the spelling in German', () => app.session.execute('return document.querySelector(\'button[aria-label="Language"]\')?.value === "de-de"'));
        }
      }
      await app.clickText(`${wizard} .setup-book-card`, 'Start a new bookAn empty Draft, ready for chapter one');
      await app.runOn('.setup-book-title', 'arguments[0].focus()');
      await app.typeInWindow('Die Flut');
      assert.equal(await app.session.execute('return document.querySelector(\'select[aria-label="The book\\\'s language"]\').value'), 'de-de');
      await app.clickText(`${wizard} .setup-forward`, 'Create my book');
      await waitFor('the book open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      await waitFor('the book in German', async () => (await app.call('get_project_style')).ok?.book_metadata?.language === 'de');
      // Its design prints German words: the contents page's title, and chapter numbers as figures
      // rather than English number words.
      const style = (await app.call('get_project_style')).ok;
      assert.deepEqual([style.special_pages.toc.title_text, style.chapter_header.number_format], ['Inhalt', 'arabic']);
    } finally {
      await app.close();
    }
  });
});

// A German desktop of the older kind, whose characters are Latin-1 and not UTF-8: a book brought
// in from an EPUB on the start screen keeps its title's letters in its folder on disk, its
// imported folder and its title page.
describe('a Latin-1 desktop', () => {
  const folder = booksFolder();
  const latin1 = { LANG: 'de_DE.ISO-8859-1', LC_ALL: 'de_DE.ISO-8859-1' };

  it('imports an EPUB whose title is not ASCII under its own letters', async () => {
    const locales = spawnSync('locale', ['-a'], { encoding: 'utf8' }).stdout.split('\n');
    assert.ok(locales.includes('de_DE.iso88591'), 'de_DE.ISO-8859-1 is not generated: run scripts/install-deps.sh');
    const title = 'Größe – Ångström';
    const markdown = join(folder, 'source.md');
    writeFileSync(markdown, `% ${title}\n% Jürgen Öß\n\n# Erstes Kapitel\n\nDer Nebel lag über dem Fluss.\n`);
    const epub = join(folder, 'Größe.epub');
    const made = spawnSync('pandoc', [markdown, '-o', epub], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    const books = join(folder, 'books');
    mkdirSync(books);

    const app = await startApp({ env: latin1 });
    try {
      // The window's own process runs under the locale, not only the harness that started it.
      const environment = readFileSync(`/proc/${app.pid()}/environ`, 'latin1').split('\0');
      assert.ok(environment.includes('LC_ALL=de_DE.ISO-8859-1'), environment.join(' '));
      await waitFor('the empty shelf', async () => (await app.text('.start-shelf h2')) === 'Your Bookshelf' && (await app.text('.shelf-note')) !== null);
      await app.session.click(await app.button('Import it'));
      await app.session.click(await app.button('Browse for a manuscript'));
      await app.answerFileDialog(epub, { open: true });
      await waitFor('the suggested name', () => app.session.execute('return document.querySelector("input[placeholder=\'Project name\']").value === "Größe"'));
      await app.session.click(await app.element('return [...document.querySelectorAll(".start-form-row button")].find((b) => b.textContent === "Browse…" && !b.getAttribute("aria-label"))'));
      await app.answerFileDialog(books, { folder: true });
      await app.session.click(await app.button('Import'));
      await waitFor('the notice', async () => (await app.text('.toast'))?.startsWith('Your book is in.'));
      assert.deepEqual(readdirSync(books), ['Größe']);
      assert.ok(existsSync(join(books, 'Größe', 'Größe.tavlen')), readdirSync(join(books, 'Größe')).join(', '));
      const docs = await app.docs();
      const names = docs.filter((d) => d.doc_type === 'folder' || d.doc_type === 'title_page').map((d) => `${d.doc_type}: ${d.name}`);
      assert.deepEqual(names.sort(), [`folder: ${title}`, 'title_page: Title Page', `title_page: ${title}`].sort());
      await app.screenshot('latin1-import');
    } finally {
      await app.close();
    }
  });
});
