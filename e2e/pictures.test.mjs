// Pictures in the real window: a PNG put on the X clipboard by another program and pasted with
// Ctrl+V into a chapter becomes a stored picture of the book's ".tavlen-assets", shown in the
// editor and kept in the chapter's body; so does a picture that the pasted HTML names by its web
// address, while one that cannot be fetched keeps its address and the author is told. A picture
// just put in, by Insert Image or by a paste, leaves the caret after it: what is typed next goes
// into the text beside it, and the picture stays.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, waitFor, startApp } from './harness.mjs';

// A 4 x 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4oaEBRwzEcQDRQxGBSNLB6wAAAABJRU5ErkJggg==', 'base64');

// Offers the file on the clipboard as `type` until stopped (xclip stays in the foreground).
function offerOnClipboard(file, type = 'image/png') {
  const xclip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', type, '-i', file], { stdio: 'ignore' });
  return () => xclip.kill();
}

// Serves the PNG at "/photos/old-harbour_map.png" and nothing else; counts the requests by path.
async function pictureServer() {
  const asked = [];
  const server = createServer((request, response) => {
    asked.push(request.url);
    if (request.url === '/photos/old-harbour_map.png') {
      response.writeHead(200, { 'Content-Type': 'image/png' });
      response.end(PNG);
    } else {
      response.writeHead(404);
      response.end('Not found');
    }
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return { asked, base: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// Adds a chapter to the Draft from the binder and puts the cursor in its text; answers it.
async function newChapterInEditor(app, book) {
  await app.row(book.draftId);
  await app.addToDraft('Chapter');
  const chapter = await app.documentNamed('New Chapter');
  await waitFor('the chapter in the editor', async () => (await app.text('.inspector-name')) === 'New Chapter');
  await app.session.click(await app.editor());
  return chapter;
}

const NOT_STORED_WEB = "Couldn't save a pasted image into this project. It still points at the web and won't appear in an export.";

function storedPictures(content) {
  const names = [];
  const walk = (node) => {
    if (!node || typeof node !== 'object') return;
    if (node.type === 'image' && typeof node.attrs?.src === 'string') names.push(node.attrs.src);
    for (const child of node.content ?? []) walk(child);
  };
  walk(content ? JSON.parse(content) : null);
  return names;
}

describe('pictures', () => {
  const folder = booksFolder();

  it('pastes a picture from the system clipboard into a chapter as a stored picture', async () => {
    const book = createBook(folder, 'Pictured');
    const assets = join(dirname(book.dbPath), '.tavlen-assets');
    const file = join(folder, 'red.png');
    writeFileSync(file, PNG);
    const app = await startApp({ args: [book.dbPath] });
    let stop = () => {};
    try {
      const chapter = await newChapterInEditor(app, book);

      stop = offerOnClipboard(file);
      await app.pressKeysInWindow('ctrl+v');
      await waitFor('the pasted picture in the editor', async () =>
        app.session.execute('return document.querySelectorAll(".editor-mount .tiptap-editor img").length === 1'));
      let names = [];
      await waitFor('the picture in the stored chapter', async () => {
        names = storedPictures(await app.content(chapter.id));
        return names.length === 1;
      });
      assert.match(names[0], /^[0-9a-f]{64}\.png$/);
      assert.ok(existsSync(join(assets, names[0])), 'the picture is a file of the store');
      await app.screenshot('pictures-pasted');
    } finally {
      stop();
      await app.close();
    }
  });

  it('pastes a picture named only by its web address as a stored picture, and keeps an address it cannot fetch', async () => {
    const book = createBook(folder, 'Fetched');
    const assets = join(dirname(book.dbPath), '.tavlen-assets');
    const server = await pictureServer();
    const found = join(folder, 'found.html');
    const gone = join(folder, 'gone.html');
    writeFileSync(found, `<img src="${server.base}/photos/old-harbour_map.png">`);
    writeFileSync(gone, `<img src="${server.base}/gone.png">`);
    // The pictures are served on 127.0.0.1, which only the tests may fetch from.
    const app = await startApp({ args: [book.dbPath], env: { TAVLEN_ALLOW_LOCAL_FETCH: '1' } });
    let stop = () => {};
    try {
      const chapter = await newChapterInEditor(app, book);

      stop = offerOnClipboard(found, 'text/html');
      await app.pressKeysInWindow('ctrl+v');
      let names = [];
      await waitFor('the fetched picture in the stored chapter', async () => {
        names = storedPictures(await app.content(chapter.id));
        return names.length === 1 && /^[0-9a-f]{64}\.png$/.test(names[0]);
      });
      assert.ok(existsSync(join(assets, names[0])), 'the picture is a file of the store');
      assert.ok(server.asked.includes('/photos/old-harbour_map.png'));
      assert.equal((await app.call('get_image_names')).ok[names[0]], 'old harbour map');
      stop();

      stop = offerOnClipboard(gone, 'text/html');
      await app.pressKeysInWindow('ctrl+v');
      await waitFor('the notice of a picture not stored', async () => (await app.texts('.toast')).includes(NOT_STORED_WEB));
      await waitFor('the address kept in the stored chapter', async () => storedPictures(await app.content(chapter.id)).includes(`${server.base}/gone.png`));
      await app.screenshot('pictures-web-address');
    } finally {
      stop();
      server.close();
      await app.close();
    }
  });

  // The blocks of a stored chapter as short words: a paragraph's text, "[picture]" for a picture.
  const storedBlocks = (content) =>
    (JSON.parse(content).content ?? []).map((b) => (b.type === 'image' ? '[picture]' : (b.content ?? []).map((n) => n.text ?? '').join('')));
  const shownPictures = (app) => app.session.execute('return document.querySelectorAll(".editor-mount .tiptap-editor img").length');

  const ROADS = [
    {
      name: 'Insert Image',
      async insert(app, stored) {
        await app.session.click(await app.button('Insert Image'));
        await app.clickText('[role=tab]', 'Project Images');
        await app.clickOn(`.pic-thumb img[src*="${stored}"]`);
        await app.session.click(await app.button('Insert'));
        await waitFor('the dialog closed', async () => !(await app.session.execute('return !!document.querySelector(".pic-dialog")')));
      },
    },
    { name: 'a paste', insert: (app) => app.pressKeysInWindow('ctrl+v') },
  ];

  for (const road of ROADS) {
    it(`keeps a picture put in by ${road.name} when the author types on, and a second one beside it`, async () => {
      const book = createBook(folder, `Typed On ${road.name}`);
      const file = join(folder, 'red.png');
      writeFileSync(file, PNG);
      const app = await startApp({ args: [book.dbPath] });
      const stop = offerOnClipboard(file);
      try {
        const chapter = await newChapterInEditor(app, book);
        const stored = (await app.call('upload_image', { sourcePath: file })).ok;
        assert.match(stored, /^[0-9a-f]{64}\.png$/);
        await app.typeInWindow('The quay.');
        for (const [n, text] of [[1, 'Gulls.'], [2, 'Rain.']]) {
          await road.insert(app, stored);
          await waitFor(`picture ${n} in the editor`, async () => (await shownPictures(app)) === n);
          await app.typeInWindow(text);
        }
        const wanted = ['The quay.', '[picture]', 'Gulls.', '[picture]', 'Rain.'];
        let blocks = [];
        await waitFor('both pictures and the text in the stored chapter', async () => {
          blocks = storedBlocks(await app.content(chapter.id));
          return JSON.stringify(blocks) === JSON.stringify(wanted);
        }).catch((error) => {
          throw new Error(`${error.message}: stored ${JSON.stringify(blocks)}`);
        });
        await app.screenshot(`pictures-typed-on-${road.name.replace(/ /g, '-').toLowerCase()}`);
      } finally {
        stop();
        await app.close();
      }
    });
  }
});
