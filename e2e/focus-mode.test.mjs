// Focus mode's ways out and its column, in the real window: Escape and the × button as the setting
// "Leave focus mode with" lets them, the column as wide as "Focus mode width" says, its edge
// dragged to a new width that is kept, and another menu item leaving focus mode first.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, dragInWindow, startApp, waitFor } from './harness.mjs';

describe('focus mode', () => {
  const folder = booksFolder();
  let app;
  before(async () => {
    const book = createBook(folder, 'Lantern');
    const [chapter] = addDocuments(book, [{ name: 'Harbour', docType: 'chapter', text: 'The lamps were lit.' }]);
    app = await startApp({ args: [book.dbPath] });
    await app.session.click(await app.row(chapter));
    await waitFor('the chapter in the editor', async () => (await app.editorText())?.includes('The lamps'));
  });
  after(async () => {
    await app?.close();
  });

  const inFocus = () => app.session.execute('return document.querySelector(".workspace")?.dataset.focusMode === "true"');
  const exitButton = () => app.session.execute('return !!document.querySelector(".focus-mode-exit")');
  const enter = async () => {
    await app.chooseFromMenuBar('View', ...Array(8).fill('Down'), 'Return');
    await waitFor('focus mode', inFocus);
  };

  // Picks `option` in the settings' "Editor" tab list labelled `label` and saves.
  async function setSetting(label, option) {
    await app.pressKeysInWindow('ctrl+comma');
    await app.clickOn('.settings-tabs [data-tab="editor"]');
    await app.session.click(
      await app.element(
        `const row = [...document.querySelectorAll('.settings-row')].find((r) => r.querySelector('.settings-row-label')?.textContent === arguments[0]);
         return [...(row?.querySelectorAll('option') ?? [])].find((o) => o.textContent.startsWith(arguments[1]))`,
        label,
        option,
      ),
    );
    await app.clickText('.settings-modal button', 'Save');
    await waitFor('the settings to close', async () => !(await app.session.execute('return !!document.querySelector(".settings-modal")')));
  }

  // Presses Escape in the window, then types a letter into the text: once the letter shows, the
  // Escape before it has been dealt with.
  async function escapeThenType(letter) {
    await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'));
    await app.pressKeysInWindow('Escape');
    await app.pressKeysInWindow(letter);
    await waitFor('the letter typed after Escape', async () => (await app.editorText())?.includes(letter));
  }

  // [the setting's choice, Escape leaves, the × shows]
  const cases = [
    ['Esc or the × button', true, true],
    ['The × button only', false, true],
    ['Esc only (hide the ×)', true, false],
  ];
  for (const [choice, escapeLeaves, buttonShows] of cases) {
    it(`is left as "${choice}" says`, async () => {
      await setSetting('Leave focus mode with', choice);
      await enter();
      assert.equal(await exitButton(), buttonShows);
      await escapeThenType('q');
      assert.equal(await inFocus(), !escapeLeaves);
      if (!escapeLeaves) {
        await app.clickInWindow(await app.query('.focus-mode-exit'));
        await waitFor('focus mode left with ×', async () => !(await inFocus()));
      }
      await waitFor('the binder back', () => app.session.execute('return !!document.querySelector(".binder")'));
    });
  }

  // What lies on top of the text in focus mode: [its name, the toolbar button that opens it, what
  // shows]. One Escape closes it and leaves focus mode on; the next leaves focus mode.
  const onTop = [
    ['a comment', 'Add Comment', '.editor-annotation-popover.comment'],
    ['a footnote', 'Insert Footnote / Endnote', '.editor-annotation-popover'],
    ['Insert Image', 'Insert Image', '.pic-dialog'],
  ];
  it('closes with one Escape only what lies on top of the text', async () => {
    const shows = (css) => app.session.execute('return !!document.querySelector(arguments[0])', [css]);
    await enter();
    for (const [name, button, css] of onTop) {
      await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'));
      await app.runOn(`.editor-toolbar [aria-label="${button}"]`, 'arguments[0].focus()');
      await app.pressKeysInWindow('Return');
      await waitFor(`${name} open`, () => shows(css));
      await app.escapeUntil(`${name} closed`, async () => !(await shows(css)));
      assert.equal(await inFocus(), true, `the Escape that closed ${name} left focus mode`);
      await waitFor(`the keys back in the text after ${name}`, () => app.session.execute('return !!document.activeElement?.closest(".editor-mount")'));
    }
    await app.pressKeysInWindow('Escape');
    await waitFor('focus mode left by the next Escape', async () => !(await inFocus()));
  });

  const columnShare = () =>
    app.session.execute('return document.querySelector(".editor-mount .tiptap-editor").getBoundingClientRect().width / document.querySelector(".editor-mount").clientWidth');

  it('makes the column as wide as the setting, and its dragged edge sets a new width', async () => {
    for (const [option, share] of [['75%', 0.75], ['45%', 0.45]]) {
      await setSetting('Focus mode width', option);
      await enter();
      const seen = await columnShare();
      assert.ok(Math.abs(seen - share) < 0.02, `${option}: ${seen}`);
      await app.chooseFromMenuBar('View', ...Array(8).fill('Down'), 'Return');
      await waitFor('focus mode left', async () => !(await inFocus()));
    }
    await enter();
    // The edge dragged with the real pointer to 40 % of the window right of its centre: 80 %.
    const [edgeX, width] = await app.session.execute(
      `const r = document.querySelector('.focus-column-edge').getBoundingClientRect();
       return [r.left + r.width / 2, innerWidth]`,
    );
    await dragInWindow(app, '.focus-column-edge', Math.round(width * 0.9 - edgeX), 0);
    await waitFor('the new width kept', async () => (await app.call('get_global_config')).ok.focus_width_pct === 80);
    const seen = await columnShare();
    assert.ok(Math.abs(seen - 0.8) < 0.03, `dragged: ${seen}`);
  });

  // [the item's keys, what it shows]
  const others = [
    ['ctrl+e', '[data-testid=export_dialog]'],
    ['ctrl+comma', '.settings-modal'],
  ];
  for (const [keys, css] of others) {
    it(`leaves focus mode before ${keys} does its work`, async () => {
      if (!(await inFocus())) await enter();
      await app.pressKeysInWindow(keys);
      await waitFor(`${css} to show`, () => app.session.execute('return !!document.querySelector(arguments[0])', [css]));
      assert.equal(await inFocus(), false);
      await app.escapeUntil(`${css} to close`, () => app.session.execute('return !document.querySelector(arguments[0])', [css]));
    });
  }
});
