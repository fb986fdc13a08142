// The binder, the inspector and the outliner as an author uses them: a book opened from the
// command line, chapters and scenes added from the binder, typing and the word count, renaming by
// keyboard, dragging a scene to another chapter (kept after a restart), trash and restore, the
// inspector's synopsis and notes, the outliner's cards, table and filters, labels, statuses and
// targets chosen from the inspector and from a row's menu, copying as plain text in the continuous
// view, and the outliner's groups, Target column, list keys and row dragging, and a chapter leading
// its scenes.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { createBook, sleep, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';

// Helpers on a running app.
function on(app) {
  const s = app.session;
  const el = async (script, ...args) => {
    const ref = await waitFor(`element of ${script}`, () => s.execute(script, args));
    return Object.values(ref)[0];
  };
  const docs = async () => (await app.call('get_all_documents')).ok;
  return {
    docs,
    async byName(name) {
      return waitFor(`document "${name}"`, async () => (await docs()).find((d) => d.name === name));
    },
    row: (id) => el('return document.querySelector(`[data-row-id="${arguments[0]}"]`)', id),
    button: (text) =>
      el('return [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === arguments[0] || b.getAttribute("aria-label") === arguments[0])', text),
    async click(ref) {
      await s.click(ref);
    },
    async rect(id) {
      return s.execute('const r = document.querySelector(`[data-row-id="${arguments[0]}"]`).getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height};', [id]);
    },
    // A `select` element's option by its text.
    option: (selectCss, text) =>
      el('return [...document.querySelectorAll(arguments[0] + " option")].find((o) => o.textContent.trim() === arguments[1])', selectCss, text),
    // An entry of the open row menu (or one of its submenus) by its text.
    menuEntry: (text) =>
      el('return [...document.querySelectorAll(".binder-menu button")].find((b) => b.textContent.replace("›", "").trim() === arguments[0])', text),
    async rightClick(id) {
      const r = await s.execute('const r = document.querySelector(`[data-row-id="${arguments[0]}"]`).getBoundingClientRect(); return {x: r.left, y: r.top, w: r.width, h: r.height};', [id]);
      await s.contextClick(r.x + 40, r.y + r.h / 2);
    },
    text: (css) => s.execute('return document.querySelector(arguments[0])?.textContent ?? null', [css]),
    value: (css) => s.execute('return document.querySelector(arguments[0])?.value ?? null', [css]),
  };
}

async function addToDraft(ui, entry) {
  await ui.click(await ui.button('Add to Draft'));
  await ui.click(await ui.button(entry));
}

