// A new author designing a first book: citations turned on in the book design, a source cited and
// its bibliography entry in the exported PDF; the New Source forms inside a 1280×720 window, with
// Enter saving and Escape leaving; the design's changes undone and redone with the
// editor's keys, and the preset box naming the preset the design still holds after a reopening;
// the export's particulars starting from the book's name and the design's language.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { Keys, booksFolder, docJson, makeSandbox, sleep, startApp, startCmd, waitFor } from './harness.mjs';
import { openStyler, press, storedStyle } from './styler-steps.mjs';

const TEXT = 'Wool was scarce that winter.';

// A book with one chapter holding `paragraphs` (`TEXT` unless given), with citations on when
// asked; answers the book's path and the chapter's id.
async function bookWithChapter(folder, name, { citations = false, paragraphs = [TEXT] } = {}) {
  const cmd = startCmd();
  try {
    const created = await cmd.ask('create_project', { name, parentDir: folder });
    const chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Winter', docType: 'chapter', position: 0 })).ok.id;
    await cmd.ask('update_document_content', { id: chapter, content: docJson(...paragraphs) });
    if (citations) {
      const style = (await cmd.ask('get_project_style')).ok;
      await cmd.ask('save_project_style', { config: { ...style, citations: { ...style.citations, enabled: true } } });
    }
    return { path: created.ok.dbPath, chapter };
  } finally {
    await cmd.close();
  }
}

const bookOpen = (app) =>
  waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));

// Opens the export dialog with its key once the book is open.
async function openExport(app) {
  await bookOpen(app);
  await app.pressKeysInWindow('ctrl+e');
  await app.query('[data-testid="export_dialog"]');
}

