// What assistive technology meets in each view and dialog of the set-up wizard and of a book in
// its first hour (a failing save among them), in every built-in theme: axe-core's default rules
// find nothing serious or critical (colour contrast included); a screenshot of each dark view.
// Every step of the guided tour, its popover and the part it points at, reads in every theme.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';
import { THEMES } from './themes.mjs';

async function showTheme(app, id, dark) {
  await app.session.execute(
    `const root = document.documentElement;
     root.setAttribute('data-theme', arguments[0]);
     root.style.setProperty('color-scheme', arguments[1] ? 'dark' : 'light');`,
    [id, dark],
  );
  // The colours move to the theme's through transitions, and a view fades in as it opens: axe
  // reads them once those have ended (a spinner's endless turn aside).
  await waitFor(`the ${id} colours`, () =>
    app.session.execute('return document.getAnimations().filter((a) => a.playState === "running" && a.effect?.getTiming().iterations !== Infinity).length === 0'),
  );
}

const menu = (app, name) => app.session.execute(`window.__tavlenEvent(${JSON.stringify(`menu:${name}`)})`);
const showing = (app, css) => waitFor(css, () => app.session.execute('return !!document.querySelector(arguments[0])', [css]));
const gone = (app, css) => waitFor(`${css} gone`, () => app.session.execute('return !document.querySelector(arguments[0])', [css]));
const press = (app, keys) => app.pressKeysInWindow(keys);
const focusOn = (app, css) => app.runOn(css, 'arguments[0].focus()');
// Opens what the control `css` opens, with the key an author presses on it.
const pressReturnOn = (css) => async (app) => {
  await focusOn(app, css);
  await press(app, 'Return');
};
// Escape, until what showed has gone.
const escape = (css) => (app) =>
  app.escapeUntil(`${css} gone`, () => app.session.execute('return !document.querySelector(arguments[0])', [css]));