describe('binder, inspector and outliner', () => {
  let folder;
  let book;
  before(() => {
    folder = mkdtempSync(join(tmpdir(), 'tavlen-books-'));
    book = createBook(folder, 'Harbour').dbPath;
  });
  after(() => rmSync(folder, { recursive: true, force: true }));

  it('builds a book from the binder and keeps a dragged scene after a restart', async (t) => {
    if (!book) return t.skip('no project creation in this build');
    let app = await startApp({ args: [book] });
    let chapterTwo;
    let scene;
    try {
      const ui = on(app);
      const roots = (await app.call('get_system_folder_ids')).ok;
      await ui.row(roots.draftId);

      // A chapter, then a scene inside it (the chapter just opened is the context).
      await addToDraft(ui, 'Chapter');
      const chapter = await ui.byName('New Chapter');
      assert.equal(chapter.parent_id, roots.draftId);
      await waitFor('the chapter to open', async () => (await ui.text('.inspector-name')) === 'New Chapter');
      await addToDraft(ui, 'Scene');
      scene = await ui.byName('New Scene');
      assert.equal(scene.parent_id, chapter.id);

      // Typing in the editor shows the word count in the inspector.
      const body = Object.values(await waitFor('the editor', () => app.session.execute('return document.querySelector(".tiptap-editor")')))[0];
      await app.session.click(body);
      await app.session.sendKeys(body, 'The boats came in before dawn');
      await waitFor('six words in the inspector', async () => /^6 words/.test((await ui.text('[data-testid="doc-words"]')) ?? ''), 15000);

      // Rename by keyboard: the row's menu (Shift+F10), Rename, a new name and Enter.
      await app.session.execute('document.querySelector(`[data-row-id="${arguments[0]}"]`).focus()', [scene.id]);
      await app.session.pressKeys(['\uE008', '\uE03A']);
      await waitFor('the row menu', () => app.session.execute('return document.activeElement?.textContent === "Rename"'));
      await app.session.pressKeys([ENTER]);
      const field = Object.values(await waitFor('the rename field', () => app.session.execute('return document.querySelector(".binder-rename")')))[0];
      await app.session.sendKeys(field, 'Arrival' + ENTER);
      await waitFor('the new name', async () => (await ui.docs()).find((d) => d.id === scene.id)?.name === 'Arrival');

      // A second chapter right after the first one, chosen in the binder.
      await ui.click(await ui.row(chapter.id));
      await addToDraft(ui, 'Chapter');
      chapterTwo = await waitFor('a second chapter', async () =>
        (await ui.docs()).find((d) => d.name === 'New Chapter' && d.id !== chapter.id),
      );
      assert.equal(chapterTwo.parent_id, roots.draftId);

      // Drag the scene onto the middle of the second chapter's row.
      const from = await ui.rect(scene.id);
      const to = await ui.rect(chapterTwo.id);
      const start = { x: from.x + 60, y: from.y + from.h / 2 };
      const end = { x: to.x + 80, y: to.y + to.h / 2 };
      const path = [start, { x: start.x, y: start.y + 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: start.x + ((end.x - start.x) * i) / 6, y: start.y + ((end.y - start.y) * i) / 6 });
      await app.session.pointerDrag(path);
      await waitFor('the scene in the second chapter', async () => (await ui.docs()).find((d) => d.id === scene.id)?.parent_id === chapterTwo.id);
      await app.screenshot('binder-after-drag');
    } finally {
      await app.close();
    }

    // Started again, the book still has the scene in the second chapter.
    app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      await ui.row(scene.id);
      const moved = (await ui.docs()).find((d) => d.id === scene.id);
      assert.equal(moved.parent_id, chapterTwo.id);
      assert.equal(moved.position, 0);
    } finally {
      await app.close();
    }
  });

  it('trashes and restores, edits synopsis and notes, and shows them in the outliner', async (t) => {
    if (!book) return t.skip('no project creation in this build');
    const app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      const roots = (await app.call('get_system_folder_ids')).ok;
      const scene = await ui.byName('Arrival');
      const home = scene.parent_id;

      // Open the scene and write its synopsis and notes in the inspector.
      await ui.click(await ui.row(scene.id));
      await waitFor('the scene in the inspector', async () => (await ui.text('.inspector-name')) === 'Arrival');
      const synopsis = Object.values(await app.session.execute('return document.querySelector(".sc-field[aria-label=Synopsis]")'))[0];
      await app.session.sendKeys(synopsis, 'The fleet returns');
      await ui.click(await ui.button('Notes'));
      const notes = Object.values(await waitFor('the notes field', () => app.session.execute('return document.querySelector(".sc-field[aria-label=Notes]")')))[0];
      await app.session.sendKeys(notes, 'Check the tide tables');
      await waitFor('synopsis and notes saved', async () => {
        const doc = (await ui.docs()).find((d) => d.id === scene.id);
        return doc.synopsis === 'The fleet returns' && doc.notes === 'Check the tide tables';
      });

      // The outliner shows the synopsis on the scene's card and in the table; the filters narrow it.
      await ui.click(await ui.button('Outliner'));
      await ui.click(await ui.row(home));
      await waitFor('the synopsis on a card', () =>
        app.session.execute('return [...document.querySelectorAll(".outliner-card textarea")].some((t) => t.value === "The fleet returns")'),
      );
      await ui.click(await ui.button('Filters'));
      const search = Object.values(await waitFor('the search field', () => app.session.execute('return document.querySelector("input[aria-label=Search]")')))[0];
      await app.session.sendKeys(search, 'nothing like this');
      await waitFor('no cards', () => app.session.execute('return document.querySelectorAll(".outliner-card[data-card-id]").length === 0'));
      await ui.click(await ui.button('Clear filters'));
      await waitFor('the card again', () => app.session.execute('return document.querySelectorAll(".outliner-card[data-card-id]").length === 1'));
      await ui.click(await ui.button('List'));
      await waitFor('the synopsis in the table', async () => (await ui.value('.outliner-table input[aria-label=Synopsis]')) === 'The fleet returns');
      await app.screenshot('outliner-list');
      await ui.click(await ui.button('Cards'));

      // Trash the scene from its menu, then restore it from the Trash.
      await app.session.execute('document.querySelector(`[data-row-id="${arguments[0]}"]`).focus()', [scene.id]);
      await app.session.pressKeys(['\uE008', '\uE03A']);
      await ui.click(await ui.button('Move to Trash'));
      await waitFor('the scene in the Trash', async () => (await ui.docs()).find((d) => d.id === scene.id)?.parent_id === roots.trashId);
      await ui.click(await ui.row(roots.trashId));
      await ui.row(scene.id);
      const restore = Object.values(
        await app.session.execute('return document.querySelector(`[data-row-id="${arguments[0]}"] [aria-label="Restore to original location"]`)', [scene.id]),
      )[0];
      await app.session.click(restore);
      await waitFor('the scene back in its chapter', async () => (await ui.docs()).find((d) => d.id === scene.id)?.parent_id === home);
      await sleep(100);
    } finally {
      await app.close();
    }
  });

  it('sets a label and a status from the inspector and from the row menu', async (t) => {
    if (!book) return t.skip('no project creation in this build');
    const app = await startApp({ args: [book] });
    try {
      const ui = on(app);
      const scene = await ui.byName('Arrival');
      const labels = (await app.call('get_labels')).ok;
      const statuses = (await app.call('get_statuses')).ok;
      const idOf = (list, name) => list.find((x) => x.name === name).id;
      const saved = (check) => waitFor('the saved properties', async () => check((await ui.docs()).find((d) => d.id === scene.id)));
      const ringTitle = () => app.session.execute('return document.querySelector(`[data-row-id="${arguments[0]}"] .binder-status`)?.title ?? null', [scene.id]);

      // The inspector's choosers.
      await ui.click(await ui.row(scene.id));
      await waitFor('the scene in the inspector', async () => (await ui.text('.inspector-name')) === 'Arrival');
      await ui.click(await ui.option('select[aria-label="+ Label"]', 'Blue'));
      await saved((d) => d.label_id === idOf(labels, 'Blue') && d.synopsis === 'The fleet returns');
      await ui.click(await ui.option('select[aria-label="+ Status"]', 'First Draft'));
      await saved((d) => d.status_id === idOf(statuses, 'First Draft') && d.label_id === idOf(labels, 'Blue'));
      await waitFor('the status ring', async () => (await ringTitle()) === 'Status: First Draft');

      // The row menu: Status → Final, then Label → No label, which keeps the status.
      await ui.rightClick(scene.id);
      await ui.click(await ui.menuEntry('Status'));
      await ui.click(await ui.menuEntry('Final'));
      await saved((d) => d.status_id === idOf(statuses, 'Final'));
      await waitFor('the ring at the last status', async () => (await ringTitle()) === 'Status: Final');
      await ui.rightClick(scene.id);
      await ui.click(await ui.menuEntry('Label'));
      await ui.click(await ui.menuEntry('No label'));
      await saved((d) => d.label_id === null && d.status_id === idOf(statuses, 'Final'));
      assert.equal(await ui.value('select[aria-label="+ Label"]'), '');

      // The row menu's "Set Target…" opens the word-target dialog for the row.
      await ui.rightClick(scene.id);
      await ui.click(await ui.menuEntry('Set Target…'));
      const input = Object.values(await waitFor('the target field', () => app.session.execute('return document.querySelector("[role=dialog] input")')))[0];
      await app.session.sendKeys(input, '2,500' + ENTER);
      await waitFor('the target', async () => (await app.call('get_document_targets')).ok[scene.id] === 2500);
      await app.screenshot('binder-label-status');

      // In the continuous view the row menu copies the scene as plain text.
      await app.session.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await waitFor('the continuous view', () => app.session.execute('return !!document.querySelector(".scriv-scroll")'));
      await ui.rightClick(scene.id);
      await ui.click(await ui.menuEntry('Copy as Plain Text'));
      await waitFor('the copy message', async () => (await ui.text('.toast')) === 'Copied 1 document (6 words) as plain text.');
      assert.equal((await app.call('paste_clipboard_text')).ok, 'The boats came in before dawn');
      await app.session.execute("window.__tavlenEvent('menu:toggle-continuous')");
      await waitFor('the editor again', () => app.session.execute('return !document.querySelector(".scriv-scroll")'));

      // In the outliner a part heads a group of its own after the chapters' cards, and the list
      // view's Target column, hidden at first, shows the scene's progress once chosen.
      const roots = (await app.call('get_system_folder_ids')).ok;
      await ui.click(await ui.row(roots.draftId));
      await addToDraft(ui, 'Part');
      await ui.byName('New Part');
      await ui.click(await ui.button('Outliner'));
      await waitFor('the part as a group heading', async () => /New Part.*empty/.test((await ui.text('.outliner-group-heading')) ?? ''));
      assert.equal(await app.session.execute('return document.querySelectorAll(".outliner-group").length'), 2);
      await ui.click(await ui.button('List'));
      assert.equal(await app.session.execute('return [...document.querySelectorAll(".outliner-table th")].some((th) => th.textContent === "Target")'), false);
      await ui.click(await ui.button('Columns'));
      const targetBox = Object.values(
        await waitFor('the Target choice', () =>
          app.session.execute('return [...document.querySelectorAll(".outliner-columns-menu label")].find((l) => l.textContent === "Target")?.querySelector("input")'),
        ),
      )[0];
      await app.session.click(targetBox);
      await waitFor('the scene\'s target cell', () =>
        app.session.execute('return /^0% of 2.?500/.test(document.querySelector(`[data-row-doc="${arguments[0]}"] .outliner-target`)?.textContent ?? "")', [scene.id]),
      );
      await app.screenshot('outliner-target-column');

      // In the list, Arrow Down moves to the next row's title and F2 renames it in place; the part's
      // row dragged by its grip to the top edge of the first row goes first in the Draft.
      const part = await ui.byName('New Part');
      const titles = () => app.session.execute('return [...document.querySelectorAll(".outliner-table tbody tr")].map((tr) => tr.dataset.rowDoc)');
      const ids = await titles();
      await app.session.execute('document.querySelector(`[data-row-doc="${arguments[0]}"] .outliner-title`).focus()', [ids[ids.length - 2]]);
      await app.session.pressKeys(['\uE015']);
      await waitFor('the last row focused', () =>
        app.session.execute('return document.activeElement?.closest("tr")?.dataset.rowDoc === arguments[0]', [part.id]),
      );
      await app.session.pressKeys(['\uE032']);
      const nameField = Object.values(await waitFor('the row\'s name field', () => app.session.execute('return document.querySelector(".outliner-table input[aria-label=Name]")')))[0];
      await app.session.execute('document.querySelector(".outliner-table input[aria-label=Name]").select()');
      await app.session.sendKeys(nameField, 'shore' + ENTER);
      await waitFor('the renamed part', async () => (await ui.docs()).find((d) => d.id === part.id)?.name === 'shore');
      const box = (css) => app.session.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top, h: r.height};', [css]);
      const grip = await box(`[data-row-doc="${part.id}"] .outliner-grip`);
      const first = await box(`[data-row-doc="${ids[0]}"]`);
      const from = { x: grip.x, y: grip.y + grip.h / 2 };
      const to = { x: from.x + 120, y: first.y + 2 };
      const path = [from, { x: from.x, y: from.y - 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: from.x + ((to.x - from.x) * i) / 6, y: from.y + ((to.y - from.y) * i) / 6 });
      await app.session.pointerDrag(path);
      await waitFor('the part first in the Draft', async () => {
        const all = await ui.docs();
        return all.find((d) => d.id === part.id)?.position === 0 && all.find((d) => d.id === ids[0])?.position === 1;
      });

      // "Add to Research" → New Note files a note at the end of the Research tree and opens it.
      await ui.click(await ui.button('Add to Research'));
      await ui.click(await ui.button('New Note'));
      const note = await ui.byName('New Note');
      assert.equal(note.parent_id, roots.researchId);
      assert.equal(note.doc_type, 'note');
      await waitFor('the note in the inspector', async () => (await ui.text('.inspector-name')) === 'New Note');

      // A chapter with scenes chosen in the binder leads its scenes' cards.
      await ui.click(await ui.button('Cards'));
      await ui.click(await ui.row(scene.parent_id));
      await waitFor('the chapter\'s lead card', async () => /none yet/.test((await ui.text('.outliner-lead')) ?? ''));
      assert.equal(await app.session.execute('return [...document.querySelectorAll(".outliner-card[data-card-id]")].map((c) => c.dataset.cardId).join()'), scene.id);
    } finally {
      await app.close();
    }
  });
});
