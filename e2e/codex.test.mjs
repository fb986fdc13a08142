// The codex view: opened from the View menu in place of the binder, a new category, entries made
// from a template and blank, an entry dragged into another category (kept after a restart), the
// search's snippet of a field value, deleting a category with its entries, an entry of a lost
// category filed by dragging, and entries imported from another book.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { codexEntries, newEntry, openCodex } from './codex-steps.mjs';
import { booksFolder, createBook, runTool, sleep, startApp, waitFor } from './harness.mjs';

// Helpers on one app: the codex view, its rows and sections, and the book's entries.
function codex(app) {
  const s = app.session;
  return {
    open: () => openCodex(app),
    sectionNames: () => app.texts('.codex-section:not(.codex-uncategorized) .codex-section-name'),
    entries: () => codexEntries(app),
    async sections() {
      return (await app.call('get_codex_sections')).ok;
    },
    rect: (css) =>
      s.execute('const r = document.querySelector(arguments[0]).getBoundingClientRect(); return {x: r.x, y: r.y, w: r.width, h: r.height}', [css]),
    // Drags the row of an entry to the middle of the element matching `css`.
    async drag(entryId, css) {
      const from = await this.rect(`.codex-sidebar [data-entry-id="${entryId}"]`);
      const to = await this.rect(css);
      const start = { x: from.x + 40, y: from.y + from.h / 2 };
      const end = { x: to.x + to.w / 2, y: to.y + to.h / 2 };
      const path = [start, { x: start.x, y: start.y + 10 }];
      for (let i = 1; i <= 6; i++) path.push({ x: start.x + ((end.x - start.x) * i) / 6, y: start.y + ((end.y - start.y) * i) / 6 });
      await s.pointerDrag(path, { begun: 'document.querySelector(".codex-drag-ghost")', over: `document.querySelector('${css}.drop-end, ${css} [class*="drop-"]')` });
    },
    newEntry: (sectionName, item) => newEntry(app, sectionName, item),
  };
}

