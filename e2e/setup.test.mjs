// The first-run set-up wizard as a new user meets it: when it shows, the window following each
// choice, what a restart in the middle keeps, spelling and backups in the settings file, a book
// brought in on its last step, and "Run setup again…" over an open book.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor, wordManuscript } from './harness.mjs';

const WIZARD = "[role=dialog][aria-label='Set up Tavlen']";
const readConfig = (sandbox) => JSON.parse(readFileSync(join(sandbox.settings, 'config.json'), 'utf8'));
const rootVariable = (app, name) => app.session.execute('return getComputedStyle(document.documentElement).getPropertyValue(arguments[0]).trim()', [name]);
const wizardShows = (app) => app.session.execute(`return !!document.querySelector("${WIZARD}")`);
// The step shown, counted from 0, once the wizard shows.
const step = (app) => app.session.execute(`return Number(document.querySelector("${WIZARD}")?.dataset.step ?? -1)`);
const pressed = (app, group) =>
  app.session.execute('return [...document.querySelectorAll(`[role=group][aria-label="${arguments[0]}"] [aria-pressed=true]`)].map((b) => b.textContent)', [group]);

// Presses the forward button until the wizard shows step `n`.
async function goToStep(app, n) {
  while ((await step(app)) < n) {
    const now = await step(app);
    await app.clickText(`${WIZARD} .setup-forward`, now === 0 ? 'Set up Tavlen' : 'Next');
    await waitFor(`step ${now + 1}`, async () => (await step(app)) === now + 1);
  }
}

async function clickSwitch(app, label) {
  await app.session.click(
    await app.element('return [...document.querySelectorAll(".setup-switch")].find((s) => s.textContent.startsWith(arguments[0]))?.querySelector("input")', label),
  );
}

