// The timeline's exports through the "Export…" menu: the picture under its proposed name at twice
// the picture's size and a notice once it is written, the one-page PDF checked with pdfinfo and qpdf, the Word outline checked with
// unzip, every lane in the picture whatever the filter, a cancelled dialog and a failing export.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, screenshotOfDisplay, sleep, startApp, waitFor, windowsOf } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const BOARD = '.timeline-view:not(.timeline-loading) .tb-event';

async function chooseExport(app, label) {
  await waitFor('the export button ready', () => app.session.execute('const b = [...document.querySelectorAll("button")].find((e) => e.textContent.trim() === "Export…"); return !!b && !b.disabled'));
  await app.session.click(await app.button('Export…'));
  await app.session.click(await app.byText('.timeline-export-menu button', label));
}

// Answers the save dialog keeping the name it proposes: the folder is typed before that name.
async function saveInto(app, folder) {
  const dialog = await app.fileDialog();
  const xdo = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
  xdo('windowfocus', '--sync', dialog);
  await sleep(300);
  xdo('key', '--clearmodifiers', 'Home');
  xdo('type', '--delay', '15', '--clearmodifiers', '--', `${folder}/`);
  await sleep(300);
  xdo('key', '--clearmodifiers', 'Return');
  const closed = async () => !(await windowsOf(app.pid())).includes(dialog);
  // Return does nothing while the dialog's Save button is greyed out, until the dialog has read the
  // field, which on a busy machine can come after the Return: it is pressed again while the dialog
  // still shows, as the harness's own answers do.
  for (let again = 0; again < 4; again++) {
    if (await waitFor('the save dialog to close', closed, 5000).then(() => true, () => false)) return;
    xdo('windowfocus', '--sync', dialog);
    if (!(await closed())) xdo('key', '--clearmodifiers', 'Return');
  }
  await waitFor('the save dialog to close', closed).catch(async (error) => {
    throw new Error(`${error.message}; the display: ${await screenshotOfDisplay('timeline-save-dialog').catch((e) => e.message)}`);
  });
}

