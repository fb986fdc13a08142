// The binder, the inspector and the outliner as an author uses them: a book opened from the
// command line, chapters and scenes added from the binder, typing and the word count, renaming by
// keyboard, dragging a scene to another chapter (kept after a restart), trash and restore, the
// inspector's synopsis and notes, the outliner's cards, table and filters, labels, statuses and
// targets chosen from the inspector and from a row's menu, copying as plain text in the continuous
// view, and the outliner's groups, Target column, list keys and row dragging, and a chapter leading
// its scenes.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';

// Helpers on a running app beyond the harness's own.
function on(app) {
  const s = app.session;
  const rect = (id) =>
    s.execute('const r = document.querySelector(`[data-row-id="${arguments[0]}"]`).getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height};', [id]);
  return {
    rect,
    // A `select` element's option by its text.
    option: (selectCss, text) =>
      app.element('return [...document.querySelectorAll(arguments[0] + " option")].find((o) => o.textContent.trim() === arguments[1])', selectCss, text),
    // An entry of the open row menu (or one of its submenus) by its text.
    menuEntry: (text) =>
      app.element('return [...document.querySelectorAll(".binder-menu button")].find((b) => b.textContent.replace("›", "").trim() === arguments[0])', text),
    async rightClick(id) {
      const r = await rect(id);
      await s.contextClick(r.x + 40, r.y + r.h / 2);
    },
    value: (css) => s.execute('return document.querySelector(arguments[0])?.value ?? null', [css]),
  };
}

