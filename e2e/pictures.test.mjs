// Pictures in the real window: a PNG put on the X clipboard by another program and pasted with
// Ctrl+V into a chapter becomes a stored picture of the book's ".tavlen-assets", shown in the
// editor and kept in the chapter's body.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, waitFor, startApp } from './harness.mjs';

// A 4 x 4 red PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGM4oaEBRwzEcQDRQxGBSNLB6wAAAABJRU5ErkJggg==', 'base64');

// Offers the file on the clipboard as image/png until stopped (xclip stays in the foreground).
function offerOnClipboard(file) {
  const xclip = spawn('xclip', ['-quiet', '-selection', 'clipboard', '-t', 'image/png', '-i', file], { stdio: 'ignore' });
  return () => xclip.kill();
}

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
      await app.row(book.draftId);
      await app.addToDraft('Chapter');
      const chapter = await app.documentNamed('New Chapter');
      await waitFor('the chapter in the editor', async () => (await app.text('.inspector-name')) === 'New Chapter');
      await app.session.click(await app.editor());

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
});
