// Research in the real window: a PDF imported from the Research add menu through the system's
// file dialog and drawn page by page in the file viewer, pictures at their height steps, a text file shown as
// its lines, a file without a preview, and a research row dragged into a research folder.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, runTool, startApp, waitFor } from './harness.mjs';

// A 4 x 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4oaEBRwzEcQDRQxGBSNLB6wAAAABJRU5ErkJggg==', 'base64');

// A PDF of one page per text, each a line of large type, its cross-reference table at the right
// offsets.
function pdfOf(...texts) {
  const pages = texts.map((_, i) => 4 + 2 * i);
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    `<< /Type /Pages /Kids [${pages.map((n) => `${n} 0 R`).join(' ')}] /Count ${texts.length} >>`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  for (const [i, text] of texts.entries()) {
    const stream = `BT /F1 36 Tf 30 90 Td (${text}) Tj ET`;
    objects.push(`<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents ${pages[i] + 1} 0 R /Resources << /Font << /F1 3 0 R >> >> >>`);
    objects.push(`<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`);
  }
  let out = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, '0')} 00000 n \n`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return out;
}

// A book made through tavlen-cmd with research files imported into it; answers the creation's
// answer and the imported documents by file name.
function bookWithResearch(folder, name, files) {
  const answers = runTool([
    { cmd: 'create_project', args: { name, parentDir: folder } },
    ...files.map((file) => ({ cmd: 'import_research_file', args: { sourcePath: join(folder, file) } })),
  ]);
  for (const answer of answers) assert.ok('ok' in answer, JSON.stringify(answer));
  return { book: answers[0].ok, imported: Object.fromEntries(files.map((file, i) => [file, answers[i + 1].ok])) };
}

const viewer = (app, script) => app.session.execute(`const v = document.querySelector('.file-viewer'); ${script}`);

describe('research', () => {
  const folder = booksFolder();

  it('imports a PDF from the add menu and shows its pages in the editor area from the outliner', async () => {
    writeFileSync(join(folder, 'map.pdf'), pdfOf('Harbour map', 'Tide table'));
    // The file is a PDF as poppler reads it, its words on two pages.
    const words = spawnSync('pdftotext', [join(folder, 'map.pdf'), '-'], { encoding: 'utf8' }).stdout;
    assert.deepEqual(words.split('\f').map((page) => page.trim()).filter(Boolean), ['Harbour map', 'Tide table']);
    const { book } = bookWithResearch(folder, 'Imports', []);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.researchId);
      await app.clickOn('.toolbar-outliner');
      await waitFor('the outliner', () => app.session.execute('return document.querySelector(".toolbar-outliner").getAttribute("aria-pressed") === "true"'));

      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('Import File'));
      await app.answerFileDialog(join(folder, 'map.pdf'), { open: true });
      const pdf = await app.documentNamed('map.pdf');
      assert.equal(pdf.parent_id, book.researchId);
      assert.equal(pdf.file_type, 'pdf');
      assert.equal(pdf.file_path, `research/files/${pdf.id}.pdf`);

      await app.session.click(await app.row(pdf.id));
      const drawn = () => viewer(app, 'return [...(v?.querySelectorAll("[aria-label=\'map.pdf\'] canvas[data-drawn]") ?? [])].map((c) => c.width)');
      await waitFor('both pages drawn in the pane', async () => (await drawn()).length === 2);
      assert.equal(await app.session.execute('return document.querySelector(".toolbar-outliner").getAttribute("aria-pressed")'), 'false');
      // The pages hold the PDF's dark words on white, not a blank frame.
      const painted = await app.paintedIn('.file-viewer .pdf-page', 'research-pdf');
      assert.ok(painted.colours > 2 && painted.dark > 20, JSON.stringify(painted));

      const [width] = await drawn();
      await app.session.click(await app.button('Zoom in'));
      await waitFor('the pages drawn larger', async () => {
        const now = await drawn();
        return now.length === 2 && now[0] > width;
      });
      assert.equal(await app.text('.pdf-view-zoom'), '125%');
      await app.screenshot('research-pdf-zoomed');
    } finally {
      await app.close();
    }
  });

  it('shows pictures at their height step, a text file as its lines and a zip without preview', async () => {
    writeFileSync(join(folder, 'quay.png'), PNG);
    writeFileSync(join(folder, 'boat.png'), PNG);
    writeFileSync(join(folder, 'lines.txt'), '<b>x</b>\n# second line\n');
    writeFileSync(join(folder, 'bundle.zip'), 'PK\u0005\u0006' + '\0'.repeat(18));
    const { book, imported } = bookWithResearch(folder, 'Viewer', ['quay.png', 'boat.png', 'lines.txt', 'bundle.zip']);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const height = () => viewer(app, 'const img = v?.querySelector("img"); return img && img.complete ? img.style.height : null');
    try {
      await s.click(await app.row(book.researchId));
      await s.click(await app.row(imported['quay.png'].id));
      await waitFor('the picture at 640px', async () => (await height()) === '640px');
      await s.click(await app.button('Taller'));
      await s.click(await app.button('Taller'));
      await waitFor('the picture at 100vh', async () => (await height()) === '100vh');
      assert.equal(await viewer(app, 'return v.querySelector("button[title=Taller]").disabled'), true);
      assert.equal(await viewer(app, 'return v.querySelector("button[title=Height]").textContent'), '100vh');
      await app.screenshot('research-picture-tall');

      await s.click(await app.row(imported['boat.png'].id));
      await waitFor('the other picture', () => viewer(app, 'return v?.querySelector("img")?.alt === "boat.png"'));
      // Its height is read once it has loaded: the step chosen for the first picture holds.
      await waitFor('the other picture at 100vh', async () => (await height()) === '100vh');

      await s.click(await app.row(imported['lines.txt'].id));
      const lines = () => app.texts('.file-viewer .tiptap-viewer p');
      await waitFor('the text file as two lines', async () => JSON.stringify(await lines()) === JSON.stringify(['<b>x</b>', '# second line']));
      assert.equal(await viewer(app, 'return v.querySelectorAll(".tiptap-viewer b, .tiptap-viewer strong, .tiptap-viewer h1").length'), 0);

      await s.click(await app.row(imported['bundle.zip'].id));
      await waitFor('no preview for the zip', async () => (await app.text('.file-viewer-body'))?.includes('No preview available for .zip files.'));
      await app.screenshot('research-zip');
    } finally {
      await app.close();
    }
  });

  it('moves a research row dragged onto a research folder', async () => {
    writeFileSync(join(folder, 'chart.png'), PNG);
    const { book, imported } = bookWithResearch(folder, 'Dragging', ['chart.png']);
    const [, made] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_research_folder', args: { parentId: book.researchId, name: 'Clippings' } },
    ]);
    const clippings = made.ok;
    const chart = imported['chart.png'];
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const rect = (id) =>
      s.execute('const r = document.querySelector(`[data-row-id="${arguments[0]}"]`).getBoundingClientRect(); return {x: r.left, y: r.top, h: r.height};', [id]);
    try {
      await s.click(await app.row(book.researchId));
      await app.row(chart.id);
      await app.row(clippings.id);
      const from = await rect(chart.id);
      const to = await rect(clippings.id);
      const start = { x: from.x + 60, y: from.y + from.h / 2 };
      const end = { x: to.x + 80, y: to.y + to.h / 2 };
      const path = [start, { x: start.x, y: start.y + 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: start.x + ((end.x - start.x) * i) / 6, y: start.y + ((end.y - start.y) * i) / 6 });
      await s.pointerDrag(path, {
        begun: 'document.querySelector(".binder-drag-copy")',
        over: `document.querySelector('[data-row-id="${clippings.id}"].drop-inside')`,
      });
      await waitFor('the picture inside the folder', async () => (await app.doc(chart.id))?.parent_id === clippings.id);
      await app.screenshot('research-dragged');
    } finally {
      await app.close();
    }
  });
});
