// An author who works from the keyboard alone: dialogs take the focus, keep Tab inside and give the
// focus back on Escape; after the quick find the keys reach the chapter again; a focused title
// takes typing; the binder's "+" opens its menu, whose arrows move in the menu only; and a
// restart shows the chapter the author was on.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { Keys, booksFolder, startApp, waitFor } from './harness.mjs';
import { bookOpenAtChapter, focusIn, shown } from './keyboard-steps.mjs';


describe('the keyboard alone', () => {
  const folder = booksFolder();

  it('moves into each dialog, keeps Tab there and comes back to the text on Escape', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Keys');
    const s = app.session;
    try {
      for (const [keys, dialog] of [
        ['ctrl+e', '[data-testid=export_dialog]'],
        ['ctrl+comma', '.settings-modal'],
        ['ctrl+k', '.codex-quick'],
      ]) {
        await app.pressKeysInWindow(keys);
        await waitFor(`${dialog} with the focus`, () => focusIn(app, dialog));
        const stops = await s.execute(
          `return [...document.querySelector(arguments[0]).querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
             .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length).length`,
          [dialog],
        );
        for (let i = 0; i <= stops; i++) {
          await s.pressKeys([Keys.tab]);
          assert.ok(await focusIn(app, dialog), `Tab ${i + 1} of ${keys} stays in ${dialog}`);
        }
        await s.pressKeys([Keys.escape]);
        await waitFor(`${dialog} closed`, async () => !(await shown(app, dialog)));
        await waitFor(`the focus back in the chapter after ${keys}`, () => focusIn(app, '.editor-mount'));
      }
      // What the author types next reaches the chapter.
      await app.typeInWindow(' Then ');
      await waitFor('the typing in the chapter', async () => (await app.editorText())?.includes(' Then '));

      // A focused title takes typing after its name; after Select All there (which takes the
      // title alone), in its place.
      for (const [selectAll, value] of [[false, 'The Quay!'], [true, '!']]) {
        await app.runOn('.page-title', 'arguments[0].focus()');
        if (selectAll) {
          await app.pressKeysInWindow('ctrl+a');
          await waitFor('the title selected', () => s.execute('return String(window.getSelection()) === "The Quay"'));
        }
        await app.typeInWindow('!');
        await waitFor(`the title field holding ${value}`, () => s.execute('return document.querySelector(".page-title-field")?.value === arguments[0]', [value]));
        await s.pressKeys([Keys.escape]);
        await waitFor('the title back', () => shown(app, 'h1.page-title'));
      }
    } finally {
      await app.close();
    }
  });

  it('opens the Draft\'s "+" menu with Enter or Space and moves in it, not in the binder', async () => {
    const { app, ids } = await bookOpenAtChapter(folder, 'Plus');
    const s = app.session;
    const selected = () => s.execute('return [...document.querySelectorAll(".binder-row.selected")].map((r) => r.dataset.rowId)');
    const itemIndex = () =>
      s.execute('const m = document.querySelector(".binder-add-menu"); return [...m.querySelectorAll(":scope > [role=menuitem]")].indexOf(document.activeElement)');
    try {
      for (const key of [Keys.enter, Keys.space]) {
        await app.runOn('[aria-label="Add to Draft"]', 'arguments[0].focus()');
        await s.pressKeys([key]);
        await waitFor('the Add to Draft menu with the focus', () => focusIn(app, '.binder-add-menu'));
        assert.equal(await s.execute('return document.querySelector(".binder-row[data-row-id] [aria-label=\\"Add to Draft\\"]").closest(".binder-row").dataset.expanded'), 'true');
        await s.pressKeys([Keys.down]);
        await s.pressKeys([Keys.down]);
        await waitFor('the third item focused', async () => (await itemIndex()) === 2);
        await s.pressKeys([Keys.up]);
        await waitFor('the second item focused', async () => (await itemIndex()) === 1);
        assert.deepEqual(await selected(), [ids[0]]);
        await s.pressKeys([Keys.escape]);
        await waitFor('the menu closed, the focus on "+"', async () =>
          !(await shown(app, '.binder-add-menu')) && (await s.execute('return document.activeElement?.getAttribute("aria-label") === "Add to Draft"')),
        );
        assert.deepEqual(await selected(), [ids[0]]);
        assert.ok((await app.editorText()).includes('Mara waited'));
      }
    } finally {
      await app.close();
    }
  });

  it('shows the chapter the author was on again after a restart', async () => {
    const { app, book, ids } = await bookOpenAtChapter(folder, 'Again');
    await app.clickOn(`[data-row-id="${ids[1]}"]`);
    await waitFor('the second chapter', async () => (await app.editorText())?.includes('The wind came'));
    assert.equal(await app.quit(), 0);
    const again = await startApp({ sandbox: app.sandbox, args: [book.dbPath] });
    try {
      await waitFor('the second chapter again', async () => (await again.editorText())?.includes('The wind came'));
      await waitFor('its row selected', () => again.session.execute(`return !!document.querySelector('.binder-row.selected[data-row-id="${ids[1]}"]')`));
    } finally {
      await again.close();
    }
  });

  it('holds the focus in the set-up wizard, on its first step and its last, on visible stops only', async () => {
    const app = await startApp({ firstRun: true });
    const s = app.session;
    const wizard = "[role=dialog][aria-label='Set up Tavlen']";
    const step = () => s.execute(`return Number(document.querySelector("${wizard}")?.dataset.step ?? -1)`);
    // The focused element: inside the wizard, and what the window shows at its middle.
    const focusShows = () =>
      s.execute(
        `const e = document.activeElement, r = e.getBoundingClientRect();
         const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
         return { inside: !!e.closest(arguments[0]), seen: r.width > 0 && r.height > 0 && !!top && (e === top || e.contains(top)), what: e.outerHTML.slice(0, 80) }`,
        [wizard],
      );
    try {
      await waitFor('the wizard with the focus', () => focusIn(app, wizard));
      const last = await s.execute('return Number(document.querySelector("[aria-label^=\'Step \']").getAttribute("aria-label").split(" of ")[1]) - 1');
      for (const at of [0, last]) {
        while ((await step()) < at) {
          const now = await step();
          await app.clickText(`${wizard} .setup-forward`, now === 0 ? 'Set up Tavlen' : 'Next');
          await waitFor(`step ${now + 1}`, async () => (await step()) === now + 1);
        }
        for (let i = 0; i < 12; i++) {
          await s.pressKeys([Keys.tab]);
          const focus = await focusShows();
          assert.ok(focus.inside && focus.seen, `Tab ${i + 1} on step ${at}: ${JSON.stringify(focus)}`);
        }
      }
    } finally {
      await app.close();
    }
  });
});