// Each view or dialog of a book: how it opens, what shows once it has, and how it closes.
const BOOK_VIEWS = [
  { name: 'editor', open: async () => {}, shows: '.editor-mount .tiptap-editor' },
  {
    // The back end refuses the text's saves, as a full disk does: "Not saved" in the header and
    // the lasting notice.
    name: 'failing save',
    open: async (app) => {
      await app.session.execute(`
        const shell = window.webkit.messageHandlers.tavlen;
        window.realPost = shell.postMessage.bind(shell);
        shell.postMessage = (message) => message?.cmd === 'update_document_content'
          ? Promise.resolve(JSON.stringify({ error: 'database or disk is full' }))
          : window.realPost(message);`);
      await focusOn(app, '.editor-mount .tiptap-editor');
      await app.typeInWindow(' Then.');
    },
    shows: '.save-status[data-status=error]',
    close: async (app) => {
      await app.session.execute('window.webkit.messageHandlers.tavlen.postMessage = window.realPost');
      await app.clickText('.save-failure-notice button', 'Try Again');
      await gone(app, '.save-status[data-status=error]');
    },
  },
  {
    name: 'block style menu',
    open: pressReturnOn('.tb-block-style'),
    shows: '.tb-layer[role=menu]',
    close: escape('.tb-layer'),
  },
  {
    name: 'link popover',
    open: pressReturnOn('.editor-toolbar [aria-label="Insert Link"]'),
    shows: '.tb-link',
    close: escape('.tb-link'),
  },
  {
    name: 'footnote',
    open: pressReturnOn('.editor-toolbar [aria-label="Insert Footnote / Endnote"]'),
    shows: '.editor-annotation-popover .mini-editor',
    close: async (app) => {
      await focusOn(app, '.editor-annotation-popover .mini-editor');
      await escape('.editor-annotation-popover')(app);
    },
  },
  {
    name: 'comment',
    open: pressReturnOn('.editor-toolbar [aria-label="Add Comment"]'),
    shows: '.editor-annotation-popover.comment',
    close: escape('.editor-annotation-popover'),
  },
  {
    name: 'find in project',
    open: async (app) => {
      await menu(app, 'find-in-project');
      await focusOn(app, '.project-search .ps-term');
      await app.typeInWindow('water');
    },
    shows: '.project-search mark',
    close: escape('.project-search'),
  },
  {
    name: 'snapshot',
    open: async (app) => {
      await app.clickText('[role=tab]', 'Versions');
      await app.session.click(await app.element('return document.querySelector(".versions-row")?.firstChild'));
    },
    shows: '.snapshot-pane .snapshot-text',
    close: async (app) => {
      await app.clickText('.snapshot-head button', 'Cancel');
      await gone(app, '.snapshot-pane');
    },
  },
  {
    name: 'new timeline event',
    open: async (app) => {
      await menu(app, 'toggle-timeline');
      await app.clickText('button', 'Add event');
    },
    shows: '.timeline-event-editor',
    close: (app) => menu(app, 'toggle-timeline'),
  },
  {
    name: 'insert image',
    open: pressReturnOn('.editor-toolbar [aria-label="Insert Image"]'),
    shows: '.pic-dialog',
    close: escape('.pic-dialog'),
  },
  { name: 'outliner', open: (app) => menu(app, 'toggle-outliner'), shows: '.outliner', close: (app) => menu(app, 'toggle-outliner') },
  { name: 'codex', open: (app) => menu(app, 'toggle-codex'), shows: '.codex-view .codex-count', close: (app) => menu(app, 'toggle-codex') },
  // The board's events, their dates and the gaps between them.
  { name: 'timeline', open: (app) => menu(app, 'toggle-timeline'), shows: '.timeline-view .tb-gap', close: (app) => menu(app, 'toggle-timeline') },
  { name: 'writing statistics', open: (app) => menu(app, 'writing-stats'), shows: '.writing-stats', close: (app) => menu(app, 'writing-stats') },
  { name: 'book design', open: (app) => menu(app, 'toggle-styles'), shows: '.styler-save-state', close: (app) => menu(app, 'toggle-styles') },
  { name: 'codex quick find', open: (app) => press(app, 'ctrl+k'), shows: '.codex-quick', close: escape('.codex-quick') },
  { name: 'export', open: (app) => menu(app, 'compile'), shows: '[data-testid=export_dialog]', close: escape('[data-testid=export_dialog]') },
  { name: 'settings', open: (app) => menu(app, 'settings'), shows: '.settings-modal', close: escape('.settings-modal') },
  {
    name: 'settings appearance',
    open: async (app) => {
      await menu(app, 'settings');
      await app.clickText('.settings-modal [role=tab]', 'Appearance');
      // The chosen card's badge takes the theme's colours: a white-page theme's.
      await app.clickOn('.theme-card[data-theme-id=studio]');
    },
    shows: '.settings-modal .theme-card-badge',
    close: escape('.settings-modal'),
  },
  { name: 'start screen', open: (app) => menu(app, 'close-project'), shows: '.start-screen' },
];

// Runs axe in each theme over what shows; answers its faults, each named by view and theme.
async function faultsOf(app, name) {
  const faults = [];
  for (const [theme, dark] of THEMES) {
    await showTheme(app, theme, dark);
    // Read until two readings agree, so that nothing still fading in is read halfway.
    let last = null;
    const found = await waitFor(`a settled reading of ${name} in ${theme}`, async () => {
      const now = JSON.stringify(await app.accessibilityFaults());
      const settled = now === last;
      last = now;
      return settled && JSON.parse(now);
    });
    for (const fault of found) faults.push(`${name} · ${theme}: ${fault.rule} (${fault.impact}) ${fault.target} ${fault.html} — ${fault.summary}`);
    if (dark) await app.screenshot(`accessibility-${name.replace(/ /g, '-')}-${theme}`);
  }
  await showTheme(app, 'tavlen-light', false);
  return faults;
}

