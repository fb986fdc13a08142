// Web pages in Research through the "New Web Page" dialog in the real window, against pages that
// a server of the test's own serves on 127.0.0.1: a page fetched from the add menu and reloaded in
// the viewer, the messages of a missing and a refused page with the saved PDF filed instead, an
// address of this computer refused without a request, a page filed in a folder from its menu, and
// a slow fetch that fails after the dialog was closed.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { booksFolder, runTool, sleep, startApp, waitFor } from './harness.mjs';

const ENTER = '\uE007';
const WORDS = 'The harbour town kept its lamps lit through the long winter nights while the boats waited. '.repeat(8);
const MISSING = "That page doesn't exist. Check the link and try again.";
const REFUSED =
  "This website won't let Tavlen show it. Open it in your browser, right-click the page, choose Print, and save it as a PDF. Then click Import PDF below.";
const LOCAL =
  "Tavlen doesn't fetch addresses on this computer or your local network. Save the page in your browser, then import it with Import PDF below.";

// A one-page PDF; viewers need no more than its header and trailer to tell its type.
const PDF = '%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n';

// The pages: "/story.html" in its current edition after a short wait (so that the dialog's
// "Fetching…" can be seen), "/gone" missing, "/closed" refused, "/slow-gone" missing after two
// seconds.
function pageServer() {
  const server = { edition: 'First edition', requests: 0 };
  server.http = createServer((request, response) => {
    server.requests += 1;
    const page = (status, body, wait = 0) =>
      setTimeout(() => {
        response.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8' });
        response.end(body);
      }, wait);
    const story = `<html><head><title>${server.edition}</title></head><body><h1>${server.edition}</h1><p>${WORDS}</p></body></html>`;
    if (request.url === '/story.html') page(200, story, 1500);
    else if (request.url === '/closed') page(403, '<html><body>Forbidden</body></html>');
    else if (request.url === '/slow-gone') page(404, 'Not found', 2500);
    else page(404, 'Not found');
  });
  return server;
}

const dialogShows = (app) => app.session.execute('return !!document.querySelector(\'[role="dialog"][aria-label="New Web Page"]\')');
const primaryText = (app) => app.text('[aria-label="New Web Page"] .import-foot .primary');

// Types `text` into the dialog's address field and presses Enter.
async function fetchAddress(app, text) {
  const field = await app.query('#web-page-url');
  await app.session.sendKeys(field, text + ENTER);
}

