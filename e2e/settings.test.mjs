// The settings dialog in the real window: switching theme changes the page's colours, a built
// theme is exported to a ".tavlentheme" file through the system's save dialog and imported back
// through its open dialog, and the choice is in "config.json" and on screen after a restart; the
// personal dictionary imports a Hunspell word list and exports one word per line.
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startApp, waitFor } from './harness.mjs';

const rootVariable = (app, name) =>
  app.session.execute('return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim()', [name]);

// Clicks the button whose text (or title) is `text` inside the element matching `within`.
async function clickButton(app, text, within = 'body') {
  const clicked = await waitFor(`the button "${text}"`, () =>
    app.session.execute(
      `const [within, text] = arguments;
       const scope = document.querySelector(within);
       const found = scope && [...scope.querySelectorAll('button')]
         .find((b) => b.textContent.trim().endsWith(text) || b.title === text);
       if (found && !found.disabled) { found.click(); return true; }
       return false;`,
      [within, text],
    ),
  );
  assert.ok(clicked);
}

async function openSettings(app) {
  await app.pressKeysInWindow('ctrl+comma');
  await waitFor('the settings dialog', () => app.session.execute("return !!document.querySelector('[data-tour=settings-modal]')"));
}

const readConfig = (sandbox) => JSON.parse(readFileSync(join(sandbox.settings, 'config.json'), 'utf8'));

describe('settings', () => {
  it('switches theme, builds, exports and imports a theme, and keeps the choice after a restart', async () => {
    let app = await startApp();
    const sandbox = app.sandbox;
    const themeFile = join(sandbox.home, 'Dusk.tavlentheme');
    try {
      await waitFor('the default theme', async () => (await rootVariable(app, '--bg-app')) === '#dfdcdb');
      await openSettings(app);

      await app.clickOn('[data-theme-id="midnight"]');
      await waitFor('the Midnight colours', async () => (await rootVariable(app, '--bg-app')) === '#020f1e');
      await app.screenshot('settings-midnight');

      // Build a theme from the Atelier preset and name it.
      await clickButton(app, 'Build a theme', '.theme-section');
      await clickButton(app, 'Atelier', '.builder');
      const name = await app.query('.builder-name');
      await app.session.sendKeys(name, 'Dusk');
      await app.screenshot('settings-builder');
      await clickButton(app, 'Save Theme', '.builder');
      await waitFor('the custom theme on the page', async () =>
        (await app.session.execute("return document.documentElement.getAttribute('data-theme')")) === 'custom' &&
        (await rootVariable(app, '--bg-panel')) === '#1d3025',
      );

      // Share it as a file, delete it, and import the file again.
      await clickButton(app, 'Share as a .tavlentheme file', '.theme-card.custom');
      await app.answerFileDialog(themeFile);
      await waitFor('the theme file', () => existsSync(themeFile));
      const file = JSON.parse(readFileSync(themeFile, 'utf8'));
      assert.equal(file.format, 'tavlen-theme');
      assert.equal(file.theme.name, 'Dusk');
      assert.deepEqual(file.theme.chrome, { seed: '#1d3025', mode: 'dark' });

      await clickButton(app, 'Delete', '.theme-card.custom');
      await waitFor('the dark theme after the delete', async () => (await rootVariable(app, '--bg-app')) === '#161210');
      await clickButton(app, 'Import', '.theme-section');
      await app.answerFileDialog(themeFile, { open: true });
      await waitFor('the imported theme on the page', async () => (await rootVariable(app, '--bg-panel')) === '#1d3025');
      const importedId = await app.session.execute(
        "return document.querySelector('.theme-card.custom.selected')?.dataset.customTheme",
      );
      assert.ok(importedId && importedId !== file.theme.id);

      await clickButton(app, 'Save', '.settings-footer');
      await waitFor('the dialog to close', () => app.session.execute("return !document.querySelector('[data-tour=settings-modal]')"));
      const saved = readConfig(sandbox);
      assert.equal(saved.theme, `custom:${importedId}`);
      assert.deepEqual(saved.custom_themes.map((t) => t.name), ['Dusk']);

      // Restart on the same sandbox: the theme is applied before anything is opened.
      await app.quit();
      await app.session.delete();
      app = await startApp({ sandbox });
      await waitFor('the custom theme after the restart', async () => (await rootVariable(app, '--bg-panel')) === '#1d3025');
      await app.screenshot('settings-after-restart');
    } finally {
      await app.close();
    }
  });

  it('imports a word list into the personal dictionary and exports it one word per line', async () => {
    const app = await startApp();
    const sandbox = app.sandbox;
    const wordList = join(sandbox.home, 'names.dic');
    const exported = join(sandbox.home, 'exported.txt');
    writeFileSync(wordList, '3\nkaleth/S\nvorn\n# a comment\n- Thessaly\n');
    try {
      await openSettings(app);
      await app.clickOn('[role=tab][data-tab=editor]');
      await clickButton(app, 'Import…');
      await app.answerFileDialog(wordList, { open: true });
      await waitFor('the words in the settings file', () => readConfig(sandbox).custom_dictionary.length === 3);
      assert.deepEqual(readConfig(sandbox).custom_dictionary, ['kaleth', 'vorn', 'Thessaly']);
      await waitFor('the status line', async () => (await app.texts('.settings-message')).includes('Added 3 words.'));
      await app.screenshot('settings-dictionary-imported');

      await clickButton(app, 'Export…');
      await app.answerFileDialog(exported);
      await waitFor('the exported list', () => existsSync(exported));
      assert.equal(readFileSync(exported, 'utf8'), 'kaleth\nvorn\nThessaly\n');
    } finally {
      await app.close();
    }
  });
});