describe('the set-up wizard', () => {
  const folder = booksFolder();

  it('shows on a first run; the window follows each choice; a restart keeps what the last step forward saved', async () => {
    let app = await startApp({ firstRun: true });
    const sandbox = app.sandbox;
    try {
      await waitFor('the wizard', () => wizardShows(app));
      assert.equal(await app.text(`${WIZARD} .setup-step h2`), 'Welcome to Tavlen');
      assert.equal(await app.session.execute(`return document.querySelector("${WIZARD} .setup-dots").getAttribute('aria-label')`), 'Step 1 of 7');
      await app.screenshot('setup-welcome');

      await goToStep(app, 1);
      await app.clickText(`${WIZARD} .setup-theme`, 'Midnight');
      await waitFor('the Midnight colours', async () => (await rootVariable(app, '--bg-app')) === '#020f1e');
      await app.screenshot('setup-look');

      await goToStep(app, 2);
      for (let i = 0; i < 16; i++) await app.session.click(await app.button('Larger'));
      await waitFor('32px', async () => (await app.text('.setup-size')) === '32px');
      assert.equal(await rootVariable(app, '--editor-size'), '32px');
      await app.clickText(`${WIZARD} .setup-chip`, 'Lora');
      await waitFor('Lora chosen', async () => (await pressed(app, 'Book type')).join() === 'Lora');
      await app.screenshot('setup-writing');

      await goToStep(app, 3);
      const menuFont = await rootVariable(app, '--font-main');
      assert.doesNotMatch(menuFont, /Lora/);
      await clickSwitch(app, 'Use my writing font (Lora)');
      await waitFor('Lora for the menus', async () => /Lora/.test(await rootVariable(app, '--font-main')));
      await clickSwitch(app, 'Use my writing font (Lora)');
      await waitFor('the menu font back', async () => (await rootVariable(app, '--font-main')) === menuFont);
      await app.clickText(`${WIZARD} .setup-chip`, 'Largest');
      await waitFor('Largest chosen', async () => (await pressed(app, 'App size')).join() === 'Largest');
      await app.screenshot('setup-interface');

      // Leave on step 3: the choices of steps 1 and 2 were saved, the zoom of step 3 was not.
      await app.quit();
      await app.session.delete();
      const saved = readConfig(sandbox);
      assert.deepEqual([saved.theme, saved.editor_font_scale, saved.writing_font, saved.ui_zoom], ['midnight', '32', 'Lora', 1]);
      assert.notEqual(saved.setup_done, true);
      // A size stored by its older name shows as its pixels.
      runTool([{ cmd: 'update_global_config', args: { newConfig: { ...saved, editor_font_scale: 'XL' } } }], sandbox);

      app = await startApp({ sandbox, firstRun: true });
      await waitFor('the wizard again', () => wizardShows(app));
      assert.equal(await step(app), 0);
      assert.equal(await rootVariable(app, '--bg-app'), '#020f1e');
      await goToStep(app, 2);
      assert.equal(await app.text('.setup-size'), '26px');
      assert.equal((await pressed(app, 'Book type')).join(), 'Lora');
      await goToStep(app, 3);
      assert.equal((await pressed(app, 'App size')).join(), 'Normal');
    } finally {
      await app.close();
    }
  });

  it('keeps one spelling language, names the backup folder, and brings a book in on its last step', async () => {
    const docx = wordManuscript(folder, 'Tide Book');
    const app = await startApp({ firstRun: true });
    const sandbox = app.sandbox;
    try {
      await waitFor('the wizard', () => wizardShows(app));
      await goToStep(app, 4);
      await app.choose(`${WIZARD} button[aria-label=Language]`, 'Deutsch (Schweiz)');
      await goToStep(app, 5);
      await waitFor('the spelling language saved', () => JSON.stringify(readConfig(sandbox).spellcheck_locales) === '["de-ch"]');
      assert.equal(readConfig(sandbox).spellcheck_locale, 'de-ch');

      await app.session.click(await app.button('Back'));
      await waitFor('step 4', async () => (await step(app)) === 4);
      assert.deepEqual(
        await app.session.execute('const s = getComputedStyle(document.querySelector(".setup-misspelt")); return [s.textDecorationLine, s.textDecorationStyle]'),
        ['underline', 'wavy'],
      );
      await clickSwitch(app, 'Check my spelling');
      await waitFor('the language hidden', () => app.session.execute('return !document.querySelector("button[aria-label=Language]")'));
      assert.ok(await app.session.execute('return !document.querySelector(".setup-misspelt")'));
      await app.screenshot('setup-spelling-off');

      await goToStep(app, 5);
      await waitFor('the default backup folder', async () => (await app.text('.setup-backup-folder')) === 'Documents, a Backups folder for each book');
      // The thresholds carry their digit grouping, also where the window's language is "C".
      assert.deepEqual(await app.texts('[role=group][aria-label="How often"] .setup-chip'), ['Every 250 words', 'Every 500 words', 'Every 1,000 words']);
      await app.clickText(`${WIZARD} .setup-link`, 'Change…');
      await app.answerFileDialog(`${sandbox.books}/`, { folder: true });
      await waitFor('the chosen backup folder', async () => (await app.text('.setup-backup-folder')) === 'Books');
      await app.screenshot('setup-backups');

      await goToStep(app, 6);
      await app.session.click(await app.element('return [...document.querySelectorAll(".setup-book-card")].find((c) => c.querySelector("strong").textContent === "I have a book to bring in")'));
      await waitFor('Saved in Documents', async () => (await app.texts('.setup-book-value')).includes('Documents'));
      await app.session.click(await app.button('Choose my file…'));
      await app.answerFileDialog(docx, { open: true });
      await waitFor('the suggested title', () => app.session.execute('return document.querySelector(".setup-book-title")?.value === "Tide Book"'));
      await app.screenshot('setup-your-book');
      await app.session.click(await app.button('Bring it in'));
      await waitFor('the wizard to close', async () => !(await wizardShows(app)));
      const docs = await app.docs();
      const quay = docs.find((d) => d.name === 'The Quay');
      assert.ok(quay && docs.find((d) => d.name === 'The Storm'), JSON.stringify(docs.map((d) => d.name)));
      await app.row(quay.id);
      assert.match((await app.call('get_current_file')).ok, new RegExp(`^${sandbox.documents}/Tide Book/`));
      const saved = readConfig(sandbox);
      assert.equal(saved.setup_done, true);
      assert.equal(saved.backup_dir, sandbox.books);
      assert.equal(saved.spellcheck_enabled, false);
      await app.screenshot('setup-book-in');
    } finally {
      await app.close();
    }
  });

  it('names what to choose when the file cannot be brought in, and leaves no book behind', async () => {
    const app = await startApp({ firstRun: true });
    const sandbox = app.sandbox;
    const txt = join(sandbox.home, 'Plain Story.txt');
    writeFileSync(txt, 'Once.\n');
    try {
      await waitFor('the wizard', () => wizardShows(app));
      await goToStep(app, 6);
      await app.session.click(await app.element('return [...document.querySelectorAll(".setup-book-card")].find((c) => c.querySelector("strong").textContent === "I have a book to bring in")'));
      await app.session.click(await app.button('Choose my file…'));
      await app.answerFileDialog(txt, { open: true });
      await app.session.click(await app.button('Bring it in'));
      await waitFor('the sentence', async () =>
        (await app.text('.setup-error')) ===
        "Couldn't bring that book in. Choose a Word file, an EPUB, or a Scrivener project backed up as a ZIP (in Scrivener: File ▸ Back Up ▸ Back Up To…, with Back up as ZIP file ticked).",
      );
      assert.equal(await step(app), 6);
      assert.deepEqual(readdirSync(sandbox.documents), []);
      assert.equal((await app.call('get_current_file')).ok, null);
      await app.screenshot('setup-book-failed');
    } finally {
      await app.close();
    }
  });

  it('runs again from the settings over an open book, which "Skip for now" leaves open', async () => {
    const book = createBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await app.pressKeysInWindow('ctrl+comma');
      await app.clickOn('[role=tab][data-tab=account]');
      assert.equal(await wizardShows(app), false);
      await app.session.click(await app.button('Run setup again…'));
      await waitFor('the wizard', () => wizardShows(app));
      assert.equal(await step(app), 0);
      await app.screenshot('setup-again');
      await goToStep(app, 6);
      await app.clickText(`${WIZARD} .setup-link`, 'Skip for now');
      await waitFor('the wizard to close', async () => !(await wizardShows(app)));
      await app.row(book.draftId);
      assert.equal((await app.call('get_current_file')).ok, book.dbPath);
      assert.equal(readConfig(app.sandbox).setup_done, true);
    } finally {
      await app.close();
    }
  });
});
