// The guided tours in the real window: the whole window's tour from the start screen (light
// theme), from Settings ▸ Account (dark theme) and, after a pause and a restart, from Help ▸
// "Take the Tour…"; every step's part shown and pointed at, the popover read by axe-core's contrast
// rule, keys pressed on the X keyboard; the inspector's and the codex view's own tours; and the
// tour's book, which never shows on the shelf and gets no backup.
import assert from 'node:assert/strict';
import { existsSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startApp, waitFor } from './harness.mjs';
import { THEMES, showTheme } from './themes.mjs';

const POPOVER = '.driver-popover.tavlen-tour';
// The step the popover shows: its index, title, "n of m", whether the focus is inside it, and
// whether the part it points at is drawn on screen and marked as the highlighted one, and
// whether it has finished fading in.
const stepShown = (app) =>
  app.session.execute(`
    const popover = document.querySelector(${JSON.stringify(POPOVER)});
    if (!popover) return null;
    const part = document.querySelector('.driver-active-element');
    const box = part?.getBoundingClientRect();
    return {
      step: Number(popover.dataset.tourStep),
      title: popover.querySelector('.driver-popover-title')?.textContent ?? '',
      progress: popover.querySelector('.driver-popover-progress-text')?.textContent ?? '',
      focused: popover.contains(document.activeElement),
      // The popover fades in; its colours are read once it has.
      settled: !popover.classList.contains('driver-popover-waiting') &&
        popover.getAnimations({ subtree: true }).every((a) => a.playState !== 'running') &&
        getComputedStyle(popover).opacity === '1',
      pointed: !!box && box.width > 20 && box.height > 20 && box.right > 0 && box.bottom > 0 &&
        box.left < innerWidth && box.top < innerHeight,
    };`);

async function waitForStep(app, step) {
  let last = null;
  await waitFor(`step ${step + 1} of the tour`, async () => {
    last = await stepShown(app);
    return last !== null && last.step === step && last.pointed && last.focused && last.settled;
  });
  return last;
}

// axe-core's serious and critical findings over the page, read once two readings agree (a part
// may still be fading in).
async function settledFaults(app) {
  let last = null;
  return waitFor('a settled reading of axe-core', async () => {
    const now = JSON.stringify(await app.accessibilityFaults());
    const settled = now === last;
    last = now;
    return settled && JSON.parse(now);
  });
}

// What the steps say of the window, read in it: the binder's parts are the Draft, the research
// and the trash; every toolbar button says what it does when hovered.
const TRUE_OF_WINDOW = {
  'The Binder': [
    "return [...document.querySelectorAll('[data-testid=binder] [role=treeitem][data-depth=\"0\"] .binder-name')].map((name) => name.textContent)",
    ['Draft', 'Research', 'Trash'],
  ],
  'The toolbar': [
    "return [...document.querySelectorAll('[data-tour=editor-toolbar] button')].filter((b) => b.getClientRects().length > 0 && !b.title && !b.closest('.tb-menu')).map((b) => b.outerHTML.slice(0, 80))",
    [],
  ],
};

// Walks from the step shown to the end with Return on the focused Next button, checking every
// step's part, the popover's contrast and axe-core's findings; answers the titles seen.
async function walk(app, from, name) {
  const titles = [];
  for (let step = from; ; step++) {
    const shown = await waitForStep(app, step);
    titles.push(shown.title);
    const [, total] = shown.progress.split(' of ').map(Number);
    assert.equal(shown.progress, `${step + 1} of ${total}`);
    assert.deepEqual(await app.contrastFaults(POPOVER), [], `${name}: step ${step + 1}`);
    assert.deepEqual(await settledFaults(app), [], `${name}: step ${step + 1}`);
    if (TRUE_OF_WINDOW[shown.title]) {
      const [read, expected] = TRUE_OF_WINDOW[shown.title];
      assert.deepEqual(await app.session.execute(read), expected, `${name}: what "${shown.title}" says`);
    }
    await app.screenshot(`tour-${name}-${step + 1}`);
    await app.pressKeysInWindow('Return');
    if (step + 1 === total) break;
  }
  await waitFor('the tour to end', async () => (await stepShown(app)) === null);
  return titles;
}

// Opens Settings ▸ Account; answers the tour button's label.
const accountTourButton = async (app) => {
  await app.pressKeysInWindow('ctrl+comma');
  await app.clickOn('[data-tab=account]');
  await app.element("return [...document.querySelectorAll('.settings-panel button')].find((b) => /Tour…$/.test(b.textContent))");
  return app.session.execute("return [...document.querySelectorAll('.settings-panel button')].find((b) => /Tour…$/.test(b.textContent)).textContent");
};
const clickTourButton = (app) =>
  app.session.execute("[...document.querySelectorAll('.settings-panel button')].find((b) => /Tour…$/.test(b.textContent)).click()");

