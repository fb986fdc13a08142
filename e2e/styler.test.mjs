// The styler in the real window: a trim and a font chosen there are in the book 400 ms later, the
// inner-margin warning, Cancel putting the design back, the reset to the interface default, the
// chapter picture size dialog, "Toggle Styles" returning to the view before, and a book whose
// stored design this version cannot read, which the styler never writes over.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { isDeepStrictEqual } from 'node:util';
import { booksFolder, createBook, startApp, waitFor } from './harness.mjs';
import { openStyler, press, storedStyle, toggleStyles } from './styler-steps.mjs';

// The stored text of the book's design, read from the file itself.
function storedText(dbPath) {
  const read = spawnSync('sqlite3', ['-readonly', dbPath, "SELECT hex(value) FROM project_metadata WHERE key = 'project_style'"], { encoding: 'utf8' });
  assert.equal(read.status, 0, read.stderr);
  return Buffer.from(read.stdout.trim(), 'hex').toString('utf8');
}

function storeText(dbPath, text) {
  const write = spawnSync('sqlite3', [dbPath, `INSERT INTO project_metadata (key, value) VALUES ('project_style', '${text}') ON CONFLICT(key) DO UPDATE SET value = excluded.value`], {
    encoding: 'utf8',
  });
  assert.equal(write.status, 0, write.stderr);
}

// Types `text` over what the field of the setting `key` holds.
async function typeSetting(app, key, text, field = 'input[type=text]') {
  const css = `[data-key="${key}"] ${field}`;
  const input = await app.query(css);
  await app.runOn(css, 'arguments[0].focus(); arguments[0].select();');
  await app.session.sendKeys(input, text);
}

const viewMode = (app) => app.session.execute("return document.querySelector('.styler') ? 'styler' : document.querySelector('.outliner, [class*=outliner]') ? 'outliner' : 'other'");

describe('the styler', () => {
  const folder = booksFolder();

  it('stores a trim and a font, warns about the spine margin, puts the design back on Cancel and resets it', async () => {
    const book = createBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.button('Outliner'));
      await waitFor('the outliner', async () => (await viewMode(app)) === 'outliner');
      const before = await storedStyle(app);
      assert.equal(before.print_specs.page_size, 'us6x9');

      await openStyler(app);
      // A trim brings its type size and margins; a font is stored with it.
      await app.choose('[data-key="print_specs.page_size"] select', '6.14" \u00d7 9.21" (KDP)');
      await app.choose('[data-key="body_font"] select', 'Lora');
      await waitFor('the trim stored', async () => (await storedStyle(app)).body_font === 'lora');
      const trimmed = await storedStyle(app);
      assert.equal(trimmed.print_specs.page_size, 'kdp6_14x9_21');
      assert.equal(trimmed.body_size_pt, 11.5);
      assert.deepEqual(
        [trimmed.print_specs.margin_top_in, trimmed.print_specs.margin_bottom_in, trimmed.print_specs.margin_inner_in, trimmed.print_specs.margin_outer_in],
        [0.875, 1.25, 1.25, 0.75],
      );
      await app.screenshot('styler-typography');

      await press(app, 'Print & layout', '.styler-nav');
      await typeSetting(app, 'print_specs.margin_inner_in', '0.45');
      const warning = await waitFor('the spine-margin warning', () => app.text('[data-key="print_specs.margin_inner_in"] [role=status]'));
      assert.match(warning, /0\.450".*0\.500"/);
      await app.screenshot('styler-print-layout');

      // Done keeps every change and goes back to the outliner.
      await press(app, 'Done');
      await waitFor('the outliner again', async () => (await viewMode(app)) === 'outliner');
      await waitFor('the margin stored', async () => (await storedStyle(app)).print_specs.margin_inner_in === 0.45);
      const kept = await storedStyle(app);

      // A change made and saved, then cancelled: the design is as it was on opening.
      await openStyler(app);
      await typeSetting(app, 'body_size_pt', '14');
      await waitFor('the size stored', async () => (await storedStyle(app)).body_size_pt === 14);
      await press(app, 'Cancel');
      await waitFor('the design put back', async () => isDeepStrictEqual(await storedStyle(app), kept));
      assert.equal(await viewMode(app), 'outliner');

      // The reset stores the interface default, not the back end's new style.
      assert.equal(kept.chapter_header.number_format, 'arabic');
      await openStyler(app);
      await press(app, 'Reset…');
      await app.query('[role=dialog][aria-label="Reset all styles to defaults?"]');
      await app.screenshot('styler-reset');
      await press(app, 'Reset', '[role=dialog]');
      await waitFor('the default stored', async () => (await storedStyle(app)).chapter_header.number_format === 'spelled_out');

      // The chapter picture size from its dialog.
      await press(app, 'Chapter design', '.styler-nav');
      await press(app, 'Change…');
      const size = await app.query('[role=dialog] input');
      await app.runOn('[role=dialog] input', 'arguments[0].select()');
      await app.session.sendKeys(size, '55');
      await press(app, 'Apply', '[role=dialog]');
      await waitFor('the picture size stored', async () => (await storedStyle(app)).doc_image_size === 55);
      await app.screenshot('styler-chapter-design');

      // "Toggle Styles" again goes back to the view before.
      await toggleStyles(app);
      await waitFor('the outliner once more', async () => (await viewMode(app)) === 'outliner');
    } finally {
      await app.close();
    }
  });

  it('shows the interface default of a design it cannot read and leaves the stored text as it was', async () => {
    const book = createBook(folder, 'Unreadable');
    const unreadable = '{"body_font": not json';
    storeText(book.dbPath, unreadable);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.query('.workspace[data-project-open="true"]');
      await openStyler(app);
      assert.equal(await app.text('.style-notice'), "This book's design could not be read by this version, so changes here are not saved.");
      assert.equal(await app.text('.styler-save-state'), 'Changes not saved');
      assert.equal(await app.session.execute('return window.__tavlenStyle.config().chapter_header.number_format'), 'spelled_out');
      await app.choose('[data-key="print_specs.page_size"] select', '5" \u00d7 8"');
      await typeSetting(app, 'body_size_pt', '13');
      await app.screenshot('styler-unreadable');
      await press(app, 'Done');
      // Closing saves at once where it saves at all; give a save that should not come its time.
      await new Promise((done) => setTimeout(done, 800));
      assert.equal(await app.quit(), 0);
      assert.equal(storedText(book.dbPath), unreadable);
    } finally {
      await app.close();
    }
  });
});
