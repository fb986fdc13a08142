// Right-clicks in the real window, with the real mouse and keys: the toolbar opens no menu, a
// binder row opens its own, and the editor's text offers the clipboard at most, never the web
// view's Back, Forward, Stop or Reload. The native menu's items cannot be read from the display,
// so the window tells the page, under the tests only, what the web view offered and what it
// showed ("shell:context-menu"); the display tells whether a menu window opened.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, startApp, waitFor, windowKindsOf } from './harness.mjs';

const NAVIGATION = ['back', 'forward', 'stop', 'reload'];

// The native menus the window shows: windows of a menu kind on the display.
async function menuWindows(app) {
  return (await windowKindsOf(app.pid())).filter((w) => w.kind.endsWith('MENU')).length;
}

function xdotool(...args) {
  const done = spawnSync('xdotool', args, { encoding: 'utf8' });
  if (done.status !== 0) throw new Error(`xdotool ${args.join(' ')}: ${done.stderr}`);
}

// A right-click with the real mouse at a point of the page (`x`, `y` in the page's pixels).
async function rightClickAt(app, x, y) {
  const window = await app.focusFrontWindow();
  const below = await app.session.execute('return outerHeight - innerHeight');
  xdotool('mousemove', '--window', window, String(Math.round(x)), String(Math.round(y + below)));
  xdotool('click', '3');
}

// What the window has told the page of its menus so far.
const told = (app) => app.session.execute('return window.__menus');
const toldCount = (app, count) => waitFor(`the window's word on menu ${count}`, async () => ((await told(app)).length >= count ? told(app) : null));

describe('right-click menus', () => {
  const folder = booksFolder();

  it('shows no browser menu on the toolbar, the row its own, and the editor only the clipboard', async () => {
    const book = createBook(folder, 'Menus');
    const [chapter] = addDocuments(book, [{ name: 'Lamp', docType: 'chapter', text: 'The lamp was lit at night.' }]);
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('The lamp'));
      await s.execute(`window.__menus = [];
        addEventListener('tavlen-event', (e) => { if (e.detail.name === 'shell:context-menu') window.__menus.push(e.detail.payload); });`);

      // The window's toolbar, in the gap after its buttons: the web view offers its navigation,
      // and nothing shows.
      const header = await s.execute(
        `const r = document.querySelector('.workspace-header').getBoundingClientRect();
         return { x: r.right - 12, y: r.top + r.height / 2, hit: document.elementFromPoint(r.right - 12, r.top + r.height / 2).className };`,
      );
      assert.equal(header.hit, 'workspace-header');
      await rightClickAt(app, header.x, header.y);
      let menus = await toldCount(app, 1);
      assert.ok(NAVIGATION.every((item) => menus[0].offered.includes(item)), JSON.stringify(menus[0]));
      assert.deepEqual(menus[0].shown, []);
      assert.equal(await menuWindows(app), 0);
      await app.screenshot('context-menu-toolbar');

      // A button of the editor's toolbar, by the mouse and from the keyboard (Shift+F10).
      const bold = await app.button('Bold');
      await app.clickInWindow(bold, 3);
      menus = await toldCount(app, 2);
      assert.deepEqual(menus[1].shown, []);
      // The web view places a keyboard's menu at the text selection when there is one.
      await app.runOn('.editor-toolbar button[title="Bold"]', 'getSelection().removeAllRanges(); arguments[0].focus()');
      await app.pressKeysInWindow('shift+F10');
      menus = await toldCount(app, 3);
      assert.deepEqual(menus[2].shown, []);
      assert.equal(await menuWindows(app), 0);

      // A binder row: the row's own menu; the web view, whose menu the page has stopped, offers
      // nothing (or is not asked). The right-click on the toolbar after it is the window's next
      // word on a menu of its own.
      await app.clickInWindow(await app.row(chapter), 3);
      await waitFor('the row menu', async () => (await app.texts('.binder-menu[role=menu] button')).some((t) => t.includes('Open in Floating Window')));
      await app.screenshot('context-menu-binder-row');
      assert.equal(await menuWindows(app), 0);
      await app.escapeUntil('the row menu closed', () => s.execute('return !document.querySelector(".binder-menu[role=menu]")'));
      await rightClickAt(app, header.x, header.y);
      menus = await waitFor('the word on the toolbar again', async () => {
        const now = await told(app);
        return now.length >= 4 && now[now.length - 1].offered.includes('reload') ? now : null;
      });
      assert.ok(menus.slice(3, -1).every((m) => m.offered.length === 0 && m.shown.length === 0), JSON.stringify(menus));
      assert.deepEqual(menus[menus.length - 1].shown, []);

      // The editor's text: at most Cut, Copy and Paste, in a menu of the window's own.
      const before = menus.length;
      await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'), 3);
      menus = await toldCount(app, before + 1);
      const text = menus[before];
      assert.equal(text.editable, true);
      assert.ok(text.shown.length > 0, JSON.stringify(text));
      assert.ok(text.shown.every((item) => ['cut', 'copy', 'paste'].includes(item)), JSON.stringify(text));
      await waitFor('the clipboard menu', async () => (await menuWindows(app)) === 1);
      xdotool('key', 'Escape');
      await waitFor('the clipboard menu to close', async () => (await menuWindows(app)) === 0);
      assert.equal((await told(app)).length, before + 1);
    } finally {
      await app.close();
    }
  });
});
