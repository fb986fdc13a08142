// The styler's picture rows: a scene-break picture, a chapter ornament, a page background and a
// fore-edge artwork, each chosen with "Choose image…" through the system's file dialog, stored in
// the book's design and printed: seen on the PDF's page (pdftoppm) and packed in an EPUB that
// EPUBCheck accepts.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, decodePng, e2eOutput, pngOf, runTool, startApp, waitFor } from './harness.mjs';
import { press, storedStyle } from './styler-steps.mjs';

const para = (text) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
const chapter = JSON.stringify({ type: 'doc', content: [para('The boats came in at dusk.'), { type: 'sceneBreak' }, para('By morning the quay was empty.')] });

const RED = [220, 20, 20];
const BLUE = [20, 40, 220];
const GREEN = [30, 200, 60];
const MAGENTA = [230, 0, 230];

// How many pixels of a rendered page are within a few steps of `colour`.
function pixelsOf(picture, [r, g, b]) {
  let count = 0;
  for (let y = 0; y < picture.height; y++) {
    for (let x = 0; x < picture.width; x++) {
      const [pr, pg, pb] = picture.pixel(x, y);
      if (Math.abs(pr - r) < 24 && Math.abs(pg - g) < 24 && Math.abs(pb - b) < 24) count++;
    }
  }
  return count;
}

describe('the styler’s picture rows', () => {
  const folder = booksFolder();

  it('choose pictures through the file dialog that reach the PDF and the EPUB', async () => {
    const art = join(folder, 'art');
    mkdirSync(art, { recursive: true });
    const files = {
      break: join(art, 'break.png'),
      ornament: join(art, 'ornament.png'),
      background: join(art, 'paper.png'),
      edge: join(art, 'edge.png'),
    };
    writeFileSync(files.break, pngOf(300, 60, RED));
    writeFileSync(files.ornament, pngOf(120, 120, BLUE));
    writeFileSync(files.background, pngOf(180, 270, GREEN));
    writeFileSync(files.edge, pngOf(300, 2700, MAGENTA));

    const book = createBook(folder, 'Dusk');
    const made = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'The Quay', docType: 'chapter', position: 0 } },
    ]);
    const id = made[1].ok.id;
    const [, saved] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id, content: chapter } },
    ]);
    assert.ok('ok' in saved, JSON.stringify(saved));

    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(id);
      await app.chooseFromMenuBar('View', 'Return');
      await app.query('.styler[data-ready="true"]');

      // Picks `file` for the picture row of `key` and waits until the design holds a stored name.
      const choosePicture = async (key, file, read) => {
        const button = await app.element(
          `return [...(document.querySelector('[data-key="' + arguments[0] + '"]')?.querySelectorAll('button') ?? [])].find((b) => b.textContent.trim() === 'Choose image…')`,
          key,
        );
        await app.session.click(button);
        await app.answerFileDialog(file, { open: true });
        const name = await waitFor(`the picture of ${key} stored`, async () => {
          const stored = read(await storedStyle(app));
          return stored && stored !== '' && stored;
        });
        assert.ok(!name.includes('/'), `a stored name, not a path: ${name}`);
        assert.equal(await app.text(`[data-key="${key}"] .styler-picture-name`), name);
        return name;
      };

      await press(app, 'Scene breaks', '.styler-nav');
      await app.choose('[data-key="scene_break.style"] select', 'Custom');
      assert.match(await app.text('[data-key="scene_break.custom_path"]'), /PNG, JPG, or SVG/);
      await choosePicture('scene_break.custom_path', files.break, (s) => s.scene_break.custom_path);

      await press(app, 'Chapter design', '.styler-nav');
      await app.choose('[data-key="chapter_header.above"] select', 'Ornamental rule');
      await choosePicture('chapter_header.ornament_image', files.ornament, (s) => s.chapter_header.ornament_image);

      await press(app, 'Page background', '.styler-nav');
      await choosePicture('page_background.image', files.background, (s) => s.page_background.image);

      await press(app, 'Forced edges', '.styler-nav');
      await choosePicture('forced_edge.image', files.edge, (s) => s.forced_edge.image);
      await app.screenshot('styler-picture-rows');

      await app.chooseFromMenuBar('View', 'Return');
      await waitFor('the styler closed', async () => !(await app.session.execute('return !!document.querySelector(".styler")')));

      // Exports through the dialog as the author does.
      const exportAs = async (format, output) => {
        await app.pressKeysInWindow('ctrl+e');
        await app.query('[data-testid="export_dialog"]');
        await app.choose('select[aria-label="Format"]', format);
        await app.clickOn('.export-dialog button.primary');
        await app.answerFileDialog(output);
        await waitFor('the export to finish', async () => ((await app.text('.export-result')) ?? '') !== '', 180000);
        assert.ok(existsSync(output), await app.text('.export-result'));
        await app.clickText('.export-dialog button', 'Close');
        await waitFor('the dialog to close', () => app.session.execute('return !document.querySelector(".export-dialog")'));
      };
      const pdf = join(folder, 'Dusk.pdf');
      const epub = join(folder, 'Dusk.epub');
      await exportAs('PDF (print)', pdf);
      await exportAs('EPUB', epub);

      // The chapter's page: the background over the page, the ornament above the title, the break
      // between the scenes and a slice of the edge artwork at the page's outer edge.
      const pages = spawnSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).stdout.split('\f');
      const page = pages.findIndex((text) => text.includes('By morning the quay')) + 1;
      assert.ok(page > 0, 'the chapter is in the PDF');
      mkdirSync(e2eOutput, { recursive: true });
      const prefix = join(e2eOutput, 'styler-pictures-pdf-page');
      const rendered = spawnSync('pdftoppm', ['-png', '-r', '40', '-f', String(page), '-l', String(page), '-singlefile', pdf, prefix], { encoding: 'utf8' });
      assert.equal(rendered.status, 0, rendered.stderr);
      const picture = decodePng(readFileSync(`${prefix}.png`));
      const total = picture.width * picture.height;
      assert.ok(pixelsOf(picture, GREEN) > total * 0.4, `the page background covers the page: ${pixelsOf(picture, GREEN)} of ${total}`);
      assert.ok(pixelsOf(picture, RED) > 20, 'the scene-break picture shows');
      assert.ok(pixelsOf(picture, BLUE) > 20, 'the ornament picture shows');
      assert.ok(pixelsOf(picture, MAGENTA) > 20, 'the edge artwork shows');

      const check = spawnSync('java', ['-XX:TieredStopAtLevel=1', '-XX:+UseSerialGC', '-jar', '/usr/share/java/epubcheck.jar', epub], { encoding: 'utf8' });
      assert.equal(check.status, 0, check.stdout + check.stderr);
      const listing = spawnSync('unzip', ['-l', epub], { encoding: 'utf8' }).stdout;
      const images = listing.split('\n').filter((line) => /OEBPS\/Images\//.test(line));
      assert.ok(images.length >= 2, `the break and the ornament are packed:\n${listing}`);
      const xhtml = spawnSync('unzip', ['-p', epub, 'OEBPS/*.xhtml', 'OEBPS/Text/*.xhtml'], { encoding: 'utf8' }).stdout;
      assert.match(xhtml, /scene-break-img/);
      assert.match(xhtml, /chapter-ornament-img/);
    } finally {
      await app.close();
    }
  });
});
