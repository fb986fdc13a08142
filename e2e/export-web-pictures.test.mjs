// An export of a book whose pictures live on a server that never answers (a server of the test's
// own on 127.0.0.1): the dialog fetches them with the window answering commands and scripts all
// the while, the Export button says what it waits for, the export goes on without the pictures
// and names each one left out, and the fetch gives up within its deadline and lists them.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';

const PICTURES = 5;

// Takes connections and reads the requests, and never says a word; counts the requests.
async function silentServer() {
  const sockets = new Set();
  const server = { requests: 0 };
  server.tcp = createServer((socket) => {
    sockets.add(socket);
    socket.on('data', () => (server.requests += 1));
    socket.on('error', () => {});
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((done) => server.tcp.listen(0, '127.0.0.1', done));
  server.base = `http://127.0.0.1:${server.tcp.address().port}`;
  server.close = () => {
    for (const socket of sockets) socket.destroy();
    server.tcp.close();
  };
  return server;
}

function bookWithWebPictures(folder, base) {
  const book = createBook(folder, 'Lighthouse');
  const content = JSON.stringify({
    type: 'doc',
    content: [
      { type: 'paragraph', content: [{ type: 'text', text: 'The lamp turned all night.' }] },
      ...Array.from({ length: PICTURES }, (_, i) => ({ type: 'image', attrs: { src: `${base}/lamp-${i + 1}.png` } })),
    ],
  });
  const [, made] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: 'The Lamp', docType: 'chapter', position: 0 } },
  ]);
  assert.ok(made.ok?.id, JSON.stringify(made));
  const [, saved] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id: made.ok.id, content } },
  ]);
  assert.ok(saved.ok !== undefined, JSON.stringify(saved));
  return { book, chapterId: made.ok.id };
}

const primary = (app) => app.text('.export-dialog .modal-actions button.primary');

describe('web pictures on a silent server', () => {
  const folder = booksFolder();

  it('keep the window answering while the dialog fetches them, and the export goes on without them', async () => {
    const server = await silentServer();
    const { book, chapterId } = bookWithWebPictures(folder, server.base);
    const app = await startApp({ args: [book.dbPath], env: { TAVLEN_ALLOW_LOCAL_FETCH: '1' } });
    try {
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      await app.pressKeysInWindow('ctrl+e');
      await app.query('[data-testid="export_dialog"]');
      await app.choose('.export-dialog select[aria-label="Format"]', 'EPUB');
      await waitFor('the Export button waiting for the pictures', async () => (await primary(app)) === 'Fetching web pictures…');
      assert.equal(await app.session.execute('return document.querySelector(".export-dialog .modal-actions button.primary").disabled'), true);
      await waitFor('the first request at the server', () => server.requests > 0);
      await app.screenshot('export-waiting-for-web-pictures');

      // While the fetch waits on the server, a command that reads the book and a script are
      // answered, each within a second, and the fetch is still running when they are.
      for (let round = 0; round < 5; round += 1) {
        const asked = Date.now();
        const read = await app.call('get_all_documents');
        assert.ok(read.ok?.some((doc) => doc.id === chapterId), JSON.stringify(read));
        assert.equal(await app.session.execute('return 6 * 7'), 42);
        assert.ok(Date.now() - asked < 1000, `answered after ${Date.now() - asked} ms`);
        assert.equal(await primary(app), 'Fetching web pictures…', 'the answers came while the pictures were fetched');
      }

      // The author does not wait: the export leaves the pictures out and names each one.
      await app.clickText('.export-dialog .modal-actions button', 'Export without the web pictures');
      const output = join(folder, 'Lighthouse.epub');
      await app.answerFileDialog(output);
      await waitFor('the export to finish', () => app.session.execute('return !!document.querySelector(".export-success, .export-failed")'), 20000);
      assert.equal(await app.session.execute('return !!document.querySelector(".export-failed")'), false, await app.text('.export-result'));
      assert.ok(existsSync(output));
      const notes = (await app.texts('.export-warnings li')).join('\n');
      for (let i = 1; i <= PICTURES; i += 1) assert.ok(notes.includes(`${server.base}/lamp-${i}.png`), notes);

      // The fetch gives up within its deadline and lists every picture it could not fetch, each
      // with its document to open; the button is the export's again.
      await waitFor('the pictures listed as not fetched', async () => (await app.texts('[aria-label="Pictures not fetched"] li')).length === PICTURES, 60000);
      const listed = (await app.texts('[aria-label="Pictures not fetched"] li')).join('\n');
      for (let i = 1; i <= PICTURES; i += 1) assert.ok(listed.includes(`${server.base}/lamp-${i}.png`), listed);
      assert.equal(await primary(app), 'Export');
      assert.ok(server.requests <= PICTURES, `${server.requests} requests`);
      await app.screenshot('export-web-pictures-not-fetched');
      await app.session.click(await app.byText('[aria-label="Pictures not fetched"] li button', 'Open'));
      await waitFor('the dialog closed for the chapter', () => app.session.execute('return !document.querySelector(".export-dialog")'));
    } finally {
      await app.close();
      server.close();
    }
  });
});
