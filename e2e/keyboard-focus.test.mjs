// An author who works from the keyboard alone, pressing real keys on the display: a dialog keeps
// the keys while a system file dialog comes and goes; Shift+Tab (ISO_Left_Tab under X) stays in
// each dialog and the wizard; the editor's toolbar answers Enter and Space and its menus take the
// arrows and Escape; actions that take away what had the focus leave it in the text; a snapshot's
// row and its restore question are reached by keyboard.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';
import { bookOpenAtChapter, focusIn, shown } from './keyboard-steps.mjs';

const focusOn = (app, css) => app.runOn(css, 'arguments[0].focus()');
const editorHtml = (app) => app.session.execute('return document.querySelector(".editor-mount .tiptap-editor")?.innerHTML ?? ""');
const TEXT = '.editor-mount .tiptap-editor';
// The element with the focus, shown in a failure.
const focused = (app) => app.session.execute('return document.activeElement?.outerHTML.slice(0, 100) ?? null');


// A control of `css` has the focus (never the page's body).
const CONTROL = 'button, input, select, textarea, a[href], [contenteditable="true"], [tabindex]';
const controlIn = (app, css) =>
  app.session.execute(
    'const at = document.activeElement; return !!at && at !== document.body && at.matches(arguments[1]) && !!at.closest(arguments[0]) && at.getClientRects().length > 0',
    [css, CONTROL],
  );
const downs = (n) => Array(n).fill('Down');

// Presses `keys` on the real keyboard and waits until the focus is in `css`.
async function pressInto(app, keys, css, what) {
  await app.pressKeysInWindow(keys);
  await waitFor(what, () => focusIn(app, css));
}

