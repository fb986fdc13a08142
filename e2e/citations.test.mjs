// Citations in the real window: a source added from the citation popover and cited with a locator,
// a reference file imported twice, and the Sources view counting and deleting what is cited.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, it } from 'node:test';
import { Keys, booksFolder, docJson, startApp, startCmd, waitFor } from './harness.mjs';

const TEXT = 'Wool was scarce that winter.';

// Three sources none of which the library holds yet.
const BIB = `@book{tolkien1954,
  author = {Tolkien, J. R. R.},
  title = {The Fellowship of the Ring},
  year = {1954},
  publisher = {Allen and Unwin}
}
@article{noether1921,
  author = {Noether, Emmy},
  title = {Idealtheorie in Ringbereichen},
  journal = {Mathematische Annalen},
  year = {1921},
  volume = {83}
}
@misc{ostrom1990,
  author = {Ostrom, Elinor},
  title = {Governing the Commons},
  year = {1990}
}
`;

// Every citation node of a stored body.
function citationNodes(content) {
  const found = [];
  const walk = (node) => {
    if (node?.type === 'citationRef') found.push(node.attrs);
    (node?.content ?? []).forEach(walk);
  };
  walk(JSON.parse(content || '{}'));
  return found;
}

describe('citations', () => {
  const folder = booksFolder();
  let book;
  let chapter;
  const bibPath = join(folder, 'library.bib');
  before(async () => {
    writeFileSync(bibPath, BIB);
    // A book whose style has citations on, set through the command tool before the window starts.
    const cmd = startCmd();
    try {
      const created = await cmd.ask('create_project', { name: 'Fleeces', parentDir: folder });
      book = created.ok.dbPath;
      chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Winter', docType: 'chapter', position: 0 })).ok.id;
      await cmd.ask('update_document_content', { id: chapter, content: docJson(TEXT) });
      const style = (await cmd.ask('get_project_style')).ok;
      assert.deepEqual(await cmd.ask('save_project_style', { config: { ...style, citations: { ...style.citations, enabled: true } } }), { ok: null });
    } finally {
      await cmd.close();
    }
  });

  it('adds a source from the popover, cites it, imports a file twice and lists the uses in Sources', async () => {
    const app = await startApp({ args: [book] });
    const s = app.session;
    const popover = () => app.text('.citation-popover');
    const notice = () => app.text('.citation-popover .citation-notice');
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()) === TEXT);
      await s.click(await app.editor());
      await s.pressKeys([Keys.control, '\uE010']);

      // Ctrl+Shift+K opens the popover on an empty library.
      await s.pressKeys([Keys.control, Keys.shift, 'k']);
      await waitFor('the popover', async () => (await popover())?.includes('Insert Citation'));
      assert.match(await popover(), /No sources yet\. Add one, or import a \.bib\/\.ris file exported from Zotero, Mendeley or EndNote\./);
      await app.screenshot('citation-popover-empty');

      // A journal article by Smith, saved from the form, comes back selected.
      await app.clickText('.citation-popover button', '+ Add new source');
      await app.choose('.citation-popover [data-field="source_type"] select', 'Journal article');
      await s.sendKeys(await app.query('.citation-popover [data-field="authors"] textarea'), 'Smith, J.');
      await s.sendKeys(await app.query('.citation-popover [data-field="title"] input'), 'Shearing Through the Ages');
      await s.sendKeys(await app.query('.citation-popover [data-field="year"] input'), '2020');
      await app.clickText('.citation-popover button', 'Save source');
      await waitFor('the new source selected', async () => (await app.text('.citation-popover li.selected .citation-row-label')) === 'Smith — Shearing Through the Ages (2020)');
      await app.screenshot('citation-popover-selected');

      // Locator 42 and Insert put the citation in the text and, once saved, in the stored body.
      await s.sendKeys(await app.query('.citation-popover .citation-locator input'), '42');
      await app.clickText('.citation-popover button', 'Insert');
      await waitFor('the citation in the text', async () => (await app.editorText()) === `${TEXT}[Smith 2020, 42]`);
      const stored = await waitFor('the stored citation', async () => citationNodes(await app.content(chapter))[0]);
      assert.deepEqual(stored, { sourceId: 'smith2020', locator: '42', label: 'Smith 2020' });
      assert.deepEqual((await app.call('get_citation_sources')).ok.map((x) => x.id), ['smith2020']);

      // A click on the citation edits it: its source is selected and its locator shown.
      await s.click(await app.query('.tiptap-editor .se-citation-ref'));
      await waitFor('the edit popover', async () => (await popover())?.includes('Edit Citation'));
      assert.equal(await app.text('.citation-popover li.selected .citation-row-label'), 'Smith — Shearing Through the Ages (2020)');
      const focusedLocator = 'const f = document.querySelector(".citation-popover .citation-locator input"); return document.activeElement === f && f.value';
      await waitFor('the locator focused', async () => (await s.execute(focusedLocator)) === '42');
      const locator = await app.query('.citation-popover .citation-locator input');
      await app.runOn('.citation-popover .citation-locator input', 'arguments[0].select()');
      await s.sendKeys(locator, '7\uE007');
      await waitFor('the changed citation in the text', async () => (await app.editorText()) === `${TEXT}[Smith 2020, 7]`);
      await waitFor('the changed citation stored', async () => citationNodes(await app.content(chapter))[0]?.locator === '7');
      assert.equal(citationNodes(await app.content(chapter)).length, 1);
      await s.click(await app.editor());
      await s.pressKeys([Keys.control, '\uE010']);

      // Importing three new sources, then the same file again.
      await s.pressKeys([Keys.control, Keys.shift, 'k']);
      await waitFor('the popover again', async () => (await popover())?.includes('Insert Citation'));
      await app.clickText('.citation-popover button', 'Import .bib / .ris…');
      await app.answerFileDialog(bibPath, { open: true });
      await waitFor('the import notice', async () => (await notice()) === 'Added 3 sources.');
      assert.equal((await app.call('get_citation_sources')).ok.length, 4);
      await app.clickText('.citation-popover button', 'Import .bib / .ris…');
      await app.answerFileDialog(bibPath, { open: true });
      await waitFor('the second notice', async () => (await notice()) === 'Your library is already up to date.');
      assert.equal((await app.call('get_citation_sources')).ok.length, 4);

      // The full list: Smith cited once, the three others not cited.
      await app.clickText('.citation-popover button', 'See full list');
      await waitFor('the Sources view', async () => (await app.text('.sources-view h2')) === 'Sources');
      const group = (n) => app.texts(`.sources-group:nth-of-type(${n}) .sources-row`);
      await waitFor('the cited group', async () => (await group(1)).length === 1);
      assert.match((await group(1))[0], /^Smith — Shearing Through the Ages \(2020\)cited 1 time/);
      assert.equal((await group(2)).length, 3);
      assert.ok((await group(2)).every((row) => row.includes('not cited — it will not appear in the reference list')));
      await app.screenshot('sources-view');

      // Deleting Smith asks the question for a cited source; confirming removes it.
      await s.execute('window.__asked = []; window.confirm = (q) => (window.__asked.push(q), true)');
      await s.click(await app.element(`return document.querySelector('[data-source-id="smith2020"] .danger')`));
      await waitFor('the source removed', async () => !(await app.call('get_citation_sources')).ok.some((x) => x.id === 'smith2020'));
      assert.deepEqual(await s.execute('return window.__asked'), [
        '"Smith — Shearing Through the Ages (2020)" is cited 1 time. Those citations will render as nothing until you point them at another source.\n\nDelete it anyway?',
      ]);
    } finally {
      await app.close();
    }
  });

  it('cites from a floating window’s own Insert Citation while citations are on', async () => {
    const app = await startApp({ args: [book] });
    try {
      await app.openFloating(chapter, 'Wool was scarce');
      await app.editor();
      await app.clickInWindow(await app.query('.editor-mount .tiptap-editor p'));
      await app.pressKeysInWindow('End');
      await app.clickOn('button[aria-label="Insert Citation"]');
      await waitFor('the popover in the floating window', async () => (await app.text('.citation-popover'))?.includes('Insert Citation'));
      await app.session.click(await app.element('return document.querySelector(".citation-popover li .citation-row-label")'));
      await app.clickText('.citation-popover button', 'Insert');
      await waitFor('the citation in the floating text', async () => /\[[^\]]+\]$/.test((await app.editorText()) ?? ''));
    } finally {
      await app.close();
    }
  });
});
