// Every view readable in every built-in theme: axe-core's "color-contrast" rule over the views an
// author works in, light and dark, with no text under its floor (4.5, 3 for large text) and no
// placeholder under 3; a screenshot of each view in each dark theme.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, addDocuments, booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';
import { THEMES, showTheme } from './themes.mjs';

const menu = (app, name) => app.session.execute(`window.__tavlenEvent(${JSON.stringify(`menu:${name}`)})`);
const showing = (app, css) => waitFor(css, () => app.session.execute('return !!document.querySelector(arguments[0])', [css]));
const gone = (app, css) => waitFor(`${css} gone`, () => app.session.execute('return !document.querySelector(arguments[0])', [css]));

async function pointAt(app, css) {
  const box = await app.runOn(css, 'const r = arguments[0].getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }');
  await app.session.command('POST', '/actions', {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', duration: 0, x: Math.round(box.x), y: Math.round(box.y), origin: 'viewport' }] }],
  });
}

// Each view: how it opens, what shows once it has, and how it closes again.
const VIEWS = [
  {
    name: 'editor',
    open: async (app, [, second, third]) => {
      await app.clickOn(`[data-row-id="${second}"]`);
      await app.editor();
      await pointAt(app, `[data-row-id="${third}"]`);
    },
    shows: ['.binder-row.selected', '.binder-row.hovered:not(.selected)'],
  },
  {
    name: 'row menu',
    open: (app, [first]) => app.openRowMenu(first),
    shows: '[role=menu]',
    close: async (app) => {
      await app.session.pressKeys([Keys.escape]);
      await gone(app, '[role=menu]');
    },
  },
  { name: 'outliner', open: (app) => menu(app, 'toggle-outliner'), shows: '.outliner .outliner-card, .outliner table', close: (app) => menu(app, 'toggle-outliner') },
  { name: 'codex', open: (app) => menu(app, 'toggle-codex'), shows: '.codex-view', close: (app) => menu(app, 'toggle-codex') },
  { name: 'timeline', open: (app) => menu(app, 'toggle-timeline'), shows: '.timeline-view:not(.timeline-loading)', close: (app) => menu(app, 'toggle-timeline') },
  { name: 'writing statistics', open: (app) => menu(app, 'writing-stats'), shows: '.writing-stats', close: (app) => menu(app, 'writing-stats') },
  {
    name: 'export',
    open: (app) => menu(app, 'compile'),
    shows: '[data-testid=export_dialog]',
    close: async (app) => {
      await app.session.pressKeys([Keys.escape]);
      await gone(app, '[data-testid=export_dialog]');
    },
  },
  {
    name: 'settings',
    open: (app) => menu(app, 'settings'),
    shows: '.settings-modal',
    close: async (app) => {
      await app.session.pressKeys([Keys.escape]);
      await gone(app, '.settings-modal');
    },
  },
  { name: 'start screen', open: (app) => menu(app, 'close-project'), shows: '.start-screen' },
];

describe('contrast of every view in every theme', () => {
  const folder = booksFolder();

  it('has no text under its contrast floor in any built-in theme', async () => {
    const book = createBook(folder, 'Harbour');
    const ids = addDocuments(book, [
      { name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' },
      { name: 'The Storm', docType: 'chapter', text: 'The wind came at night.' },
      { name: 'The Lighthouse', docType: 'chapter', text: 'A lamp in the dark.' },
    ]);
    // A synopsis on a card and an entry in the codex, so that their texts show too.
    const answers = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_meta', args: { id: ids[0], synopsis: 'She waits for a boat that does not come.', notes: '', labelId: null, statusId: null } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Mara' } },
    ]);
    assert.ok(answers.every((a) => 'ok' in a), JSON.stringify(answers));
    const app = await startApp({ args: [book.dbPath] });
    const faults = [];
    try {
      await app.row(ids[0]);
      for (const view of VIEWS) {
        await view.open(app, ids);
        for (const css of [view.shows].flat()) await showing(app, css);
        for (const [theme, dark] of THEMES) {
          await showTheme(app, theme, dark);
          for (const fault of await app.contrastFaults()) faults.push({ view: view.name, theme, ...fault });
          if (dark) await app.screenshot(`contrast-${view.name.replace(/ /g, '-')}-${theme}`);
        }
        await showTheme(app, 'ink-quill', false);
        await view.close?.(app);
      }
    } finally {
      await app.close();
    }
    const lines = faults.map((f) => `${f.view} · ${f.theme}: ${f.target} "${f.text}" ${f.ratio} < ${f.floor} (${f.fg} on ${f.bg})`);
    assert.deepEqual(lines, []);
  });
});