describe('binder, inspector and outliner', () => {
  const folder = booksFolder();
  const book = createBook(folder, 'Harbour').dbPath;

  it('builds a book from the binder and keeps a dragged scene after a restart', async () => {
    let app = await startApp({ args: [book] });
    let chapterTwo;
    let scene;
    try {
      const ui = on(app);
      const roots = (await app.call('get_system_folder_ids')).ok;
      await app.row(roots.draftId);

      // A chapter, then a scene inside it (the chapter just opened is the context).
      await app.addToDraft('Chapter');
      const chapter = await app.documentNamed('New Chapter');
      assert.equal(chapter.parent_id, roots.draftId);
      await waitFor('the chapter to open', async () => (await app.text('.inspector-name')) === 'New Chapter');
      await app.addToDraft('Scene');
      scene = await app.documentNamed('New Scene');
      assert.equal(scene.parent_id, chapter.id);

      // Typing in the editor shows the word count in the inspector (once the scene is the one
      // shown, so that the typing goes to it).
      await waitFor('the scene to open', async () => (await app.text('.inspector-name')) === 'New Scene');
      const body = await app.editor();
      await app.session.click(body);
      await app.session.sendKeys(body, 'The boats came in before dawn');
      await waitFor('six words in the inspector', async () => /^6 words/.test((await app.text('[data-testid="doc-words"]')) ?? ''));

      // Rename by keyboard: the row's menu (Shift+F10), Rename, a new name and Enter.
      await app.openRowMenu(scene.id);
      await waitFor('the row menu', () => app.session.execute('return document.activeElement?.textContent === "Rename"'));
      await app.session.pressKeys([ENTER]);
      const field = await app.query('.binder-rename');
      await app.session.sendKeys(field, 'Arrival' + ENTER);
      await waitFor('the new name', async () => (await app.doc(scene.id))?.name === 'Arrival');

      // A second chapter right after the first one, chosen in the binder.
      await app.session.click(await app.row(chapter.id));
      await app.addToDraft('Chapter');
      chapterTwo = await waitFor('a second chapter', async () =>
        (await app.docs()).find((d) => d.name === 'New Chapter' && d.id !== chapter.id),
      );
      assert.equal(chapterTwo.parent_id, roots.draftId);

      // Drag the scene onto the middle of the second chapter's row.
      const from = await ui.rect(scene.id);
      const to = await ui.rect(chapterTwo.id);
      const start = { x: from.x + 60, y: from.y + from.h / 2 };
      const end = { x: to.x + 80, y: to.y + to.h / 2 };
      const path = [start, { x: start.x, y: start.y + 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: start.x + ((end.x - start.x) * i) / 6, y: start.y + ((end.y - start.y) * i) / 6 });
      await app.session.pointerDrag(path, {
        begun: 'document.querySelector(".binder-drag-copy")',
        over: `document.querySelector('[data-row-id="${chapterTwo.id}"].drop-inside')`,
      });
      await waitFor('the scene in the second chapter', async () => (await app.doc(scene.id))?.parent_id === chapterTwo.id);
      await app.screenshot('binder-after-drag');
    } finally {
      await app.close();
    }

    // Started again, the book still has the scene in the second chapter.
    app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      await app.row(scene.id);
      const moved = (await app.doc(scene.id));
      assert.equal(moved.parent_id, chapterTwo.id);
      assert.equal(moved.position, 0);
    } finally {
      await app.close();
    }
  });

  it('trashes and restores, edits synopsis and notes, and shows them in the outliner', async () => {
    const app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      const roots = (await app.call('get_system_folder_ids')).ok;
      const scene = await app.documentNamed('Arrival');
      const home = scene.parent_id;

      // Open the scene and write its synopsis and notes in the inspector.
      await app.session.click(await app.row(scene.id));
      await waitFor('the scene in the inspector', async () => (await app.text('.inspector-name')) === 'Arrival');
      const synopsis = await app.query('.sc-field[aria-label=Synopsis]');
      await app.session.sendKeys(synopsis, 'The fleet returns');
      await app.session.click(await app.button('Notes'));
      const notes = await app.query('.sc-field[aria-label=Notes]');
      await app.session.sendKeys(notes, 'Check the tide tables');
      await waitFor('synopsis and notes saved', async () => {
        const doc = (await app.doc(scene.id));
        return doc.synopsis === 'The fleet returns' && doc.notes === 'Check the tide tables';
      });

      // The outliner shows the synopsis on the scene's card and in the table; the filters narrow it.
      await app.session.click(await app.button('Outliner'));
      await app.session.click(await app.row(home));
      await waitFor('the synopsis on a card', () =>
        app.session.execute('return [...document.querySelectorAll(".outliner-card textarea")].some((t) => t.value === "The fleet returns")'),
      );
      await app.session.click(await app.button('Filters'));
      const search = await app.query('input[aria-label=Search]');
      await app.session.sendKeys(search, 'nothing like this');
      await waitFor('no cards', () => app.session.execute('return document.querySelectorAll(".outliner-card[data-card-id]").length === 0'));
      await app.session.click(await app.button('Clear filters'));
      await waitFor('the card again', () => app.session.execute('return document.querySelectorAll(".outliner-card[data-card-id]").length === 1'));
      await app.session.click(await app.button('List'));
      await waitFor('the synopsis in the table', async () => (await ui.value('.outliner-table input[aria-label=Synopsis]')) === 'The fleet returns');
      await app.screenshot('outliner-list');
      await app.session.click(await app.button('Cards'));

      // Trash the scene from its menu, then restore it from the Trash.
      await app.openRowMenu(scene.id);
      await app.session.click(await app.button('Move to Trash'));
      await waitFor('the scene in the Trash', async () => (await app.doc(scene.id))?.parent_id === roots.trashId);
      await app.session.click(await app.row(roots.trashId));
      // "Empty Trash" says which word confirms it; cancelled here.
      await app.session.click(await app.button('Empty Trash'));
      await waitFor('the word to type', async () => (await app.text('[role=dialog][aria-label="Empty Trash"]'))?.includes('Type DELETE to confirm'));
      await app.clickText('[role=dialog][aria-label="Empty Trash"] button', 'Cancel');
      const restore = `[data-row-id="${scene.id}"] [aria-label="Restore to original location"]`;
      // A right-click on the trashed row leaves nothing over it: the first click restores.
      await app.session.execute('window.__rightClicked = false; addEventListener("contextmenu", () => setTimeout(() => (window.__rightClicked = true)), { once: true })');
      await app.clickInWindow(await app.row(scene.id), 3);
      await waitFor('the right-click taken', () => app.session.execute('return window.__rightClicked'));
      await app.clickOn(restore);
      await waitFor('the scene back in its chapter', async () => (await app.doc(scene.id))?.parent_id === home);
      await waitFor('the binder to show it restored', () => app.session.execute('return !document.querySelector(arguments[0])', [restore]));
    } finally {
      await app.close();
    }
  });

  it('sets a label and a status from the inspector and from the row menu', async () => {
    const app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      const scene = await app.documentNamed('Arrival');
      const labels = (await app.call('get_labels')).ok;
      const statuses = (await app.call('get_statuses')).ok;
      const idOf = (list, name) => list.find((x) => x.name === name).id;
      const saved = (check) => waitFor('the saved properties', async () => check((await app.doc(scene.id))));
      const ringTitle = () => app.session.execute('return document.querySelector(`[data-row-id="${arguments[0]}"] .binder-status`)?.title ?? null', [scene.id]);

      // The inspector's choosers.
      await app.session.click(await app.row(scene.id));
      await waitFor('the scene in the inspector', async () => (await app.text('.inspector-name')) === 'Arrival');
      // The scene's opening ends with its text in the editor; the inspector's choosers are used
      // once it has, not while the opening still redraws the panes around them.
      await waitFor('the scene in the editor', async () => (await app.editorText())?.includes('The boats came in before dawn'));
      // A chooser is clicked again only while it does not show the choice: on a busy machine the
      // driver's click on an option can be lost. A choice shown and not saved still fails below.
      const choose = (css, name, id) =>
        waitFor(`${name} chosen`, async () => {
          if ((await ui.value(css)) !== id) await app.session.click(await ui.option(css, name));
          return (await ui.value(css)) === id;
        });
      await choose('select[aria-label="+ Label"]', 'Blue', idOf(labels, 'Blue'));
      await saved((d) => d.label_id === idOf(labels, 'Blue') && d.synopsis === 'The fleet returns');
      await choose('select[aria-label="+ Status"]', 'First Draft', idOf(statuses, 'First Draft'));
      await saved((d) => d.status_id === idOf(statuses, 'First Draft') && d.label_id === idOf(labels, 'Blue'));
      await waitFor('the status ring', async () => (await ringTitle()) === 'Status: First Draft');

      // The row menu: Status → Final, then Label → No label, which keeps the status.
      await ui.rightClick(scene.id);
      await app.session.click(await ui.menuEntry('Status'));
      await app.session.click(await ui.menuEntry('Final'));
      await saved((d) => d.status_id === idOf(statuses, 'Final'));
      await waitFor('the ring at the last status', async () => (await ringTitle()) === 'Status: Final');
      await ui.rightClick(scene.id);
      await app.session.click(await ui.menuEntry('Label'));
      await app.session.click(await ui.menuEntry('No label'));
      await saved((d) => d.label_id === null && d.status_id === idOf(statuses, 'Final'));
      assert.equal(await ui.value('select[aria-label="+ Label"]'), '');

      // The row menu's "Set Target…" opens the word-target dialog for the row.
      await ui.rightClick(scene.id);
      await app.session.click(await ui.menuEntry('Set Target…'));
      const input = await app.query('[role=dialog] input');
      await app.session.sendKeys(input, '2,500' + ENTER);
      await waitFor('the target', async () => (await app.call('get_document_targets')).ok[scene.id] === 2500);
      await app.screenshot('binder-label-status');

      // In the continuous view the row menu copies the scene as plain text.
      await app.session.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await waitFor('the continuous view', () => app.session.execute('return !!document.querySelector(".scriv-scroll")'));
      await ui.rightClick(scene.id);
      await app.session.click(await ui.menuEntry('Copy as Plain Text'));
      await waitFor('the copy message', async () => (await app.text('.toast')) === 'Copied 1 document (6 words) as plain text.');
      assert.equal((await app.call('paste_clipboard_text')).ok, 'The boats came in before dawn');
      await app.session.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await waitFor('the editor again', () => app.session.execute('return !document.querySelector(".scriv-scroll")'));

      // In the outliner a part heads a group of its own after the chapters' cards, and the list
      // view's Target column, hidden at first, shows the scene's progress once chosen.
      const roots = (await app.call('get_system_folder_ids')).ok;
      await app.session.click(await app.row(roots.draftId));
      await app.addToDraft('Part');
      await app.documentNamed('New Part');
      await app.session.click(await app.button('Outliner'));
      await waitFor('the part as a group heading', async () => /New Part.*empty/.test((await app.text('.outliner-group-heading')) ?? ''));
      assert.equal(await app.session.execute('return document.querySelectorAll(".outliner-group").length'), 2);
      await app.session.click(await app.button('List'));
      assert.equal(await app.session.execute('return [...document.querySelectorAll(".outliner-table th")].some((th) => th.textContent === "Target")'), false);
      await app.session.click(await app.button('Columns'));
      const targetBox = await app.element('return [...document.querySelectorAll(".outliner-columns-menu label")].find((l) => l.textContent === "Target")?.querySelector("input")');
      await app.session.click(targetBox);
      await waitFor('the scene\'s target cell', () =>
        app.session.execute('return /^0% of 2.?500/.test(document.querySelector(`[data-row-doc="${arguments[0]}"] .outliner-target`)?.textContent ?? "")', [scene.id]),
      );
      await app.screenshot('outliner-target-column');

      // In the list, Arrow Down moves to the next row's title and F2 renames it in place; the part's
      // row dragged by its grip to the top edge of the first row goes first in the Draft.
      const part = await app.documentNamed('New Part');
      const titles = () => app.session.execute('return [...document.querySelectorAll(".outliner-table tbody tr")].map((tr) => tr.dataset.rowDoc)');
      const ids = await titles();
      await app.runOn(`[data-row-doc="${ids[ids.length - 2]}"] .outliner-title`, 'arguments[0].focus()');
      await app.session.pressKeys(['\uE015']);
      await waitFor('the last row focused', () =>
        app.session.execute('return document.activeElement?.closest("tr")?.dataset.rowDoc === arguments[0]', [part.id]),
      );
      await app.session.pressKeys(['\uE032']);
      const nameField = await app.query('.outliner-table input[aria-label=Name]');
      await app.runOn('.outliner-table input[aria-label=Name]', 'arguments[0].select()');
      await app.session.sendKeys(nameField, 'shore' + ENTER);
      await waitFor('the renamed part', async () => (await app.doc(part.id))?.name === 'shore');
      const box = (css) => app.session.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top, h: r.height};', [css]);
      const grip = await box(`[data-row-doc="${part.id}"] .outliner-grip`);
      const first = await box(`[data-row-doc="${ids[0]}"]`);
      const from = { x: grip.x, y: grip.y + grip.h / 2 };
      const to = { x: from.x + 120, y: first.y + 2 };
      const path = [from, { x: from.x, y: from.y - 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: from.x + ((to.x - from.x) * i) / 6, y: from.y + ((to.y - from.y) * i) / 6 });
      await app.session.pointerDrag(path, {
        begun: 'document.querySelector(".outliner-table tr.dragging")',
        over: `document.querySelector('tr[data-row-doc="${ids[0]}"].drop-before')`,
      });
      await waitFor('the part first in the Draft', async () => {
        const all = await app.docs();
        return all.find((d) => d.id === part.id)?.position === 0 && all.find((d) => d.id === ids[0])?.position === 1;
      });
      // The window has taken in the move (the outliner shows the new order) before the next click:
      // a click while the drop is still settling is lost.
      await waitFor('the part first in the outliner', async () => (await titles())[0] === part.id);

      // "Add to Research" → New Note files a note at the end of the Research tree and opens it.
      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('New Note'));
      const note = await app.documentNamed('New Note');
      assert.equal(note.parent_id, roots.researchId);
      assert.equal(note.doc_type, 'note');
      await waitFor('the note in the inspector', async () => (await app.text('.inspector-name')) === 'New Note');

      // A chapter with scenes chosen in the binder leads its scenes' cards.
      await app.session.click(await app.button('Cards'));
      await app.session.click(await app.row(scene.parent_id));
      await waitFor('the chapter\'s lead card', async () => /none yet/.test((await app.text('.outliner-lead')) ?? ''));
      assert.equal(await app.session.execute('return [...document.querySelectorAll(".outliner-card[data-card-id]")].map((c) => c.dataset.cardId).join()'), scene.id);
    } finally {
      await app.close();
    }
  });
});