describe('the keyboard alone, with real keys', () => {
  const folder = booksFolder();

  it('keeps the keys in Insert Image while the system file dialog comes and goes', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Browse');
    try {
      await focusOn(app, '.editor-toolbar [aria-label="Insert Image"]');
      await pressInto(app, 'Return', '.pic-dialog', 'Insert Image with the focus');
      // The dialog is as tall as what it holds: no empty half below its buttons.
      const [tall, held] = await app.session.execute(
        `const dialog = document.querySelector('.pic-dialog').getBoundingClientRect();
         const last = document.querySelector('.pic-dialog').lastElementChild.getBoundingClientRect();
         return [dialog.height, last.bottom - dialog.top];`,
      );
      assert.ok(tall - held < 48, `Insert Image is ${Math.round(tall)} px tall for ${Math.round(held)} px of content`);
      await focusOn(app, '.pic-drop');
      await app.pressKeysInWindow('Return');
      await app.cancelFileDialog();
      await waitFor('the focus back in Insert Image', () => focusIn(app, '.pic-dialog'));
      // The Return that opened the file dialog is one the page left to the window; the web view
      // sends such a key back through the window, and this one went to the file dialog instead:
      // the first key after it still reaches the page.
      await app.session.execute("window.__pressed = []; addEventListener('keydown', (e) => window.__pressed.push(e.key), true)");
      await app.typeInWindow('qq');
      await waitFor('both presses of q on the page', () => app.session.execute("return window.__pressed.join('') === 'qq'"));
      await app.escapeUntil('Insert Image closed', async () => !(await shown(app, '.pic-dialog')));
      await waitFor('the focus back in the chapter', () => focusIn(app, TEXT));
      await app.typeInWindow('!');
      await waitFor('the key after the dialog in the chapter', async () => (await app.editorText()).includes('!'));
      assert.ok(!(await app.editorText()).includes('qq'), 'no key typed in the dialog reached the chapter');
    } finally {
      await app.close();
    }
  });

  it('keeps Shift+Tab in each dialog', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Back');
    try {
      for (const [keys, dialog] of [
        ['ctrl+e', '[data-testid=export_dialog]'],
        ['ctrl+comma', '.settings-modal'],
        ['ctrl+k', '.codex-quick'],
      ]) {
        await pressInto(app, keys, dialog, `${dialog} with the focus`);
        const stops = await app.session.execute(
          `return [...document.querySelector(arguments[0]).querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
             .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length).length`,
          [dialog],
        );
        const seen = new Set();
        for (let i = 0; i <= stops; i++) {
          await app.pressKeysInWindow('shift+Tab');
          assert.ok(await focusIn(app, dialog), `Shift+Tab ${i + 1} of ${keys} stays in ${dialog}: ${await focused(app)}`);
          seen.add(await focused(app));
        }
        assert.ok(seen.size > 1 || stops <= 1, `Shift+Tab moves among the stops of ${dialog}`);
        await app.escapeUntil(`${dialog} closed`, async () => !(await shown(app, dialog)));
        await waitFor(`the focus back in the chapter after ${keys}`, () => focusIn(app, '.editor-mount'));
      }
    } finally {
      await app.close();
    }
  });

  it('keeps Shift+Tab in the set-up wizard', async () => {
    const app = await startApp({ firstRun: true });
    const wizard = "[role=dialog][aria-label='Set up Tavlen']";
    try {
      await waitFor('the wizard with the focus', () => focusIn(app, wizard));
      for (let i = 0; i < 12; i++) {
        await app.pressKeysInWindow('shift+Tab');
        assert.ok(await focusIn(app, wizard), `Shift+Tab ${i + 1} stays in the wizard: ${await focused(app)}`);
      }
    } finally {
      await app.close();
    }
  });

  it('works the toolbar with Enter and Space, its menus with the arrows and Escape', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Toolbar');
    const selected = () => app.session.execute('return String(window.getSelection())');
    // Selects the chapter's first word, with the caret in the text.
    const selectFirstWord = async () => {
      await app.runOn(
        TEXT,
        `const text = document.createTreeWalker(arguments[0], NodeFilter.SHOW_TEXT).nextNode();
         arguments[0].focus();
         window.getSelection().setBaseAndExtent(text, 0, text, 4);`,
      );
      await waitFor('the first word selected', async () => (await selected()) === 'Mara');
    };
    try {
      // Buttons: the mark goes on the selection, which stays, and the keys go back to the text.
      for (const [button, key, tag] of [
        ['Bold', 'Return', 'strong'],
        ['Italic', 'space', 'em'],
      ]) {
        await selectFirstWord();
        await focusOn(app, `.editor-toolbar [aria-label="${button}"]`);
        await pressInto(app, key, TEXT, `the focus back in the text after ${button}`);
        await waitFor(`${button} on the word`, () =>
          app.session.execute(`return document.querySelector('${TEXT} ${tag}')?.textContent === 'Mara'`),
        );
        assert.equal(await selected(), 'Mara');
      }

      // The block style menu takes the focus and the arrows; Escape gives the keys back to the text.
      await focusOn(app, '.tb-block-style');
      await pressInto(app, 'Return', '.tb-layer[role=menu]', 'the block style menu with the focus');
      await app.pressKeysInWindow('Down');
      await waitFor('the second style focused', () => app.session.execute('return document.activeElement?.textContent === "Subheading"'));
      await pressInto(app, 'Escape', TEXT, 'the focus back in the text after Escape');
      assert.ok(!(await shown(app, '.tb-layer')), 'the menu closed');
      // A subheading by keyboard.
      await focusOn(app, '.tb-block-style');
      await pressInto(app, 'space', '.tb-layer[role=menu]', 'the block style menu with the focus');
      await app.pressKeysInWindow('Down');
      await pressInto(app, 'Return', TEXT, 'the focus back in the text after the style');
      await waitFor('the paragraph a subheading', async () => /<h2[^>]*>.*Mara/.test(await editorHtml(app)));

      // A link by keyboard: its popover takes the focus in the address.
      await selectFirstWord();
      await focusOn(app, '.editor-toolbar [aria-label="Insert Link"]');
      await pressInto(app, 'Return', '.tb-link input', 'the link address with the focus');
      await app.typeInWindow('example.org');
      await pressInto(app, 'Return', TEXT, 'the focus back in the text after the link');
      await waitFor('the link on the word', async () => /<a [^>]*href="https:\/\/example\.org[^"]*"[^>]*>.*Mara/.test(await editorHtml(app)));
      // Escape closes the colour popover and gives the keys back.
      await focusOn(app, '.editor-toolbar [aria-label^="Text Color"]');
      await pressInto(app, 'Return', '.tb-colours', 'the colours with the focus');
      await pressInto(app, 'Escape', TEXT, 'the focus back in the text after the colours');
      assert.ok(!(await shown(app, '.tb-colours')), 'the colours closed');
    } finally {
      await app.close();
    }
  });
});

