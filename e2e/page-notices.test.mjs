// The notices of the document page, each shown where its case holds and its button taking the
// author where it says: a chapter's citations while citations are off, a full-page picture that
// bleed would run to the edge, the title page's Metadata link, the references page's Sources link.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

const cited = JSON.stringify({
  type: 'doc',
  content: [{ type: 'paragraph', content: [{ type: 'text', text: 'As the harbour log says ' }, { type: 'citationRef', attrs: { sourceId: 'log', locator: null, label: 'Log' } }] }],
});

describe('the document page notices', () => {
  const folder = booksFolder();
  let app;
  let book;
  const ids = {};
  before(async () => {
    book = createBook(folder, 'Harbour Log');
    const made = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Sources Cited', docType: 'chapter', position: 0 } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'Lighthouse', docType: 'full_page_image', position: 1 } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'References', docType: 'references', position: 2 } },
      { cmd: 'get_all_documents', args: {} },
    ]);
    [ids.chapter, ids.picture, ids.references] = made.slice(1, 4).map((a) => a.ok.id);
    ids.title = made[4].ok.find((d) => d.doc_type === 'title_page').id;
    const [, saved] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: ids.chapter, content: cited } },
    ]);
    assert.ok('ok' in saved, JSON.stringify(saved));
    app = await startApp({ args: [book.dbPath] });
  });
  after(async () => {
    await app?.close();
  });

  const open = async (id) => {
    await app.session.click(await app.row(id));
    await waitFor('the document page', () => app.session.execute('return !!document.querySelector(".page-header")'));
  };
  const notice = (text) => app.byText('.page-notice button', text);
  const stylerOn = (title) => waitFor(`the styler on ${title}`, async () => (await app.text('.styler-nav [aria-current="page"]')) === title);
  const leaveStyler = async () => {
    await app.chooseFromMenuBar('View', 'Return');
    await waitFor('the styler closed', async () => !(await app.session.execute('return !!document.querySelector(".styler")')));
  };
  // A change waits for the book's own style, which would otherwise replace it when it comes.
  const style = async (part) => {
    await waitFor('the book\'s style loaded', () => app.session.execute('return window.__tavlenStyle?.loaded() === true'));
    await app.session.execute('window.__tavlenStyle.change(arguments[0])', [part]);
  };

  it('tells of a chapter’s citations while citations are off, and turns them on from the style', async () => {
    await style({ citations: { enabled: false } });
    await open(ids.chapter);
    await waitFor('the citations note', async () =>
      (await app.text('.page-header [role="status"]'))?.startsWith("Citations are turned off, so the one in this chapter won't appear in the preview or in your book."),
    );
    await app.session.click(await notice('Turn citations on'));
    await stylerOn('Citations');
    await leaveStyler();
  });

  it('warns that bleed is off for a full-page picture, and opens Print & layout', async () => {
    await style({ print_specs: { has_bleed: false } });
    await open(ids.picture);
    const warning = await waitFor('the bleed warning', () => app.text('.page-layout .page-warning'));
    assert.equal(
      warning.replace(/\s+/g, ' '),
      'Bleed is off for this book, so in print this picture is fitted inside the margins. Turn Bleed on in Styles ▸ Print & layout to run it to the edge.',
    );
    await app.screenshot('bleed-warning');
    await app.session.click(await notice('Turn Bleed on in Styles ▸ Print & layout'));
    await stylerOn('Print & layout');
    await leaveStyler();
    // With bleed on, the warning goes.
    await style({ print_specs: { has_bleed: true } });
    await open(ids.picture);
    await waitFor('no bleed warning', async () => (await app.text('.page-layout .page-warning')) === null);
  });

  it('links the title page to the Metadata tab of Export', async () => {
    await open(ids.title);
    await app.session.click(await notice('Metadata tab of Export'));
    await waitFor('the export dialog on Metadata', async () => (await app.text('[data-testid="export_dialog"] [role="tab"][aria-selected="true"]')) === 'Metadata');
    await app.escapeUntil('the export dialog closed', async () => !(await app.session.execute('return !!document.querySelector("[data-testid=export_dialog]")')));
  });

  it('says the references page is left out while citations are off, and links to Sources when on', async () => {
    await style({ citations: { enabled: false } });
    await open(ids.references);
    await waitFor('the left-out notice', async () => (await app.text('.page-header .page-notice')) === 'Citations are turned off, so this page is left out of the exported book.');
    await style({ citations: { enabled: true } });
    await app.session.click(await notice('Sources'));
    await waitFor('the Sources view', () => app.session.execute('return !!document.querySelector(".sources-view")'));
    // With citations on, the chapter shows no citations note.
    await app.session.execute("window.__tavlenEvent('menu:toggle-outliner')");
    await app.session.execute("window.__tavlenEvent('menu:toggle-outliner')");
    await open(ids.chapter);
    await waitFor('the chapter', async () => (await app.editorText())?.includes('harbour log'));
    assert.equal(await app.text('.page-header [role="status"]'), null);
  });
});
