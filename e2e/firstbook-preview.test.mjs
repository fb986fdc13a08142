// A new author previewing a chapter on devices: each device's frame keeps its proportions and its
// size beside the others, the page keeps the device's reading margins, the device chosen is kept
// for the book across a visit to the book design, and the button's tooltip never covers its menu.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { booksFolder, docJson, startApp, startCmd, waitFor } from './harness.mjs';
import { openStyler, press } from './styler-steps.mjs';

const TEXT = 'The lamps were lit along the quay, one by one, as the boats came home.';

describe('the device preview of a first book', () => {
  const folder = booksFolder();

  it('draws each device at its size with reading margins and keeps the one chosen', async () => {
    const cmd = startCmd();
    let book;
    let chapter;
    try {
      const created = await cmd.ask('create_project', { name: 'Quay', parentDir: folder });
      book = created.ok.dbPath;
      chapter = (await cmd.ask('create_document', { parentId: created.ok.draftId, name: 'Lamps', docType: 'chapter', position: 0 })).ok.id;
      await cmd.ask('update_document_content', { id: chapter, content: docJson(TEXT, TEXT, TEXT) });
    } finally {
      await cmd.close();
    }
    const app = await startApp({ args: [book] });
    const s = app.session;
    // The device's frame: its width and its screen's width over height.
    const frame = () =>
      s.execute(`const f = document.querySelector('.device-preview-frame'); const sc = f?.querySelector('.device-preview-screen');
        if (!f || !sc) return null; const b = sc.getBoundingClientRect();
        return { device: f.dataset.device, width: f.getBoundingClientRect().width, aspect: b.width / b.height };`);
    const choose = async (label, id) => {
      await s.click(await app.query('.inspector-preview-device'));
      await app.query('.inspector-preview-menu');
      // The tooltip is gone while the menu shows.
      assert.equal(await s.execute('return document.querySelector(".inspector-preview-device").hasAttribute("title")'), false);
      await app.clickText('[role=menuitemradio]', label);
      await waitFor(`the ${label} frame`, async () => (await frame())?.device === id && !!(await app.query('.device-preview iframe')));
      return frame();
    };
    try {
      await s.click(await app.row(chapter));
      await app.clickOn('button[aria-label="Switch to Preview"]');
      await waitFor('the Kindle frame', async () => (await frame())?.device === 'kindle');
      const kindle = await frame();
      const phone = await choose('iPhone', 'iphone');
      const tablet = await choose('iPad', 'ipad');
      assert.ok(phone.width < kindle.width && kindle.width < tablet.width, JSON.stringify({ phone, kindle, tablet }));
      for (const [shown, aspect] of [[kindle, 536 / 724], [phone, 390 / 844], [tablet, 820 / 1180]]) {
        assert.ok(Math.abs(shown.aspect - aspect) < 0.02, `${shown.device}: ${shown.aspect} against ${aspect}`);
      }

      // Inside the tablet's page the text keeps the margins on both sides.
      await waitFor('the page in the frame', async () => {
        await s.switchToFrame(await s.execute('return [...document.querySelectorAll("iframe")].indexOf(document.querySelector(".device-preview iframe"))'));
        try {
          return await s.execute(`const p = [...document.querySelectorAll('p')].find((e) => e.textContent.includes('lamps were lit'));
            return !!p && p.getBoundingClientRect().left >= 56 && document.documentElement.clientWidth - p.getBoundingClientRect().right >= 56;`);
        } finally {
          await s.switchToFrame(null);
        }
      });
      await app.screenshot('device-preview');

      // Kept for the book: the phone, still chosen after the book design has been open.
      await choose('iPhone', 'iphone');
      await openStyler(app);
      await press(app, 'Done', '.styler-bar');
      await s.click(await app.row(chapter));
      await app.clickOn('button[aria-label="Switch to Preview"]');
      await waitFor('the phone kept', async () => (await frame())?.device === 'iphone');
      assert.equal((await app.text('.inspector-preview-device')).trim(), 'iPhone ▾');
    } finally {
      await app.close();
    }
  });
});