describe('the keys after an action, with real keys', () => {
  const folder = booksFolder();

  it('leaves the keys in the text, or in what the action opened', async () => {
    const book = createBook(folder, 'Actions');
    const ids = addDocuments(book, [{ name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' }]);
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Mara' } },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    // What the author types next reaches the chapter.
    let typed = 0;
    const typeInText = async (after) => {
      const mark = String(typed++);
      await app.typeInWindow(mark);
      await waitFor(`the key typed after ${after} in the chapter`, async () => (await app.editorText())?.includes(mark));
    };
    const open = async (event, css) => {
      await app.session.execute('window.__tavlenEvent(arguments[0])', [event]);
      await app.query(css);
    };
    try {
      await app.clickOn(`[data-row-id="${ids[0]}"]`);
      await waitFor('the chapter', async () => (await app.editorText())?.includes('Mara waited'));
      await app.session.click(await app.editor());
      await waitFor('the caret in the chapter', () => focusIn(app, TEXT));

      // Views closed from the keyboard: their ✕, Escape, or their switch in the header.
      for (const [event, close, key] of [
        ['menu:toggle-timeline', '[aria-label="Close the Timeline"]', 'Return'],
        ['menu:toggle-timeline', '[aria-label="Close the Timeline"]', 'Escape'],
        ['menu:writing-stats', '[aria-label="Close Writing Stats"]', 'Return'],
        ['menu:writing-stats', '[aria-label="Close Writing Stats"]', 'Escape'],
        ['menu:toggle-outliner', '[title="Close the Outliner"]', 'space'],
        ['menu:toggle-outliner', '[title="Close the Outliner"]', 'Escape'],
        ['menu:toggle-codex', '.toolbar-codex', 'Return'],
      ]) {
        await open(event, close);
        await focusOn(app, close);
        await pressInto(app, key, TEXT, `the focus in the text after ${key} on ${close}`);
        await typeInText(`${key} on ${close}`);
      }

      // A title renamed from the keyboard: Enter opens its field, Select All there takes its
      // text, typing replaces it and Enter ends the rename.
      const paragraphs = () => app.session.execute(`return document.querySelectorAll('${TEXT} p').length`);
      const before = await paragraphs();
      await focusOn(app, '.page-title');
      await pressInto(app, 'Return', '.page-title-field', 'the title field');
      await app.session.execute('const f = document.querySelector(".page-title-field"); f.setSelectionRange(f.value.length, f.value.length)');
      await app.pressKeysInWindow('ctrl+a');
      await waitFor('the title\'s text selected', () =>
        app.session.execute('const f = document.querySelector(".page-title-field"); return f.selectionStart === 0 && f.selectionEnd === f.value.length'),
      );
      await app.typeInWindow('Harbour');
      await pressInto(app, 'Return', TEXT, 'the focus in the text after the rename');
      await waitFor('the renamed chapter', async () => (await app.doc(ids[0]))?.name === 'Harbour');
      await typeInText('the rename');
      assert.equal(await paragraphs(), before, 'the Enter that ended the rename stays out of the text');

      // Replace: once the last match is replaced, the keys stay in the find bar.
      await pressInto(app, 'ctrl+f', '.find-bar input.find-term', 'the find bar');
      await app.typeInWindow('water');
      await waitFor('the match counted', async () => (await app.text('.find-bar .find-count')) === '1 of 1');
      await focusOn(app, '.find-bar [aria-label="Show replace"]');
      await pressInto(app, 'Return', '.find-bar', 'the replace row');
      await focusOn(app, '.find-replacement');
      await app.typeInWindow('sea');
      // The keys are on their way until the field holds them: the focus moved first would take them.
      await waitFor('the replacement typed', () => app.session.execute('return document.querySelector(".find-replacement").value === "sea"'));
      await app.session.execute('[...document.querySelectorAll(".find-replace-row button")].find((b) => b.textContent === "Replace").focus()');
      await app.pressKeysInWindow('Return');
      await waitFor('the word replaced', async () => (await app.editorText()).includes('by the sea'));
      await waitFor('the keys in the replacement after Replace', () => focusIn(app, '.find-replacement'));

      // An entry opened from Ctrl+K takes the keys on its page.
      await pressInto(app, 'ctrl+k', '.codex-quick', 'the quick find');
      await app.typeInWindow('Mara');
      await waitFor('the entry found', () => shown(app, '.codex-quick [role=option]'));
      await pressInto(app, 'Return', '.codex-entry-page', 'the entry page with the focus');

      // A plotline added takes the keys on its name.
      await open('menu:toggle-timeline', '[aria-label="Close the Timeline"]');
      await app.session.execute('[...document.querySelectorAll("button")].find((b) => b.textContent === "Add Plotline").focus()');
      await pressInto(app, 'Return', '.timeline-lane-name', 'the new plotline\'s name');
      // A new event's form takes the keys from the lane's "+".
      await focusOn(app, '.timeline-lane-header [aria-label="Add event"]');
      await pressInto(app, 'Return', '.timeline-editor-title', 'the new event\'s title');
      await focusOn(app, '[aria-label="Close the Timeline"]');
      await pressInto(app, 'Return', TEXT, 'the focus in the text after the timeline');
    } finally {
      await app.close();
    }
  });

  it('puts the keys in a control of what shows after each road that takes away what had them', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Afterwards');
    const back = async (css) => {
      await app.escapeUntil(`${css} closed`, async () => !(await shown(app, css)));
      await waitFor(`the keys in the text after ${css}`, () => focusIn(app, TEXT));
    };
    // [the road, how it is taken, what must hold the keys then, how to go back to the text]
    const roads = [
      ['View ▸ Outliner', () => app.chooseFromMenuBar('View', ...downs(1), 'Return'), '.outliner', () => back('.outliner')],
      ['View ▸ Codex', () => app.chooseFromMenuBar('View', ...downs(2), 'Return'), '.codex-view', () => back('.codex-view')],
      ['View ▸ Timeline', () => app.chooseFromMenuBar('View', ...downs(5), 'Return'), '.timeline-view', null],
      [
        'Create Event',
        async () => {
          await app.session.execute('[...document.querySelectorAll("button")].find((b) => b.textContent === "Add Plotline").focus()');
          await pressInto(app, 'Return', '.timeline-lane-name', "the new plotline's name");
          await app.pressKeysInWindow('Return');
          await focusOn(app, '.timeline-lane-header [aria-label="Add event"]');
          await pressInto(app, 'Return', '.timeline-editor-title', "the new event's title");
          await app.typeInWindow('Landfall');
          await app.session.execute('[...document.querySelectorAll("button")].find((b) => b.textContent === "Create Event").focus()');
          await app.pressKeysInWindow('Return');
          // Made, the form shows the event, which it can now delete.
          await waitFor('the event made', () => shown(app, '.timeline-editor-actions .danger'));
        },
        '.timeline-view, .timeline-event-editor',
        () => back('.timeline-view'),
      ],
      ['View ▸ Writing Stats', () => app.chooseFromMenuBar('View', ...downs(9), 'Return'), '.writing-stats', () => back('.writing-stats')],
      [
        "the export's save dialog",
        async () => {
          await pressInto(app, 'ctrl+e', '[data-testid=export_dialog]', 'Export with the focus');
          await app.choose('select[aria-label="Format"]', 'Markdown');
          await app.clickOn('.export-dialog button.primary');
          await app.answerFileDialog(join(folder, 'Afterwards.md'));
          await waitFor('the export written', () => existsSync(join(folder, 'Afterwards.md')), 60000);
        },
        '[data-testid=export_dialog]',
        () => back('[data-testid=export_dialog]'),
      ],
      ['File ▸ Close Project', () => app.chooseFromMenuBar('File', ...downs(8), 'Return'), '.start-screen', null],
    ];
    try {
      for (const [road, take, holder, backToText] of roads) {
        await take();
        await waitFor(`the keys in a control of ${holder} after ${road}`, () => controlIn(app, holder)).catch(async (error) => {
          throw new Error(`${error.message}: ${await focused(app)}`);
        });
        await backToText?.();
      }
    } finally {
      await app.close();
    }
  });

  it("puts the keys in the new book after the wizard's \"Create my book\"", async () => {
    const app = await startApp({ firstRun: true });
    const wizard = "[role=dialog][aria-label='Set up Tavlen']";
    const step = () => app.session.execute(`return Number(document.querySelector("${wizard}")?.dataset.step ?? -1)`);
    try {
      await waitFor('the wizard', () => shown(app, wizard));
      const last = await app.session.execute('return Number(document.querySelector("[aria-label^=\'Step \']").getAttribute("aria-label").split(" of ")[1]) - 1');
      while ((await step()) < last) {
        const now = await step();
        await app.clickOn(`${wizard} .setup-forward`);
        await waitFor(`step ${now + 1}`, async () => (await step()) === now + 1);
      }
      await app.clickText(`${wizard} .setup-book-card`, 'Start a new bookAn empty Draft, ready for chapter one');
      await app.runOn('.setup-book-title', 'arguments[0].focus()');
      await app.typeInWindow('Harbour');
      await app.session.execute(`[...document.querySelectorAll("${wizard} .setup-forward")].find((b) => b.textContent === "Create my book").focus()`);
      await app.pressKeysInWindow('Return');
      await waitFor('the book open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      await waitFor('the keys in a control of the workspace', () => controlIn(app, '.workspace-body')).catch(async (error) => {
        throw new Error(`${error.message}: ${await focused(app)}`);
      });
    } finally {
      await app.close();
    }
  });

  it("closes a row's menu on Tab and Shift+Tab, and offers and renames the Draft as it is", async () => {
    const { app, ids } = await bookOpenAtChapter(folder, 'Menus');
    const row = `[data-row-id="${ids[0]}"]`;
    try {
      for (const keys of ['shift+Tab', 'Tab']) {
        await app.openRowMenu(ids[0]);
        await waitFor('the row menu with the focus', () => focusIn(app, '.binder-menu'));
        await app.pressKeysInWindow(keys);
        await waitFor(`the row menu closed by ${keys}`, async () => !(await shown(app, '.binder-menu')));
        await waitFor(`the keys back on the row after ${keys}`, () => focusIn(app, row));
      }
      // The Draft holds the book: its menu offers no Move to Trash, and its new name shows.
      const draft = await app.session.execute('return document.querySelector(\'[data-testid=binder] [role=treeitem][data-depth="0"]\').dataset.rowId');
      await app.openRowMenu(draft);
      await waitFor("the Draft's menu with the focus", () => focusIn(app, '.binder-menu'));
      const items = await app.texts('.binder-menu [role=menuitem]');
      assert.equal(items[0], 'Rename');
      assert.ok(!items.includes('Move to Trash'), items.join(', '));
      await pressInto(app, 'Return', '.binder-rename', "the Draft's name");
      await app.typeInWindow('Manuscript');
      await pressInto(app, 'Return', `[data-row-id="${draft}"]`, 'the keys on the renamed Draft');
      await waitFor('the Draft shown renamed', async () => (await app.text(`[data-row-id="${draft}"] .binder-name`)) === 'Manuscript');
      assert.equal((await app.doc(draft))?.name, 'Manuscript');
    } finally {
      await app.close();
    }
  });

  it('takes a snapshot and restores it from the keyboard', async () => {
    const { app } = await bookOpenAtChapter(folder, 'Snapshots');
    const button = (css, text) =>
      app.session.execute('[...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim() === arguments[1]).focus()', [css, text]);
    try {
      await button('[role=tab]', 'Versions');
      await app.pressKeysInWindow('Return');
      await button('.versions-tab button', '+ Snapshot');
      await pressInto(app, 'Return', '.versions-name-row input', 'the snapshot\'s name');
      await app.typeInWindow('Before');
      await pressInto(app, 'Return', TEXT, 'the focus in the text after the snapshot');
      await waitFor('the snapshot listed', async () => (await app.texts('.versions-row')).some((r) => r.includes('Before')));
      await app.typeInWindow('!');
      await waitFor('the chapter changed', async () => (await app.editorText()).includes('!'));

      // The row and its buttons are stops, and its buttons show once it has the focus.
      await focusOn(app, '.versions-row');
      const reached = [];
      for (let i = 0; i < 3; i++) {
        await app.pressKeysInWindow('Tab');
        reached.push(
          await app.session.execute(
            `const e = document.activeElement;
             return e.closest('.versions-row') && getComputedStyle(e.closest('.versions-actions')).opacity === '1' ? e.getAttribute('aria-label') || e.textContent : null`,
          ),
        );
      }
      assert.deepEqual(reached, ['Rename snapshot', 'Delete snapshot', 'Restore']);
      await app.pressKeysInWindow('Return');
      await waitFor('the snapshot view', () => shown(app, '.snapshot-pane'));
      await waitFor('restore offered', () => app.session.execute('return !document.querySelector(".snapshot-head button.primary").disabled'));
      await focusOn(app, '.snapshot-head button.primary');
      const question = '[role=alertdialog][aria-label="Restore this snapshot?"]';
      await pressInto(app, 'Return', question, 'the restore question with the focus');
      await pressInto(app, 'shift+Tab', question, 'Shift+Tab kept in the question');
      await waitFor('its Restore focused', async () => {
        if ((await app.session.execute('return document.activeElement?.textContent')) === 'Restore') return true;
        await app.pressKeysInWindow('Tab');
        return false;
      });
      await pressInto(app, 'Return', TEXT, 'the focus in the text after the restore');
      await waitFor('the text restored', async () => !(await app.editorText()).includes('!'));
    } finally {
      await app.close();
    }
  });

  it('walks the binder, the heat map and a footnote by keyboard, and opens nothing behind Settings', async () => {
    const { app, ids } = await bookOpenAtChapter(folder, 'Roads');
    const s = app.session;
    try {
      // Ctrl+E under Settings opens no Export behind it.
      await pressInto(app, 'ctrl+comma', '.settings-modal', 'Settings with the focus');
      await app.pressKeysInWindow('ctrl+e');
      await pressInto(app, 'Escape', TEXT, 'the focus back in the chapter');
      await app.typeInWindow('!');
      await waitFor('the key in the chapter', async () => (await app.editorText()).includes('!'));
      assert.ok(!(await shown(app, '[data-testid=export_dialog]')), 'no Export opened under Settings');

      // Forward Tab from the window's header reaches the binder's rows while the chapter is open.
      await focusOn(app, '.toolbar-stats');
      let reached = false;
      for (let i = 0; i < 12 && !reached; i++) {
        await app.pressKeysInWindow('Tab');
        reached = await focusIn(app, '.binder-row[data-row-id]');
      }
      assert.ok(reached, `Tab reached a binder row: ${await focused(app)}`);
      // Alt+Down moves the focused chapter one place down and keeps the focus on it.
      await focusOn(app, `[data-row-id="${ids[0]}"]`);
      await app.pressKeysInWindow('alt+Down');
      await waitFor('the chapter moved down', async () => (await app.doc(ids[0])).position > (await app.doc(ids[1])).position);
      await waitFor('its row focused', () => focusIn(app, `[data-row-id="${ids[0]}"]`));
      await app.pressKeysInWindow('alt+Up');
      await waitFor('the chapter moved back up', async () => (await app.doc(ids[0])).position < (await app.doc(ids[1])).position);

      // The heat map is one stop; the arrows go a week (Left) and a day (Up) back.
      await s.execute("window.__tavlenEvent('menu:writing-stats')");
      await app.query('.heat-cell');
      assert.equal(await s.execute('return document.querySelectorAll(".heat-cell[tabindex=\'0\']").length'), 1);
      await focusOn(app, '.heat-cell[tabindex="0"]');
      const day = () => s.execute('return document.activeElement?.dataset.day');
      const today = await day();
      const back = (key, n) => {
        const d = new Date(`${key}T12:00:00`);
        d.setDate(d.getDate() - n);
        return d.toISOString().slice(0, 10);
      };
      await app.pressKeysInWindow('Left');
      await waitFor('a week back', async () => (await day()) === back(today, 7));
      await app.pressKeysInWindow('Up');
      await waitFor('a day further back', async () => (await day()) === back(today, 8));
      await pressInto(app, 'Escape', TEXT, 'the text after Writing Stats');

      // A footnote from the toolbar: its popover takes the keys and keeps Tab; Escape gives them back.
      await focusOn(app, '.editor-toolbar [aria-label="Insert Footnote / Endnote"]');
      await pressInto(app, 'Return', '.editor-annotation-popover .mini-editor', 'the footnote\'s text');
      for (let i = 0; i < 6; i++) {
        await app.pressKeysInWindow(i % 2 ? 'Tab' : 'shift+Tab');
        assert.ok(await focusIn(app, '.editor-annotation-popover'), `Tab ${i + 1} stays in the footnote: ${await focused(app)}`);
      }
      await focusOn(app, '.editor-annotation-popover .mini-editor');
      await pressInto(app, 'Escape', TEXT, 'the text after the footnote');
    } finally {
      await app.close();
    }
  });
});