describe('web pages in research', () => {
  const folder = booksFolder();
  const server = pageServer();
  let base;
  before(async () => {
    await new Promise((done) => server.http.listen(0, '127.0.0.1', done));
    base = `127.0.0.1:${server.http.address().port}`;
  });
  after(() => server.http.close());
  const env = { TAVLEN_ALLOW_LOCAL_FETCH: '1' };

  function book(name) {
    const [created] = runTool([{ cmd: 'create_project', args: { name, parentDir: folder } }]);
    assert.ok(created.ok, JSON.stringify(created));
    const [, maps] = runTool([
      { cmd: 'open_project', args: { path: created.ok.dbPath } },
      { cmd: 'create_research_folder', args: { parentId: created.ok.researchId, name: 'Maps' } },
    ]);
    assert.ok(maps.ok, JSON.stringify(maps));
    return { book: created.ok, maps: maps.ok };
  }

  it('fetches a page from the add menu, shows it in the viewer and reloads it from its address', async () => {
    const { book: b } = book('Fetched');
    server.edition = 'First edition';
    const app = await startApp({ args: [b.dbPath], env });
    try {
      await app.row(b.researchId);
      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('New Web Page'));
      await waitFor('the dialog with the focus in its field', () => app.session.execute('return document.activeElement?.id === "web-page-url"'));
      await app.screenshot('webpage-dialog');
      await fetchAddress(app, `  HTTP://${base}/story.html `);
      await waitFor('"Fetching…"', async () => (await primaryText(app)) === 'Fetching…');
      assert.equal(await app.session.execute('return document.querySelector("#web-page-url").disabled'), true);
      await app.screenshot('webpage-fetching');
      await waitFor('the dialog to close', async () => !(await dialogShows(app)));

      const page = await app.documentNamed('First edition');
      assert.equal(page.parent_id, b.researchId);
      assert.equal(page.file_type, 'webpage');
      assert.equal(page.source_url, `HTTP://${base}/story.html`);
      await app.session.click(await app.row(page.id));
      await waitFor('the page in the viewer', () =>
        app.session.execute('return document.querySelector(".file-viewer iframe")?.title === "First edition"'),
      );
      // The frame shows the stored page's words, not a blank white box.
      await waitFor('the page painted in its frame', async () => (await app.paintedIn('.file-viewer iframe', 'webpage-viewer')).dark > 20);

      // The server's new edition replaces the stored copy and the frame is built anew.
      server.edition = 'Second edition';
      await app.runOn('.file-viewer iframe', 'arguments[0].dataset.old = "1"');
      await app.session.click(await app.button('Reload from source'));
      await waitFor('the frame rebuilt', () =>
        app.session.execute('const f = document.querySelector(".file-viewer iframe"); return !!f && !f.dataset.old'),
      );
      const stored = readFileSync(join(dirname(b.dbPath), page.file_path), 'utf8');
      assert.match(stored, /Second edition/);
      await sleep(500);
      await app.screenshot('webpage-reloaded');
    } finally {
      await app.close();
    }
  });

  it('shows a missing and a refused page, then files a saved PDF in the same folder', async () => {
    const { book: b } = book('Refused');
    writeFileSync(join(folder, 'closed.pdf'), PDF);
    const app = await startApp({ args: [b.dbPath], env });
    try {
      await app.row(b.researchId);
      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('New Web Page'));
      await fetchAddress(app, `http://${base}/gone`);
      await waitFor('the missing page message', async () => (await app.text('[aria-label="New Web Page"] [role=alert] p')) === MISSING);

      // The address stays and can be changed and fetched again.
      const field = await app.query('#web-page-url');
      await app.runOn('#web-page-url', 'arguments[0].select()');
      await app.session.sendKeys(field, `http://${base}/closed` + ENTER);
      await waitFor('the refusal', async () => (await app.text('[aria-label="New Web Page"] [role=alert] p')) === REFUSED);
      await app.screenshot('webpage-refused');

      await app.session.click(await app.button('Import PDF'));
      await app.answerFileDialog(join(folder, 'closed.pdf'), { open: true });
      const pdf = await app.documentNamed('closed');
      assert.equal(pdf.parent_id, b.researchId);
      assert.equal(pdf.file_type, 'pdf');
      await waitFor('the dialog to close', async () => !(await dialogShows(app)));
      await app.row(pdf.id);
    } finally {
      await app.close();
    }
  });

  it('says that an address of this computer is not fetched, and asks nothing of it', async () => {
    const { book: b } = book('Local');
    const app = await startApp({ args: [b.dbPath] });
    try {
      await app.row(b.researchId);
      await app.session.click(await app.button('Add to Research'));
      await app.session.click(await app.button('New Web Page'));
      const before = server.requests;
      await fetchAddress(app, `http://${base}/story.html`);
      await waitFor('the refusal of a local address', async () => (await app.text('[aria-label="New Web Page"] [role=alert] p')) === LOCAL);
      assert.equal(server.requests, before);
      await app.screenshot('webpage-local');
    } finally {
      await app.close();
    }
  });

  it('files a page in a folder from its menu and shows a late failure once the dialog is closed', async () => {
    const { book: b, maps } = book('Folders');
    server.edition = 'Harbour chart';
    const app = await startApp({ args: [b.dbPath], env });
    try {
      await app.clickOn(`[data-row-id="${b.researchId}"] .binder-arrow`);
      await app.row(maps.id);
      await app.openRowMenu(maps.id);
      await app.clickText('[role=menuitem]', 'New Web Page Here');
      await fetchAddress(app, `http://${base}/story.html`);
      const page = await app.documentNamed('Harbour chart');
      assert.equal(page.parent_id, maps.id);
      await app.row(page.id); // the folder was expanded to show it
      assert.equal(await app.session.execute(`return document.querySelector('[data-row-id="${maps.id}"]').dataset.expanded`), 'true');
      await waitFor('the dialog to close', async () => !(await dialogShows(app)));

      await app.openRowMenu(maps.id);
      await app.clickText('[role=menuitem]', 'New Web Page Here');
      await fetchAddress(app, `http://${base}/slow-gone`);
      await waitFor('"Fetching…"', async () => (await primaryText(app)) === 'Fetching…');
      await app.session.click(await app.button('Cancel'));
      assert.equal(await dialogShows(app), false);
      await waitFor('the late failure as a message', async () => (await app.text('.toast')) === MISSING);
      await app.screenshot('webpage-late-failure');
    } finally {
      await app.close();
    }
  });
});
