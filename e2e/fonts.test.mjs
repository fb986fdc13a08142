// The built-in fonts in the real window: the set-up announces the font cache, the start screen
// shows its display face loaded from the fonts folder, and choosing "Lora" as the interface font in
// the settings dialog loads that face and sets the page in it.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startApp, waitFor } from './harness.mjs';

// True once the page has a font face of `family` that has finished loading.
const faceLoaded = (app, family) =>
  app.session.execute(
    `return [...document.fonts].some((f) => f.family.replace(/["']/g, '') === arguments[0] && f.status === 'loaded')`,
    [family],
  );

describe('built-in fonts', () => {
  it('loads the start screen face and the interface font chosen in the settings', async () => {
    const app = await startApp();
    try {
      assert.match(app.log(), /\[fonts\] Cache built: 29 body families, \d+ Typst font slots\n/);
      await waitFor('the start screen face', () => faceLoaded(app, 'Cormorant Garamond'));
      await app.screenshot('fonts-start-screen');

      await app.pressKeysInWindow('ctrl+comma');
      await waitFor('the settings dialog', () => app.session.execute("return !!document.querySelector('[data-tour=settings-modal]')"));
      await waitFor('the font list', async () => (await app.texts('.settings-font-picker option')).includes('Lora'));
      await app.choose('.settings-font-picker select', 'Lora');
      await app.session.click(await app.button('Set'));
      await waitFor('the Lora face', () => faceLoaded(app, 'Lora'));
      // The page's text follows the interface font.
      assert.equal(
        await app.session.execute("return getComputedStyle(document.body).fontFamily.replace(/[\"']/g, '')"),
        'Lora, serif',
      );
      assert.ok(await app.session.execute("return document.fonts.check('16px Lora')"));
      await app.screenshot('fonts-settings-lora');
    } finally {
      await app.close();
    }
  });
});
