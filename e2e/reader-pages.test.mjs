// The inspector's e-reader preview in pages of the device's screen: the page label beside the
// device button, turning the pages with the buttons and the keys, a smaller screen giving more
// pages, the print's label as it was, and the page following the editor's caret.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, createBook, docJson, runTool, startApp, waitFor } from './harness.mjs';

// A chapter of some 3,000 words: 150 paragraphs of 20 words, each of them told apart by its number.
function chapterBook(folder) {
  const book = createBook(folder, 'Tideline');
  const [, made] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'Slack Water', docType: 'chapter', position: 0 } },
  ]);
  const chapter = made.ok?.id;
  assert.ok(chapter, JSON.stringify(made));
  const paragraphs = Array.from(
    { length: 150 },
    (_, i) => `Paragraph ${i + 1}: the water stood still between the tides, and the boats lay quiet on the mud while the gulls waited.`,
  );
  const [, saved] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: chapter, content: docJson(...paragraphs) } },
  ]);
  assert.ok(saved.ok !== undefined, JSON.stringify(saved));
  return { book, chapter };
}

const LABEL = '[data-testid="preview-page-label"]';

describe('the e-reader preview in pages', () => {
  it('labels, turns and follows its pages', async () => {
    const { book, chapter } = chapterBook(booksFolder());
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    const label = async () => (await app.text(LABEL)) ?? '';
    const pages = async () => {
      const shown = await waitFor('a page label', async () => /^Page \d+ of \d+$/.test(await label()) && (await label()));
      return Number(shown.split(' of ')[1]);
    };
    const choose = async (device) => {
      await app.clickOn('button[title="Preview device"]');
      await app.clickText('[role=menuitemradio]', device);
      await waitFor(`the ${device} shown`, async () => (await app.text('.inspector-preview-device')) === `${device} ▾`);
    };
    // The page count once the fonts have come and the text is laid out for good.
    const settled = async (what) => {
      let last = -1;
      return waitFor(`${what}'s pages counted`, async () => {
        const count = await pages();
        const loaded = await s.execute('return document.querySelector(".device-preview iframe")?.contentDocument?.fonts?.status === "loaded"');
        const same = count === last;
        last = count;
        return loaded && same && count;
      });
    };
    try {
      await s.click(await app.row(chapter));
      await waitFor('the chapter in the editor', async () => (await app.editorText()).includes('Paragraph 150'));
      await app.clickOn('button[aria-label="Switch to Preview"]');

      // Kindle first, beside the device button.
      const kindle = await settled('the Kindle');
      assert.ok(kindle > 3, `${kindle} pages`);
      assert.equal(await label(), `Page 1 of ${kindle}`);
      assert.equal(await s.execute(`return document.querySelector('${LABEL}').previousElementSibling.getAttribute("aria-label")`), 'Preview device');
      await app.screenshot('reader-pages-kindle-1');

      // The buttons, then the keys of the real keyboard on the focused page.
      await app.clickOn('button[aria-label="Next page"]');
      await waitFor('the second page', async () => (await label()) === `Page 2 of ${kindle}`);
      await app.clickInWindow({ css: '.device-preview-screen' });
      await waitFor('the page focused', async () => s.execute('return document.activeElement?.classList.contains("device-preview-screen")'));
      for (const [key, page] of [['Right', 3], ['Next', 4], ['Left', 3], ['End', kindle], ['Home', 1]]) {
        await app.pressKeysInWindow(key);
        await waitFor(`page ${page} after ${key}`, async () => (await label()) === `Page ${page} of ${kindle}`);
      }
      await app.clickOn('button[aria-label="Next page"]');
      await waitFor('the second page again', async () => (await label()) === `Page 2 of ${kindle}`);
      await app.screenshot('reader-pages-kindle-2');
      const faults = (await app.accessibilityFaults()).filter((f) => /device-preview|inspector-preview/.test(`${f.target} ${f.html}`));
      assert.deepEqual(faults, []);

      // A smaller screen gives more pages.
      await choose('iPhone');
      const iphone = await settled('the iPhone');
      await choose('iPad');
      const ipad = await settled('the iPad');
      assert.ok(iphone > ipad, `iPhone ${iphone}, iPad ${ipad}`);
      await app.screenshot('reader-pages-ipad');

      // Print counts its own pages as before.
      await choose('Print');
      await waitFor('the printed pages', async () => (await s.execute('return document.querySelectorAll(".device-preview-page").length')) > 0, 60000);
      const printed = await s.execute('return document.querySelectorAll(".device-preview-page").length');
      await waitFor('the print label', async () => (await label()) === `Page 1 of ${printed}`);

      // Back on the Kindle, the page goes where the caret goes in the editor.
      await choose('Kindle');
      const again = await settled('the Kindle again');
      await app.clickInWindow(await app.editor());
      for (const [keys, page] of [['ctrl+End', again], ['ctrl+Home', 1]]) {
        await app.pressKeysInWindow(keys);
        await waitFor(`the caret's page after ${keys}`, async () => (await label()) === `Page ${page} of ${again}`);
      }
      // A click in a paragraph some way in: the page that shows it.
      const seventyFifth = '.ProseMirror > p:nth-of-type(75)';
      await s.execute(`document.querySelector("${seventyFifth}").scrollIntoView({ block: 'center' })`);
      await app.clickInWindow({ css: seventyFifth });
      const middle = await waitFor('the caret in the middle', async () => {
        const shown = await label();
        const page = Number(shown.match(/^Page (\d+)/)?.[1]);
        return page > 1 && page < again && page;
      });
      const holds = await s.execute(
        `const doc = document.querySelector(".device-preview iframe").contentDocument;
         const p = [...doc.querySelectorAll("p")].find((e) => e.textContent.startsWith("Paragraph 75:"));
         return Math.floor((p.getBoundingClientRect().left + doc.scrollingElement.scrollLeft) / ${536});`,
      );
      assert.equal(holds + 1, middle);
      await app.screenshot('reader-pages-caret');
    } finally {
      await app.close();
    }
  });
});