// Width and height of a PNG file from its header.
function pngSize(path) {
  const bytes = readFileSync(path);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG');
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

describe('the timeline exports', () => {
  const folder = booksFolder();

  it('writes the picture, the PDF and the outline, keeps every lane under a filter, and reports failures', async () => {
    const book = createBook(folder, 'Acts');
    const [, , one, two] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'set_project_title', args: { title: 'Acts: I/II' } },
      { cmd: 'create_timeline_plotline', args: { name: 'First act', color: '#5a8c6e', codexEntryId: null } },
      { cmd: 'create_timeline_plotline', args: { name: 'Second act', color: '#c9566b', codexEntryId: null } },
    ]).map((a) => a.ok);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      event('The storm', 1, { plotlineId: one.id }),
      event('The wreck', 6, { plotlineId: one.id, endSortKey: 9 }),
      event('The rescue', 12, { plotlineId: two.id }),
      { cmd: 'create_timeline_marker', args: { label: 'Winter', startKey: 0, endKey: 8, color: '#d4a853' } },
    ]);
    const out = join(folder, 'out');
    mkdirSync(out);

    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await openTimeline(app, BOARD);
      await chooseExport(app, 'Image (PNG)');
      await saveInto(app, out);
      const png = join(out, 'Acts- I-II Timeline.png');
      await waitFor('the picture written', async () => existsSync(png));
      await waitFor('the export said to be done', async () => (await app.text('.timeline-exported span')) === 'Exported to Acts- I-II Timeline.png.');
      assert.match(spawnSync('file', [png], { encoding: 'utf8' }).stdout, /PNG image data/);
      const [w, h] = pngSize(png);
      if (process.env.TAVLEN_E2E_OUTPUT) copyFileSync(png, join(process.env.TAVLEN_E2E_OUTPUT, 'timeline-export.png'));
      assert.ok(w % 2 === 0 && h % 2 === 0 && w > 600 && h > 300, `${w} x ${h}`);

      await chooseExport(app, 'PDF');
      await saveInto(app, out);
      const pdf = join(out, 'Acts- I-II Timeline.pdf');
      await waitFor('the PDF written', async () => existsSync(pdf));
      await waitFor('the PDF said to be done', async () => (await app.text('.timeline-exported span')) === 'Exported to Acts- I-II Timeline.pdf.');
      const qpdf = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
      assert.equal(qpdf.status, 0, qpdf.stdout + qpdf.stderr);
      const info = spawnSync('pdfinfo', [pdf], { encoding: 'utf8' }).stdout;
      assert.match(info, /Pages:\s+1\n/);
      const [, pw, ph] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
      // The PNG at 96 pixels per inch plus 10 mm on every side, in points.
      const expected = (px) => (px / 96) * 72 + 2 * (10 / 25.4) * 72;
      assert.ok(Math.abs(Number(pw) - expected(w)) < 1.5 && Math.abs(Number(ph) - expected(h)) < 1.5, `${pw} x ${ph} for ${w} x ${h}`);

      await chooseExport(app, 'Outline (Word)');
      await saveInto(app, out);
      const docx = join(out, 'Acts- I-II Timeline.docx');
      await waitFor('the outline written', async () => existsSync(docx));
      assert.equal(spawnSync('unzip', ['-tq', docx], { encoding: 'utf8' }).status, 0);
      const xml = spawnSync('unzip', ['-p', docx, 'word/document.xml'], { encoding: 'utf8' }).stdout;
      for (const text of ['First act', 'Second act', 'The storm', 'The wreck', 'The rescue']) assert.ok(xml.includes(text), text);

      // With a plotline filter the picture still holds every lane, and its subtitle names the filter.
      await app.choose('button[aria-label="Plotline filter"]', 'Second act');
      const svg = await app.session.executeAsync(`
        const done = arguments[0];
        const original = URL.createObjectURL;
        URL.createObjectURL = (blob) => { blob.text().then((t) => { window.__timelineSvg = t; }); return original.call(URL, blob); };
        done(true);`);
      assert.equal(svg, true);
      await chooseExport(app, 'Image (PNG)');
      await app.cancelFileDialog();
      const picture = await waitFor('the picture drawn', () => app.session.execute('return window.__timelineSvg || null'));
      for (const text of ['First act', 'Second act', 'The storm', 'The rescue', 'Plotline: Second act', 'Winter']) assert.ok(picture.includes(text), text);
      const [, sw, sh] = /<svg [^>]*width="([\d.]+)" height="([\d.]+)"/.exec(picture);
      assert.deepEqual([w, h], [Math.round(Number(sw) * 2), Math.round(Number(sh) * 2)]);
      // The cancelled dialog leaves no notice and no new file.
      await waitFor('the export over', () => app.session.execute('return !document.body.textContent.includes("Preparing the export…")'));
      assert.equal(await app.session.execute('return document.querySelector(".timeline-problem") === null'), true);
      assert.deepEqual(readdirSync(out).sort(), ['Acts- I-II Timeline.docx', 'Acts- I-II Timeline.pdf', 'Acts- I-II Timeline.png']);

      // A folder that cannot be written: the message shows with a dismiss button.
      await chooseExport(app, 'Outline (Word)');
      await saveInto(app, '/proc');
      const problem = await waitFor('the failure shown', () => app.session.execute('const p = document.querySelector(".timeline-problem"); return p && p.textContent'));
      assert.ok(problem.length > 0, problem);
      await app.screenshot('timeline-export-failed');
      await app.session.click(await app.button('Dismiss'));
      await waitFor('the notice dismissed', () => app.session.execute('return document.querySelector(".timeline-problem") === null'));
    } finally {
      await app.close();
    }
  });
});
