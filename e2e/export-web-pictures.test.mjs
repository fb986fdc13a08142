// An export of a book whose pictures live on a server that never answers (a server of the test's
// own on 127.0.0.1): the dialog fetches them with the window answering commands and scripts all
// the while, the Export button says what it waits for, the export goes on without the pictures
// and names each one left out, and the fetch gives up within its deadline and lists them. The
// pictures of a pasted page on a server that holds them hold none of the commands the window
// asks meanwhile, and are stored once the server answers.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { createServer as createHttpServer } from 'node:http';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { crc32 } from 'node:zlib';
import { describe, it } from 'node:test';
import { booksFolder, createBook, pngOf, runTool, startApp, waitFor } from './harness.mjs';

const PICTURES = 5;
// The pictures of one pasted page, more than the back end has task threads.
const HELD = 8;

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

// A picture of its own for each index, with a comment long enough to be sent a byte at a time
// for a minute.
function paddedPicture(index) {
  const png = pngOf(4 + index, 4, [200, 40 + index * 20, 60]);
  const data = Buffer.concat([Buffer.from('Comment\0', 'latin1'), Buffer.alloc(240, 'x')]);
  const typed = Buffer.concat([Buffer.from('tEXt', 'ascii'), data]);
  const chunk = Buffer.alloc(12 + data.length);
  chunk.writeUInt32BE(data.length, 0);
  typed.copy(chunk, 4);
  chunk.writeUInt32BE(crc32(typed), 8 + data.length);
  const afterHeader = 8 + 25;
  return Buffer.concat([png.subarray(0, afterHeader), chunk, png.subarray(afterHeader)]);
}

// Answers every request with a picture, but while held sends it a byte every 300 ms, so that the
// client neither gets it nor gives up as on a dead line; `release()` sends the rest.
async function holdingServer() {
  const held = new Set();
  const server = { requests: 0 };
  server.http = createHttpServer((request, response) => {
    const picture = paddedPicture(Number(/(\d+)\.png$/.exec(request.url)?.[1] ?? 0));
    server.requests += 1;
    response.writeHead(200, { 'Content-Type': 'image/png', 'Content-Length': picture.length });
    let sent = 0;
    const rest = () => {
      clearInterval(trickle);
      held.delete(rest);
      response.end(picture.subarray(sent));
    };
    const trickle = setInterval(() => {
      if (sent < picture.length - 1) response.write(picture.subarray(sent, ++sent));
    }, 300);
    response.on('close', () => {
      clearInterval(trickle);
      held.delete(rest);
    });
    held.add(rest);
  });
  await new Promise((done) => server.http.listen(0, '127.0.0.1', done));
  server.base = `http://127.0.0.1:${server.http.address().port}`;
  server.release = () => [...held].forEach((send) => send());
  server.close = () => {
    server.release();
    server.http.closeAllConnections();
    server.http.close();
  };
  return server;
}

describe('pasted web pictures on a server that holds them', () => {
  const folder = booksFolder();

  it('leave the page counts, the recent books and the service route answering, and are stored once they come', async () => {
    const server = await holdingServer();
    const book = createBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath], env: { TAVLEN_ALLOW_LOCAL_FETCH: '1' } });
    try {
      await waitFor('the book to open', () => app.session.execute('return document.querySelector(".workspace")?.dataset.projectOpen === "true"'));
      // As the editor asks for the pictures of a pasted page, all at once.
      await app.session.execute(
        `window.__pictures = [];
         for (let i = 0; i < arguments[1]; i += 1)
           window.webkit.messageHandlers.tavlen.postMessage({kind: 'invoke', cmd: 'fetch_and_upload_image', args: {url: arguments[0] + '/harbour-' + i + '.png'}})
             .then((answer) => window.__pictures.push(JSON.parse(answer)));`,
        [server.base, HELD],
      );
      await waitFor('every picture asked for at the server', () => server.requests === HELD);

      for (const [cmd, args] of [
        ['get_estimated_page_counts', {}],
        ['get_recent_books', { paths: [book.dbPath] }],
        ['service_request', { method: 'GET', path: '/board/events', timeoutMs: 2000, maxBytes: 4096 }],
      ]) {
        const asked = Date.now();
        const answer = await app.call(cmd, args);
        assert.ok(answer.ok !== undefined || typeof answer.error === 'string', `${cmd}: ${JSON.stringify(answer)}`);
        assert.ok(Date.now() - asked < 5000, `${cmd} answered after ${Date.now() - asked} ms`);
      }
      assert.equal(await app.session.execute('return window.__pictures.length'), 0, 'the pictures were still held');

      server.release();
      await waitFor('every picture answered', async () => (await app.session.execute('return window.__pictures.length')) === HELD);
      const answers = await app.session.execute('return window.__pictures');
      assert.ok(answers.every((answer) => typeof answer.ok === 'string'), JSON.stringify(answers));
      const stored = await app.call('list_images');
      for (const answer of answers) assert.ok(JSON.stringify(stored.ok).includes(answer.ok), JSON.stringify(stored));
    } finally {
      await app.close();
      server.close();
    }
  });
});