describe('a new author designing a book', () => {
  const folder = booksFolder();

  it('turns citations on in the design, cites a source and finds its entry in the PDF', async () => {
    const book = await bookWithChapter(folder, 'Fleeces');
    const app = await startApp({ args: [book.path] });
    const s = app.session;
    try {
      // The design's citations page: the switch, then a style.
      await bookOpen(app);
      await openStyler(app);
      await press(app, 'Citations', '.styler-nav');
      await s.click(await app.query('.styler input[role="switch"][aria-label="Citations"]'));
      await s.click(await app.query('.styler [data-style="chicago_author_date"] input'));
      await app.screenshot('styler-citations');
      await press(app, 'Done', '.styler-bar');
      await waitFor('citations stored', async () => (await storedStyle(app)).citations.style === 'chicago_author_date');
      assert.equal((await storedStyle(app)).citations.enabled, true);

      // The editor now offers the citation button; a new source from its form is cited.
      await s.click(await app.row(book.chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === TEXT);
      await s.click(await app.editor());
      await s.pressKeys([Keys.control, '\uE010']);
      await s.click(await app.button('Insert Citation'));
      await app.clickText('.citation-popover button', '+ Add new source');
      await s.sendKeys(await app.query('.citation-popover [data-field="authors"] textarea'), 'Smith, Jane');
      await s.sendKeys(await app.query('.citation-popover [data-field="title"] input'), 'Shearing Through the Ages');
      await s.sendKeys(await app.query('.citation-popover [data-field="year"] input'), '2020');
      await s.sendKeys(await app.query('.citation-popover [data-field="publisher"] input'), 'Fold Press');
      await app.clickText('.citation-popover button', 'Save source');
      await waitFor('the source selected', async () => (await app.text('.citation-popover li.selected .citation-row-label')) === 'Smith — Shearing Through the Ages (2020)');
      await app.clickText('.citation-popover button', 'Insert');
      await waitFor('the citation in the text', async () => (await app.editorText()) === `${TEXT}[Smith 2020]`);
      await waitFor('the citation stored', async () => (await app.content(book.chapter)).includes('citationRef'));

      // The Draft's back-matter menu offers the References page now that citations are on.
      await s.click(await app.button('Add to Draft'));
      await app.clickText('.binder-add-menu [role=menuitem]', 'Back Matter \u203a');
      await app.clickText('.binder-add-menu [role=menuitem]', 'References');
      await waitFor('the References page', async () => (await app.docs()).some((d) => d.doc_type === 'references'));

      // The PDF lists the source under the bibliography's title.
      await openExport(app);
      await app.choose('.export-dialog select[aria-label="Format"]', 'PDF (print)');
      await app.clickOn('.export-dialog button.primary');
      const pdf = join(folder, 'Fleeces.pdf');
      await app.answerFileDialog(pdf);
      await waitFor('the export to finish', () => app.session.execute('return !!document.querySelector(".export-success, .export-warnings, .export-failed")'), 60000);
      assert.ok(existsSync(pdf), await app.text('.export-result'));
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).stdout.replace(/\s+/g, ' ');
      assert.match(text, /Bibliography/);
      assert.match(text, /Smith, Jane\. 2020\. Shearing Through the Ages\. Fold Press\./);
      assert.match(text, /\(Smith 2020\)/);
    } finally {
      await app.close();
    }
  });

  it('keeps the New Source forms inside a 1280×720 window, saving with Enter and leaving with Escape', async () => {
    const lines = Array.from({ length: 9 }, (_, i) => `Line ${i + 1} of the winter ledger.`);
    const book = await bookWithChapter(folder, 'Ledger', { citations: true, paragraphs: lines });
    const app = await startApp({ args: [book.path] });
    const s = app.session;
    // The element's box lies wholly inside the window and is what shows at its centre.
    const inWindow = (css, text) =>
      s.execute(
        `const e = [...document.querySelectorAll(arguments[0])].find((b) => b.textContent.trim() === arguments[1]);
         if (!e) return 'missing';
         e.scrollIntoView({ block: 'nearest' });
         const r = e.getBoundingClientRect();
         if (r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth) return 'outside: ' + JSON.stringify(r) + ' in ' + innerWidth + 'x' + innerHeight;
         const shown = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
         return e.contains(shown) ? 'shown' : 'covered';`,
        [css, text],
      );
    // The popover moves as its content changes size: it has settled when it stands where it stood
    // a moment before.
    let last = '';
    const settled = () =>
      waitFor('the popover to settle', async () => {
        const now = await s.execute('return JSON.stringify(document.querySelector(".citation-popover")?.getBoundingClientRect())');
        const same = now === last;
        last = now;
        return same;
      });
    // The popover's buttons are pressed with Enter, as from the keyboard: the pointer lands where
    // a button stood a moment ago, and a press outside the moving popover closes it.
    const pressInPopover = async (text) => s.sendKeys(await app.byText('.citation-popover button', text), '\uE007');
    try {
      await bookOpen(app);
      await s.command('POST', '/window/rect', { width: 1280, height: 720 });
      await waitFor('a 1280×720 window', async () => (await s.execute('return innerHeight')) <= 720);

      // The popover opens under a line low in the chapter; its form grows past the window's edge.
      await s.click(await app.row(book.chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText())?.startsWith('Line 1'));
      await s.click(await app.element(`return document.querySelectorAll('.editor-mount .tiptap-editor > p')[8]`));
      await s.pressKeys(['\uE010']);
      await s.pressKeys([Keys.control, Keys.shift, 'k']);
      await waitFor('the popover', async () => (await app.text('.citation-popover'))?.includes('Insert Citation'));
      await settled();
      await pressInPopover('+ Add new source');
      await settled();
      await pressInPopover('+ More fields');
      await waitFor('Save source inside the window', async () => (await inWindow('.citation-popover button', 'Save source')) === 'shown');
      await app.screenshot('source-form');

      // Enter in a one-line field saves the source; Escape leaves a second form without one.
      await s.sendKeys(await app.query('.citation-popover [data-field="authors"] textarea'), 'Hale, Ann');
      await s.sendKeys(await app.query('.citation-popover [data-field="title"] input'), 'Counting Sheep\uE007');
      await waitFor('the source saved', async () => (await app.text('.citation-popover li.selected .citation-row-label')) === 'Hale — Counting Sheep');
      await settled();
      await pressInPopover('+ Add new source');
      await s.sendKeys(await app.query('.citation-popover [data-field="title"] input'), 'Never kept\uE00C');
      await waitFor('back to the list', async () => (await app.text('.citation-popover h3')) === 'Insert Citation');
      assert.deepEqual((await app.call('get_citation_sources')).ok.map((x) => x.title), ['Counting Sheep']);
      await settled();

      // The Sources view's dialog: the same form, inside the window, with the same keys.
      await pressInPopover('See full list');
      await app.clickText('.sources-view button', '+ Add a source');
      await app.clickText('.source-dialog button', '+ More fields');
      await waitFor('Save inside the window', async () => (await inWindow('.source-dialog button', 'Save')) === 'shown');
      await s.sendKeys(await app.query('.source-dialog [data-field="title"] input'), 'Fleece and Fold\uE007');
      await waitFor('the dialog saved and closed', async () => !(await app.text('.source-dialog')));
      assert.deepEqual((await app.call('get_citation_sources')).ok.map((x) => x.title), ['Counting Sheep', 'Fleece and Fold']);
      await app.clickText('.sources-view button', '+ Add a source');
      await s.sendKeys(await app.query('.source-dialog [data-field="title"] input'), 'Gone\uE00C');
      await waitFor('the dialog closed', async () => !(await app.text('.source-dialog')));
      assert.equal((await app.call('get_citation_sources')).ok.length, 2);
    } finally {
      await app.close();
    }
  });

  it('undoes and redoes the design with the editor keys and Edit menu, and names the preset it holds after a reopening', async () => {
    const book = await bookWithChapter(folder, 'Looms');
    let app = await startApp({ args: [book.path] });
    const shownPreset = () => app.session.execute('return document.querySelector(".styler select[aria-label=Preset]")?.selectedOptions[0]?.textContent ?? null');
    const font = async () => (await storedStyle(app)).body_font;
    let preset;
    try {
      await bookOpen(app);
      await openStyler(app);
      assert.equal(await shownPreset(), 'Custom');
      preset = await app.session.execute('return [...document.querySelectorAll(".styler select[aria-label=Preset] optgroup[label=Built-in] option")].map((o) => o.textContent)[1]');
      await app.choose('.styler select[aria-label="Preset"]', preset);
      await waitFor('the preset shown', async () => (await shownPreset()) === preset);
      const presetFont = await waitFor('the preset stored', async () => (await storedStyle(app)).body_size_pt !== undefined && (await font()));
      const other = presetFont === 'lora' ? 'Crimson Pro' : 'Lora';
      const otherId = presetFont === 'lora' ? 'crimsonpro' : 'lora';

      // A change of its own makes the design no preset's; the editor's keys step back and forth.
      await sleep(700);
      await app.choose('[data-key="body_font"] select', other);
      await waitFor('the other font stored', async () => (await font()) === otherId);
      assert.equal(await shownPreset(), 'Custom');
      await app.pressKeysInWindow('ctrl+z');
      await waitFor("the preset's font back", async () => (await font()) === presetFont);
      assert.equal(await shownPreset(), preset);
      await app.pressKeysInWindow('ctrl+y');
      await waitFor('the other font again', async () => (await font()) === otherId);
      await app.chooseFromMenuBar('Edit', 'Return');
      await waitFor('undone from the Edit menu', async () => (await font()) === presetFont);
      await app.chooseFromMenuBar('Edit', 'Down', 'Return');
      await waitFor('redone from the Edit menu', async () => (await font()) === otherId);
      await app.pressKeysInWindow('ctrl+z');
      await waitFor('undone once more', async () => (await font()) === presetFont);
      await press(app, 'Done', '.styler-bar');
      assert.equal(await app.quit(), 0);
    } finally {
      await app.close();
    }

    app = await startApp({ args: [book.path] });
    try {
      await bookOpen(app);
      await openStyler(app);
      await waitFor('the preset named after a reopening', async () => (await shownPreset()) === preset);
    } finally {
      await app.close();
    }
  });

  it("starts the export's particulars from the book's name and the design's language", async () => {
    const sandbox = makeSandbox();
    const app = await startApp({ sandbox });
    const field = (label) => app.session.execute(`return document.querySelector('.export-dialog input[aria-label="${label}"]')?.value ?? null`);
    try {
      await app.clickOn('button.shelf-empty');
      await app.session.sendKeys(await app.query('input[placeholder="Project name"]'), 'Atlas of Tides');
      await app.clickText('.start-form button', 'Browse…');
      await app.answerFileDialog(sandbox.books, { folder: true });
      await waitFor('the folder chosen', async () => (await app.text('.start-form-path')) === sandbox.books);
      await app.clickText('.start-form button', 'Create');
      await waitFor('the new book open', async () => (await app.text('.project-title')) === 'Atlas of Tides');
      await openExport(app);
      await app.clickText('.export-dialog [role="tab"]', 'Metadata');
      await waitFor('the title from the book', async () => (await field('Title')) === 'Atlas of Tides');
      assert.equal(await field('Language'), 'en');
      assert.equal(await field('Author'), '');

      // The author can still change them, and the change is kept.
      await app.runOn('.export-dialog input[aria-label="Title"]', 'arguments[0].select()');
      await app.session.sendKeys(await app.query('.export-dialog input[aria-label="Title"]'), 'Tide Tables');
      await waitFor('the changed title stored', async () => (await storedStyle(app)).book_metadata.title === 'Tide Tables');
    } finally {
      await app.close();
    }
  });
});
