// The styler's element styles, special pages, presets and the author's fonts in the real window:
// a blockquote border and a dedication position stored; a preset saved, renamed twice quickly,
// exported through the save dialog, deleted and imported back, which applies it; DejaVu Serif
// uploaded through the open dialog, chosen as the body font and deleted, with the interface font
// that named it put back; a built-in preset applied in black and white. The stored design is read
// back through tavlen-cmd once the window has closed.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, makeSandbox, runTool, startApp, waitFor } from './harness.mjs';
import { openStyler, press, storedStyle } from './styler-steps.mjs';

const SERIF = '/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf';

const presets = async (app) => (await app.call('get_style_presets')).ok;

// The book's design as the back end reads it from the closed file.
function styleInFile(dbPath) {
  const [opened, style] = runTool([{ cmd: 'open_project', args: { path: dbPath } }, { cmd: 'get_project_style' }]);
  assert.ok(opened.ok, JSON.stringify(opened));
  return style.ok;
}

const panel = (app, title) => press(app, title, '.styler-nav');

// Types `text` over the contents of the field `css`.
async function typeOver(app, css, text) {
  const input = await app.query(css);
  await app.runOn(css, 'arguments[0].focus(); arguments[0].select();');
  await app.session.sendKeys(input, text);
}

describe('the styler, second half', () => {
  const folder = booksFolder();

  it('stores element and page styles, and keeps, renames, exports, deletes and imports a preset', async () => {
    const book = createBook(folder, 'Lighthouse');
    const app = await startApp({ args: [book.dbPath] });
    const exported = join(app.sandbox.documents, 'Harbour.tavlenpreset');
    try {
      await app.query('.workspace[data-project-open="true"]');
      await openStyler(app);

      await panel(app, 'Blockquote');
      await app.choose('[data-key="advanced_elements.blockquote.border_style"] select', 'Dashed');
      await app.screenshot('styler-two-blockquote');
      await panel(app, 'Dedication');
      await app.choose('[data-key="special_pages.dedication.vertical_position"] select', 'Lower third');
      await waitFor('both stored', async () => {
        const style = await storedStyle(app);
        return style.advanced_elements.blockquote.border_style === 'dashed' && style.special_pages.dedication.vertical_position === 'lower_third';
      });
      await app.screenshot('styler-two-dedication');

      // Saved as "Mine", then renamed twice within the rename delay: the library ends with the last.
      await panel(app, 'Presets');
      await typeOver(app, '[aria-label="New preset name"]', 'Mine');
      await press(app, 'Save as new');
      await waitFor('the preset saved', async () => (await presets(app)).some((p) => p.name === 'Mine'));
      await typeOver(app, '.styler-saved-list [aria-label="Preset name"]', 'Harbor');
      await typeOver(app, '.styler-saved-list [aria-label="Preset name"]', 'Harbour');
      await waitFor('the last name stored', async () => (await presets(app)).map((p) => p.name).join() === 'Harbour');
      const saved = (await presets(app))[0];
      assert.equal(saved.config.advanced_elements.blockquote.border_style, 'dashed');
      await app.screenshot('styler-two-presets');

      await press(app, 'Export…');
      await app.answerFileDialog(exported);
      await waitFor('the preset file written', () => existsSync(exported));

      await press(app, 'Delete', '.styler-saved-list');
      await press(app, 'Delete', '[role=dialog]');
      await waitFor('the preset deleted', async () => (await presets(app)).length === 0);

      // Put the blockquote back to see the imported preset applied.
      await panel(app, 'Blockquote');
      await app.choose('[data-key="advanced_elements.blockquote.border_style"] select', 'None');
      await waitFor('no border stored', async () => (await storedStyle(app)).advanced_elements.blockquote.border_style === 'none');
      await panel(app, 'Presets');
      await press(app, 'Import…');
      await app.answerFileDialog(exported, { open: true });
      await waitFor('the preset imported', async () => (await presets(app)).map((p) => p.name).join() === 'Harbour');
      await waitFor('the preset applied', async () => (await storedStyle(app)).advanced_elements.blockquote.border_style === 'dashed');
      await app.query('.styler-saved-preset.active');
      await press(app, 'Done');
      assert.equal(await app.quit(), 0);

      const style = styleInFile(book.dbPath);
      assert.equal(style.advanced_elements.blockquote.border_style, 'dashed');
      assert.equal(style.special_pages.dedication.vertical_position, 'lower_third');
    } finally {
      await app.close();
    }
  });

  it('uploads a font, sets the body in it, deletes it with what named it falling back, and applies a preset in black and white', async () => {
    const book = createBook(folder, 'Foundry');
    // The interface font names the font before it is uploaded (set in an earlier session).
    const sandbox = makeSandbox();
    const [settings] = runTool([{ cmd: 'get_global_config' }], sandbox);
    const [kept] = runTool([{ cmd: 'update_global_config', args: { newConfig: { ...settings.ok, editor_font: 'custom:dejavuserif' } } }], sandbox);
    assert.ok('ok' in kept, JSON.stringify(kept));
    const app = await startApp({ args: [book.dbPath], sandbox });
    try {
      await app.query('.workspace[data-project-open="true"]');
      await openStyler(app);

      await panel(app, 'Your fonts');
      await press(app, 'Upload font…');
      await app.answerFileDialog(SERIF, { open: true });
      await app.query('.styler-custom-font[data-stem="dejavuserif"]');
      await app.screenshot('styler-two-fonts');

      await panel(app, 'Typography');
      await app.choose('[data-key="body_font"] select', 'DejaVu Serif (your font)');
      await waitFor('the custom body font stored', async () => (await storedStyle(app)).custom_body_font?.stem === 'dejavuserif');
      assert.deepEqual((await storedStyle(app)).custom_body_font, { stem: 'dejavuserif', display: 'DejaVu Serif' });

      assert.equal((await app.call('get_global_config')).ok.editor_font, 'custom:dejavuserif');

      await panel(app, 'Your fonts');
      await press(app, 'Delete', '.styler-custom-font-list');
      await press(app, 'Delete', '[role=dialog]');
      await waitFor('the font gone', async () => (await app.call('get_custom_fonts')).ok.length === 0);
      await waitFor('the body font back to the built-in', async () => (await storedStyle(app)).custom_body_font === null);
      await waitFor('the interface font put back', async () => (await app.call('get_global_config')).ok.editor_font === 'Crimson Pro');
      await panel(app, 'Typography');
      const shown = await app.session.execute('return document.querySelector(\'[data-key="body_font"] select\').value');
      assert.equal(shown, (await storedStyle(app)).body_font);

      // "Noir" in black and white: black text on white, whatever its own colours.
      await panel(app, 'Presets');
      const colour = await app.query('.styler-presets-builtin [role=switch]');
      if (await app.session.execute('return document.querySelector(".styler-presets-builtin [role=switch]").checked')) await app.session.click(colour);
      await press(app, 'Noir', '.styler-preset-grid');
      await waitFor('black on white stored', async () => {
        const { colors } = await storedStyle(app);
        return colors.text.toLowerCase() === '#000000' && colors.bg.toLowerCase() === '#ffffff';
      });
      await app.screenshot('styler-two-noir');
    } finally {
      await app.close();
    }
  });
});
