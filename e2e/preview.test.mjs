// The inspector's device preview end to end: a chapter's printed pages as pictures with the page
// label, the same chapter as an e-reader shows it inside its frame in the book's fonts (loaded by
// their addresses, not carried in the page), and the nested choice kept across a reload of the
// page.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';

function prepareBook(folder) {
  const book = createBook(folder, 'Estuary');
  const made = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'The Mudflats', docType: 'chapter', position: 0 } },
  ]);
  const chapter = made[1].ok?.id;
  assert.ok(chapter, JSON.stringify(made));
  const scene = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: chapter, name: 'Low Light', docType: 'scene', position: 0 } },
  ])[1].ok?.id;
  assert.ok(scene);
  const text = Array.from({ length: 40 }, (_, i) => `The herons stood in the shallows for the ${i + 1}th hour, waiting for the tide to turn.`);
  // A line in Arabic script, which the e-reader's page sets in its Arabic face.
  text.push('وقف مالك الحزين في المياه الضحلة.');
  const saved = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: chapter, content: docJson(...text) } },
    { cmd: 'update_document_content', args: { id: scene, content: docJson('A curlew called once.') } },
  ]);
  assert.ok(saved.every((a) => a.ok !== undefined), JSON.stringify(saved));
  return { book, chapter };
}

describe('the device preview', () => {
  it('shows the printed pages, the e-reader page and keeps the nested choice', async () => {
    const { book, chapter } = prepareBook(booksFolder());
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the inspector', async () => (await app.text('.inspector-name')) === 'The Mudflats');
      await app.clickOn('button[aria-label="Switch to Preview"]');

      // Kindle first: the chapter's title inside the sandboxed frame.
      await app.query('.device-preview iframe');
      const frame = await s.execute('return [...document.querySelectorAll("iframe")].indexOf(document.querySelector(".device-preview iframe"))');
      assert.equal(await s.execute('return document.querySelector(".device-preview iframe").getAttribute("sandbox")'), 'allow-same-origin');
      await s.switchToFrame(frame);
      try {
        await waitFor('the title in the frame', async () => ((await s.execute('return document.body?.textContent ?? ""')) ?? '').includes('The Mudflats'), 60000);
        // The book's body face and the Arabic face, each loaded from its file in the fonts folder.
        const loaded = () =>
          s.execute(`return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/["']/g, ''))`);
        await waitFor('the book fonts loaded in the frame', async () => {
          const families = await loaded();
          return families.includes('EB Garamond') && families.includes('Amiri');
        });
        assert.equal(await s.execute('return document.fonts.check(\'16px "EB Garamond"\')'), true);
      } finally {
        await s.switchToFrame(null);
      }
      const page = await s.execute('return document.querySelector(".device-preview iframe").srcdoc');
      assert.ok(!page.includes('data:font/') && page.includes("url('tavlen-asset://localhost/"), page.slice(0, 2000));

      await app.screenshot('preview-kindle');

      // Print: page pictures and the label of the page in view.
      await app.clickOn('button[title="Preview device"]');
      await app.clickText('[role=menuitemradio]', 'Print');
      await waitFor('the printed pages', async () => (await s.execute('return document.querySelectorAll(".device-preview-page").length')) > 0, 60000);
      const label = await waitFor('the page label', async () => /^Page 1 of \d+$/.test((await app.text('[data-testid="preview-page-label"]')) ?? '') && (await app.text('[data-testid="preview-page-label"]')));
      const count = Number(label.split(' of ')[1]);
      assert.equal(await s.execute('return document.querySelectorAll(".device-preview-page").length'), count);
      assert.equal(await s.execute('return document.querySelector(".device-preview-page").src.startsWith("data:image/svg+xml")'), true);
      // The web view reads the page as a picture and draws it at its size.
      await waitFor('the first page drawn', async () => s.execute('const page = document.querySelector(".device-preview-page"); return page.complete && page.naturalWidth > 0 && page.naturalHeight > page.naturalWidth'));
      await app.screenshot('preview-print');

      // With everything inside, kept across a reload.
      await app.clickOn('button[title="Preview device"]');
      await app.clickOn('[role=menuitemcheckbox]');
      assert.equal(await s.execute('return localStorage.getItem("tavlen.preview.nested")'), '1');
      await s.execute('location.reload()');
      await app.ready();
      // The reloaded page starts on the shelf; the book opens again from it.
      await app.clickOn('.shelf-book .shelf-cover');
      await s.click(await app.row(chapter));
      await app.clickOn('button[aria-label="Switch to Preview"]');
      await app.clickOn('button[title="Preview device"]');
      assert.equal(await s.execute('return document.querySelector("[role=menuitemcheckbox]")?.getAttribute("aria-checked")'), 'true');
    } finally {
      await app.close();
    }
  });
});
