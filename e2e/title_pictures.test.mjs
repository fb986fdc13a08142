// Pictures on document pages and behind the workspace: a chapter's picture chosen through the
// picture dialog and removed, the same from a floating window, a full-page picture's page, and the
// project background from the settings and from the window background of the settings file.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, makeSandbox, pngOf, runTool, startApp, waitFor, docJson } from './harness.mjs';

function writePicture(folder, name, colour, width = 240, height = 160) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, name);
  writeFileSync(path, pngOf(width, height, colour));
  return path;
}

// A book with one chapter holding `text`; answers the book and the chapter's id.
function bookWithChapter(folder, name, chapterName, text) {
  const book = createBook(folder, name);
  const [, created] = runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'create_document', args: { parentId: book.draftId, name: chapterName, docType: 'chapter', position: 9 } },
  ]);
  const id = created.ok.id;
  runTool([
    { cmd: 'open_project', args: { path: book.dbPath } },
    { cmd: 'update_document_content', args: { id, content: docJson(text) } },
  ]);
  return { book, chapter: id };
}

// The picture shown at `css` has loaded from the file.
const loaded = (app, css) =>
  waitFor(`the picture ${css}`, () =>
    app.session.execute('const i = document.querySelector(arguments[0]); return !!i && i.complete && i.naturalWidth > 0', [css]),
  );

// In the open picture dialog: the project's picture `name` chosen and inserted.
async function chooseStoredPicture(app, name) {
  await app.clickText('[role=tab]', 'Project Images');
  await app.clickOn(`.pic-thumb img[src*="${name}"]`);
  await app.session.click(await app.button('Insert'));
}

describe('pictures on document pages', () => {
  const folder = booksFolder();

  it("adds a chapter's picture from a file and removes it", async () => {
    const { book, chapter } = bookWithChapter(folder, 'Shore', 'Low Tide', 'The sea withdrew.');
    const app = await startApp({ args: [book.dbPath] });
    try {
      // A PNG saved under a JPEG's name is stored as the PNG it is, which the print writer can read.
      const picture = writePicture(app.sandbox.home, 'dunes.jpg', [200, 150, 60]);
      await app.session.click(await app.row(chapter));
      await app.session.click(await app.button('Add chapter image'));
      await app.query('[role=dialog][aria-label="Insert Image"]');
      await app.clickOn('.pic-drop');
      await app.answerFileDialog(picture, { open: true });
      await app.query('.pic-drop img.pic-preview');
      await app.session.click(await app.button('Insert'));

      await loaded(app, '.page-header img[alt="Chapter image"]');
      const stored = await waitFor('the stored title picture', async () => (await app.doc(chapter)).title_image_path);
      assert.match(stored, /^[0-9a-f]{64}\.png$/);
      assert.ok(existsSync(join(dirname(book.dbPath), '.tavlen-assets', stored)));
      await app.screenshot('chapter-title-picture');

      await app.session.click(await app.button('Remove image'));
      await waitFor('the picture removed', async () => (await app.doc(chapter)).title_image_path === null);
      await app.button('Add chapter image');
    } finally {
      await app.close();
    }
  });

  it('changes the picture in a floating window and the workspace page follows', async () => {
    const { book, chapter } = bookWithChapter(folder, 'Cliffs', 'Gulls', 'Wings over the cliff.');
    const app = await startApp({ args: [book.dbPath] });
    const s = app.session;
    try {
      const picture = writePicture(app.sandbox.home, 'cliff.png', [40, 90, 160]);
      const main = await app.openFloating(chapter, 'Wings over the cliff.');
      const stored = (await app.call('upload_image', { sourcePath: picture })).ok;
      assert.ok(stored, 'the picture is stored');
      await s.click(await app.button('Add chapter image'));
      await chooseStoredPicture(app, stored);
      await loaded(app, '.floating-header img[alt="Chapter image"]');
      await waitFor('the stored title picture', async () => (await app.doc(chapter)).title_image_path === stored);

      // The window may go before the script's answer comes back.
      await s.execute('window.__tavlenCloseRequested()').catch(() => {});
      await s.switchToWindow(main);
      await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
      await s.click(await app.row(chapter));
      await loaded(app, `.page-header img[alt="Chapter image"][src*="${stored}"]`);
    } finally {
      await app.close();
    }
  });

  it("gives a full-page picture its picture and shows the page's size hint", async () => {
    const book = createBook(folder, 'Atlas');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      const picture = writePicture(app.sandbox.home, 'map.png', [90, 140, 90], 300, 200);
      await app.addToDraft('Full Page Image');
      await app.session.click(await app.button('Choose the picture for this page'));
      const stored = (await app.call('upload_image', { sourcePath: picture })).ok;
      await chooseStoredPicture(app, stored);
      await loaded(app, '.page-header img[alt="Cover image"]');
      const page = await app.documentNamed('Full Page Image');
      assert.equal(page.title_image_path, stored);
      await waitFor('the size hint', async () => ((await app.text('.page-layout')) ?? '').includes('a sharp print needs about'));
      assert.match(await app.text('.page-layout'), /This picture is 300 × 200 pixels/);
      await app.screenshot('full-page-picture');
    } finally {
      await app.close();
    }
  });
});

describe('backgrounds', () => {
  const folder = booksFolder();
  const background = (app) =>
    app.session.execute("return document.documentElement.style.getPropertyValue('--app-bg-image')");

  it('sets the project background from the settings', async () => {
    const book = createBook(folder, 'Harbour');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      const picture = writePicture(app.sandbox.home, 'boats.png', [30, 60, 120]);
      await app.pressKeysInWindow('ctrl+comma');
      await app.session.click(await app.button('Set a background image for this project'));
      await app.answerFileDialog(picture, { open: true });
      const name = await waitFor('the project background', async () => (await app.call('get_project_bg_image')).ok);
      await waitFor('the workspace background', async () => decodeURIComponent(await background(app)).includes(`.tavlen-assets/${name}`));
      await loaded(app, 'img[alt="Background preview"]');
      await app.screenshot('settings-project-background');

      await app.session.click(await app.button("Remove this project's background"));
      await waitFor('the background removed', async () => (await background(app)) === '');
      assert.equal((await app.call('get_project_bg_image')).ok, null);
    } finally {
      await app.close();
    }
  });

  it('copies the window background of the settings file into a book without one', async () => {
    const book = createBook(folder, 'Lagoon');
    const sandbox = makeSandbox();
    const window = writePicture(sandbox.home, 'reef.png', [20, 160, 150]);
    // The settings file holds every setting; one missing counts as a damaged file.
    const [config] = runTool([{ cmd: 'get_global_config' }], sandbox);
    writeFileSync(join(sandbox.settings, 'config.json'), JSON.stringify({ ...config.ok, bg_image_path: window }));
    const app = await startApp({ args: [book.dbPath], sandbox });
    try {
      const name = await waitFor('the copied background', async () => (await app.call('get_project_bg_image')).ok);
      assert.match(name, /^[0-9a-f]{64}\.png$/);
      await waitFor('the workspace background', async () => decodeURIComponent(await background(app)).includes(`.tavlen-assets/${name}`));
    } finally {
      await app.close();
    }
  });
});