// The colour-contrast findings over each of `parts` in every theme, each named by its part.
async function contrastOf(app, name, parts) {
  const faults = [];
  for (const [theme, dark] of THEMES) {
    await showTheme(app, theme, dark);
    for (const part of parts) {
      for (const fault of await app.contrastFaults(part)) faults.push(`${name} · ${theme}: ${fault.target} "${fault.text}" ${fault.ratio} < ${fault.floor}`);
    }
    if (dark) await app.screenshot(`accessibility-${name.replace(/ /g, '-')}-${theme}`);
  }
  await showTheme(app, 'tavlen-light', false);
  return faults;
}

describe('what assistive technology meets', () => {
  const folder = booksFolder();

  it('finds nothing serious in the set-up wizard, light or dark', async () => {
    const app = await startApp({ firstRun: true });
    const wizard = "[role=dialog][aria-label='Set up Tavlen']";
    const step = () => app.session.execute(`return Number(document.querySelector("${wizard}")?.dataset.step ?? -1)`);
    const faults = [];
    try {
      await showing(app, wizard);
      const last = await app.session.execute('return Number(document.querySelector("[aria-label^=\'Step \']").getAttribute("aria-label").split(" of ")[1]) - 1');
      for (let at = 0; at <= last; at++) {
        if (at > 0) {
          await app.clickOn(`${wizard} .setup-forward`);
          await waitFor(`step ${at}`, async () => (await step()) === at);
        }
        // The wizard fades in as it shows.
        await waitFor(`step ${at} shown whole`, () =>
          app.session.execute('return getComputedStyle(document.querySelector(arguments[0])).opacity === "1"', [wizard]),
        );
        faults.push(...(await faultsOf(app, `wizard step ${at + 1}`)));
      }
    } finally {
      await app.close();
    }
    assert.deepEqual(faults, []);
  });

  it('finds nothing serious in the views and dialogs of a first-hour book, light or dark', async () => {
    const book = createBook(folder, 'Harbour');
    const ids = addDocuments(book, [
      { name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' },
      { name: 'The Storm', docType: 'chapter', text: 'The wind came at night.' },
    ]);
    const answers = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Mara' } },
      { cmd: 'create_snapshot', args: { documentId: ids[0], content: docJson('Mara waited.'), message: 'First draft' } },
      { cmd: 'create_timeline_plotline', args: { name: 'Main', color: '#5a8c6e', codexEntryId: null } },
    ]);
    assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
    // Events on the plotline with time between them, which the board labels as gaps.
    const lane = answers.at(-1).ok.id;
    const events = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      ...[['Mara waits', 1], ['The storm', 4], ['Landfall', 9]].map(([title, key]) => ({
        cmd: 'create_timeline_event',
        args: { title, description: '', storyDateLabel: '', storySortKey: key, plotlineId: lane, documentId: null, endSortKey: null, linkedEntryIds: '[]' },
      })),
    ]);
    assert.ok(events.every((a) => 'ok' in a), JSON.stringify(events));
    const app = await startApp({ args: [book.dbPath] });
    const faults = [];
    try {
      await app.clickOn(`[data-row-id="${ids[0]}"]`);
      await waitFor('the chapter', async () => (await app.editorText())?.includes('Mara waited'));
      await app.session.click(await app.editor());
      for (const view of BOOK_VIEWS) {
        await view.open(app);
        await showing(app, view.shows);
        faults.push(...(await faultsOf(app, view.name)));
        await view.close?.(app);
      }
    } finally {
      await app.close();
    }
    assert.deepEqual(faults, []);
  });

  it('reads every step of the guided tour, its popover and the part it points at, in every theme', async () => {
    const app = await startApp();
    const faults = [];
    try {
      await app.clickOn('.start-tour');
      const total = 11;
      for (let step = 0; step < total; step++) {
        await waitFor(`tour step ${step + 1}`, () =>
          app.session.execute(
            'const p = document.querySelector(".driver-popover"); return p?.dataset.tourStep === String(arguments[0]) && p.contains(document.activeElement)',
            [step],
          ),
        );
        faults.push(...(await contrastOf(app, `tour step ${step + 1}`, ['.driver-popover', '.driver-active-element'])));
        await app.pressKeysInWindow('Return');
      }
      await gone(app, '.driver-popover');
    } finally {
      await app.close();
    }
    assert.deepEqual(faults, []);
  });
});