describe('the codex view', () => {
  const folder = booksFolder();

  it('builds categories and entries, drags an entry to another category and keeps it after a restart', async () => {
    const book = createBook(folder, 'Harbour');
    let app = await startApp({ args: [book.dbPath] });
    let moved;
    let factions;
    try {
      const c = codex(app);
      await app.row(book.draftId);
      await c.open();
      assert.deepEqual(await c.sectionNames(), ['Characters', 'Locations', 'Items', 'Custom / Lore']);
      assert.equal(await app.session.execute('return document.querySelector(".binder") === null'), true, 'the binder is hidden');

      // "New category" named "Factions" with the crown.
      await app.session.click(await app.button('New category'));
      await app.session.sendKeys(await app.query('.codex-modal input'), 'Factions');
      await app.session.click(await app.button('crown'));
      await app.session.click(await app.button('Create category'));
      await waitFor('Factions after the others', async () => (await c.sectionNames()).join() === 'Characters,Locations,Items,Custom / Lore,Factions');
      factions = (await c.sections()).find((x) => x.name === 'Factions');
      assert.equal(factions.icon, 'crown');
      assert.equal(await app.session.execute(`return !!document.querySelector('[data-section-id="${factions.id}"] [data-icon="crown"]')`), true);

      // An entry from the "Character" template, then a blank one.
      await c.newEntry('Characters', 'Character');
      const fromTemplate = await waitFor('the entry from the template', async () => (await c.entries()).find((e) => e.template_id === 'builtin_character_template'));
      assert.equal(fromTemplate.entry_type, 'character');
      const fields = (await app.call('get_codex_entry_sections')).ok.filter((x) => x.entry_id === fromTemplate.id);
      assert.ok(fields.length > 0, 'the entry has the template sections');
      await c.newEntry('Characters', 'Blank');
      await waitFor('two character entries in the sidebar', async () => (await app.texts('[data-section-id="character"] .codex-entry-row')).length === 2);
      const blank = (await c.entries()).find((e) => e.template_id === null && e.entry_type === 'character');
      assert.equal(blank.name, 'New Entry');
      await app.screenshot('codex-sidebar');

      // Dragged onto the Factions block, the blank entry files there.
      moved = blank.id;
      await c.drag(moved, `[data-section-id="${factions.id}"]`);
      await waitFor('the entry under Factions', () =>
        app.session.execute(`return !!document.querySelector('[data-section-id="${factions.id}"] [data-entry-id="${moved}"]')`),
      );
      await waitFor('the move stored', async () => (await c.entries()).find((e) => e.id === moved)?.entry_type === factions.id);
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book.dbPath] });
    try {
      const c = codex(app);
      await app.row(book.draftId);
      const entry = (await c.entries()).find((e) => e.id === moved);
      assert.equal(entry.entry_type, factions.id);

      // A second entry in Factions, then deleting the category asks first.
      await c.open();
      await c.newEntry('Factions', 'Blank');
      await waitFor('two entries under Factions', async () => (await app.texts(`[data-section-id="${factions.id}"] .codex-entry-row`)).length === 2);
      await app.session.click(await app.element(`return document.querySelector('[data-section-id="${factions.id}"] [aria-label="Category options"]')`));
      await app.clickText('.codex-menu [role=menuitem]', 'Delete');
      await app.query('[role=alertdialog]');
      assert.equal(await app.text('[role=alertdialog] h2'), "Delete 'Factions'?");
      assert.equal(
        await app.text('[role=alertdialog] p'),
        '2 entries in this section will be permanently deleted along with it. This cannot be undone.',
      );
      await app.screenshot('codex-delete-category');
      await app.session.click(await app.element("return [...document.querySelectorAll('[role=alertdialog] button')].find((b) => b.textContent === 'Delete')"));
      await waitFor('Factions gone', async () => !(await c.sectionNames()).includes('Factions'));
      assert.equal((await c.entries()).filter((e) => e.entry_type === factions.id).length, 0);

      // An entry of a category that no longer exists shows as uncategorized and can be filed.
      const stray = (await app.call('create_codex_entry', { entryType: 'nowhere', name: 'Stray' })).ok;
      await app.chooseFromMenuBar('View', 'Down', 'Down', 'Return');
      await waitFor('the editor back', () => app.session.execute('return document.querySelector(".codex-view") === null'));
      await c.open();
      await app.query(`.codex-uncategorized [data-entry-id="${stray.id}"]`);
      await c.drag(stray.id, '[data-section-id="item"]');
      await waitFor('the stray filed under Items', async () => (await c.entries()).find((e) => e.id === stray.id)?.entry_type === 'item');
      assert.equal(await app.session.execute('return document.querySelector(".codex-uncategorized") === null'), true);
    } finally {
      await app.close();
    }
  });

  it('finds a word of a field value and shows its snippet', async () => {
    const book = createBook(folder, 'Snippets');
    const [, made] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Mara' } },
    ]);
    const mara = made.ok;
    runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      {
        cmd: 'update_codex_entry',
        args: { id: mara.id, name: 'Mara', aliases: '[]', portraitPath: null, fields: JSON.stringify({ notes: 'Keeps a rusty harpoon by the door of her cottage on the cliff.' }), templateId: null },
      },
    ]);
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await codex(app).open();
      await app.session.click(await app.button('Search'));
      await app.session.sendKeys(await app.query('.codex-search-field input'), 'harpoon');
      await waitFor('the snippet', async () => (await app.text(`[data-entry-id="${mara.id}"] .codex-entry-second`)) === 'Description: Keeps a rusty harpoon by the door of her cottage on the cliff…');
      await app.screenshot('codex-search');
      await app.session.sendKeys(await app.query('.codex-search-field input'), 'zzz');
      await waitFor('no match', async () => (await app.text('.codex-no-match')) === 'No entries match "harpoonzzz"');
    } finally {
      await app.close();
    }
  });

  it('imports entries from another book', async () => {
    const here = createBook(folder, 'Tides');
    const other = createBook(folder, 'Other');
    const answers = runTool([
      { cmd: 'open_project', args: { path: other.dbPath } },
      { cmd: 'create_codex_entry', args: { entryType: 'character', name: 'Ferryman' } },
      { cmd: 'create_codex_entry', args: { entryType: 'location', name: 'Lighthouse' } },
    ]);
    assert.ok(answers.every((a) => a.ok), JSON.stringify(answers));
    const app = await startApp({ args: [here.dbPath] });
    try {
      await app.row(here.draftId);
      await codex(app).open();
      await app.session.click(await app.button('Import from Another Book…'));
      await app.answerFileDialog(other.dbPath, { open: true });
      await app.query('.codex-import');
      assert.equal(await app.text('.codex-import h2'), 'Import from Other');
      assert.deepEqual(await app.texts('.codex-import-name'), ['Ferryman', 'Lighthouse']);
      await app.screenshot('codex-import');
      await app.session.click(await app.button('Import 2'));
      await waitFor('the message', async () => (await app.text('.toast')) === 'Added 2 entries from Other.');
      await waitFor('both in the sidebar', async () => (await app.texts('.codex-sidebar .codex-entry-name')).sort().join() === 'Ferryman,Lighthouse');
      await sleep(100);
      await app.screenshot('codex-home');

      // The story bible as PDF, and one entry's sheet as Markdown, through the save dialog.
      const pdf = join(folder, 'Tides Codex.pdf');
      await app.session.click(await app.button('Export…'));
      await app.clickText('.codex-menu [role=menuitem] span', 'Story bible (PDF)');
      await app.answerFileDialog(pdf);
      await waitFor('the PDF', () => existsSync(pdf), 60000);
      const qpdf = spawnSync('qpdf', ['--check', pdf], { encoding: 'utf8' });
      assert.equal(qpdf.status, 0, qpdf.stdout + qpdf.stderr);
      const text = spawnSync('pdftotext', [pdf, '-'], { encoding: 'utf8' }).stdout;
      assert.match(text, /Ferryman/);
      assert.match(text, /Lighthouse/);

      const ferryman = (await codexEntries(app)).find((e) => e.name === 'Ferryman');
      await app.session.click(await app.query(`.codex-sidebar [data-entry-id="${ferryman.id}"]`));
      await app.session.click(await app.button('Export…'));
      await app.clickText('.codex-menu [role=menuitem] span', 'Sheet (Markdown)');
      const md = join(folder, 'Ferryman.md');
      await app.answerFileDialog(md);
      await waitFor('the Markdown sheet', () => existsSync(md) && readFileSync(md, 'utf8').includes('Ferryman'));
    } finally {
      await app.close();
    }
  });
});