describe('the guided tour', () => {
  it('walks every step from the start screen and the settings, pauses on Escape and resumes from the Help menu after a restart', async () => {
    let app = await startApp();
    const sandbox = app.sandbox;
    try {
      // The start screen's row, emphasised until the tour was taken once.
      const row = await app.query('.start-tour');
      assert.equal(await app.text('.start-tour'), 'Walk me through Tavlen');
      assert.equal(await app.session.execute("return document.querySelector('.start-tour').classList.contains('emphasised')"), true);
      await showTheme(app, 'tavlen-light', false);
      await app.session.click(row);
      const titles = await walk(app, 0, 'light');
      assert.equal(titles.length, 11);
      assert.deepEqual(titles.slice(0, 4), ['The Binder', 'The page', 'The toolbar', 'The Inspector']);
      assert.ok(titles.includes('The Codex') && titles.includes('The Timeline') && titles.includes('The Styler'));
      assert.equal(titles.at(-1), 'Export');
      // The tour left the export dialog and its views behind it.
      assert.equal(await app.session.execute("return !document.querySelector('[data-testid=export_dialog]')"), true);

      // From the settings, in a dark theme: Replay, then Escape at the fourth step pauses it.
      await showTheme(app, 'tavlen-dark', true);
      assert.equal(await accountTourButton(app), 'Replay Tour…');
      await clickTourButton(app);
      await waitFor('the settings closed', () => app.session.execute("return !document.querySelector('[data-tour=settings-modal]')"));
      for (let step = 0; step < 3; step++) {
        await waitForStep(app, step);
        await app.screenshot(`tour-dark-${step + 1}`);
        assert.deepEqual(await app.contrastFaults(POPOVER), [], `dark: step ${step + 1}`);
        await app.pressKeysInWindow('Return');
      }
      await waitForStep(app, 3);
      await app.escapeUntil('the tour paused', async () => (await stepShown(app)) === null);
      assert.equal(await app.session.execute("return localStorage.getItem('tavlen:tour-paused')"), '3');
      assert.equal(await accountTourButton(app), 'Resume Tour…');
      await app.pressKeysInWindow('Escape');

      // After a restart Help ▸ "Take the Tour…" goes on at the paused step, and Back goes back.
      await app.quit();
      app = await startApp({ sandbox });
      assert.equal(await app.session.execute("return document.querySelector('.start-tour').classList.contains('emphasised')"), false);
      // The start screen's row says where the tour stands and goes on there, as Help does.
      assert.match(await app.text('.start-tour-paused'), /^The tour is paused at step 4 of 11: /);
      await app.runOn('.start-tour', 'arguments[0].focus()');
      await app.pressKeysInWindow('Return');
      await waitForStep(app, 3);
      await app.escapeUntil('the tour paused again', async () => (await stepShown(app)) === null);
      await app.chooseFromMenuBar('Help', 'Down', 'Down', 'Return');
      await waitForStep(app, 3);
      await app.pressKeysInWindow('shift+Tab');
      await waitFor('Back focused', () => app.session.execute("return document.activeElement?.textContent === 'Back'"));
      await app.pressKeysInWindow('Return');
      await waitForStep(app, 2);
      await app.pressKeysInWindow('Return');
      await walk(app, 3, 'resumed');
      assert.equal(await app.session.execute("return localStorage.getItem('tavlen:tour-paused')"), null);

      // The tour's book: in the application data folder, never on the shelf, never backed up.
      const tourFile = join(sandbox.appData, 'Tavlen Tour', 'Tavlen Tour.tavlen');
      assert.ok(existsSync(tourFile));
      assert.deepEqual(await app.call('backup_project_now'), { ok: null });
      const backups = await app.call('get_effective_backup_dir');
      const archives = existsSync(backups.ok) ? readdirSync(backups.ok, { recursive: true }).map(String) : [];
      assert.deepEqual(archives.filter((name) => name.includes('Tour')), []);
      await app.session.execute("window.__tavlenEvent('menu:close-project')");
      await app.query('.start-tour');
      const shelf = await app.session.execute("return [...document.querySelectorAll('.shelf-book[data-path]')].map((b) => b.dataset.path)");
      assert.deepEqual(shelf, []);
      assert.equal(await app.text('.start-shelf h2'), 'Your Bookshelf');
    } finally {
      await app.close();
    }
  });

  // Keys pressed the moment the first step shows, before it has faded in: each road that closes
  // the tour then, and Return, which goes on since Next has the focus from the start.
  const EARLY_KEYS = [
    { name: 'Escape', keys: ['Escape'], closes: true },
    { name: 'Return on the close button', keys: ['shift+Tab', 'Return'], closes: true },
    { name: 'Return', keys: ['Return'], closes: false },
  ];

  it('starts again whatever closed it, however early, and keeps the focus in its popover', async () => {
    const app = await startApp();
    try {
      // What each key met in the page: the element focused and whether the step had faded in.
      const keysMet = () => app.session.execute('return window.tourKeys');
      const popoverShows = () => app.session.execute("return !!document.querySelector('.driver-popover')");
      const paused = () => app.session.execute("return localStorage.getItem('tavlen:tour-paused')");
      // The step's fade-in is held until a road's keys have all come, so that each comes before the
      // first step has faded in however slowly the keys reach the page: the tour's animation runs
      // on animation frames, which wait while a popover not yet faded in shows.
      await app.session.execute(`
        window.tourKeys = [];
        window.tourKeysToCome = 0;
        const frame = window.requestAnimationFrame.bind(window);
        let held = [];
        const fading = () => {
          const popover = document.querySelector('.driver-popover');
          return !!popover && popover.dataset.tourStep === undefined;
        };
        window.requestAnimationFrame = (callback) => {
          if (tourKeysToCome > 0 && fading()) { held.push(callback); return 0; }
          return frame(callback);
        };
        addEventListener('keydown', (event) => {
          tourKeys.push({ key: event.key, early: fading(), focus: document.activeElement?.textContent ?? '' });
          if (['Shift', 'Control', 'Alt', 'Meta'].includes(event.key) || tourKeysToCome === 0) return;
          tourKeysToCome -= 1;
          if (tourKeysToCome === 0) held.splice(0).forEach((callback) => frame(callback));
        }, true);`);
      await app.query('.start-tour');
      let start = () => app.clickOn('.start-tour');
      let at = 0;
      for (const road of EARLY_KEYS) {
        await app.session.execute('tourKeys.length = 0; tourKeysToCome = arguments[0]', [road.keys.length]);
        await start();
        await waitFor(`the popover, before ${road.name}`, popoverShows);
        for (const keys of road.keys) await app.pressKeysInWindow(keys);
        if (road.closes) {
          await waitFor(`the tour closed by ${road.name}`, async () => !(await popoverShows()));
          assert.equal(await paused(), String(at), road.name);
        } else {
          await waitForStep(app, at + 1);
          at += 1;
          await app.escapeUntil('the tour paused', async () => !(await popoverShows()));
        }
        const [first] = await keysMet();
        assert.equal(first.early, true, `${road.name} came before the first step had faded in`);
        assert.equal(first.focus, 'Next', `${road.name}: the focus when the first key came`);
        // Help's item as the menu sends it, at once (the real menu, whose window hands the keyboard
        // back only after a while, comes last).
        start = () => app.session.execute("window.__tavlenEvent('menu:resume-tour')");
      }
      // Help goes on at the paused step; Tab and Shift+Tab stay in the popover (at the page's
      // step, whose text would take the focus and the keys behind the overlay).
      await app.chooseFromMenuBar('Help', 'Down', 'Down', 'Return');
      await waitForStep(app, at);
      for (const keys of ['Tab', 'shift+Tab']) {
        for (let press = 1; press <= 10; press++) {
          await app.pressKeysInWindow(keys);
          const inside = await app.session.execute(
            "return document.querySelector('.driver-popover').contains(document.activeElement) && document.activeElement.tagName === 'BUTTON' && document.activeElement.textContent",
          );
          assert.ok(inside, `${keys} ${press}: the focus left the popover`);
        }
      }
      await app.escapeUntil('the tour paused', async () => !(await popoverShows()));
    } finally {
      await app.close();
    }
  });

  it('walks the inspector from its help button and the codex view from its offer', async () => {
    const app = await startApp();
    try {
      await app.clickOn('.start-tour');
      await waitForStep(app, 0);
      await app.escapeUntil('the tour paused', async () => (await stepShown(app)) === null);

      if (!(await app.session.execute("return !!document.querySelector('.inspector')"))) {
        await app.session.execute("window.__tavlenEvent('menu:toggle-inspector')");
      }
      await app.clickOn('.tour-help-button');
      // The popover reads in every built-in theme.
      await waitForStep(app, 0);
      for (const [theme, dark] of THEMES) {
        await showTheme(app, theme, dark);
        assert.deepEqual(await app.contrastFaults(POPOVER), [], theme);
      }
      await showTheme(app, 'ink-quill', false);
      const inspector = await walk(app, 0, 'inspector');
      assert.deepEqual(inspector, ['Properties, Preview and Codex', 'Words and target', 'Label and status', 'Synopsis, notes, comments and versions']);

      await app.session.execute("window.__tavlenEvent('menu:toggle-codex')");
      await app.clickOn('.view-tour-offer-button');
      const codex = await walk(app, 0, 'codex');
      assert.deepEqual(codex, ['Sections and entries', 'The entry page']);
      // The area tours leave the guided tour's pause as it was.
      assert.equal(await app.session.execute("return localStorage.getItem('tavlen:tour-paused')"), '0');
    } finally {
      await app.close();
    }
  });
});
