// A new author's first minutes: the folder chooser of a new book opens on the Documents folder and
// the next one where the last ended; a chapter added from the Draft's menu takes the keyboard at
// once; and the window is a frame that keys pressed outside a field never scroll.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { makeSandbox, startApp, waitFor } from './harness.mjs';

// Where the title row and the page's root are: the row's box and the root's scroll offsets.
const frame = (app) =>
  app.session.execute(`const box = document.querySelector('.workspace-header').getBoundingClientRect();
    const root = document.scrollingElement;
    return { top: box.top, left: box.left, width: box.width, height: box.height,
             scrollTop: root.scrollTop, scrollLeft: root.scrollLeft,
             overflows: root.scrollHeight > root.clientHeight };`);

describe('a first book', () => {
  it('starts the choosers somewhere useful, gives a new chapter the keyboard and never scrolls the window', async () => {
    const sandbox = makeSandbox();
    const shelf = join(sandbox.documents, 'Shelf');
    mkdirSync(join(shelf, 'Inner'), { recursive: true });
    const app = await startApp({ sandbox });
    try {
      await app.clickOn('button.shelf-empty');
      await app.session.sendKeys(await app.query('input[placeholder="Project name"]'), 'Atlas');

      // Names typed relative to the folder the chooser shows: the first opens on Documents, the
      // next of the same kind where the first ended.
      await app.clickText('.start-form button', 'Browse…');
      await app.answerFileDialog('Shelf', { folder: true });
      await waitFor('the folder inside Documents', async () => (await app.text('.start-form-path')) === shelf);
      await app.clickText('.start-form button', 'Browse…');
      await app.answerFileDialog('Inner', { folder: true });
      await waitFor('the folder inside the last one', async () => (await app.text('.start-form-path')) === join(shelf, 'Inner'));
      const state = JSON.parse(readFileSync(join(sandbox.config, 'com.tavlen.app/.window-state.json'), 'utf8'));
      assert.equal(state.choosers['book-folder'], join(shelf, 'Inner'));
      await app.clickText('.start-form button', 'Create');
      await waitFor('the new book open', async () => (await app.text('.project-title')) === 'Atlas');

      // "+" then "Chapter", and nothing clicked after.
      await app.addToDraft('Chapter');
      const chapter = await app.documentNamed('New Chapter');
      await waitFor('the chapter in the editor', async () => (await app.text('.inspector-name')) === 'New Chapter');
      // The caret shows in the new chapter's text, and the author types on the real keyboard.
      await waitFor('the caret in the chapter', () =>
        app.session.execute("return document.activeElement === document.querySelector('.editor-mount .tiptap-editor')"),
      );
      await app.typeInWindow('Rain fell on the harbour.');
      await waitFor('the sentence stored in the chapter', async () =>
        (await app.content(chapter.id))?.includes('Rain fell on the harbour.'),
      );

      // Space and Page Down with the focus outside any field move nothing of the frame.
      await app.clickOn('.workspace-header h1');
      assert.equal(await app.session.execute('return document.activeElement === document.body'), true);
      const before = await frame(app);
      assert.deepEqual([before.scrollTop, before.overflows], [0, false]);
      await app.session.execute(`window.__keysUp = 0;
        document.addEventListener('keyup', () => window.__keysUp++, true);`);
      await app.pressKeysInWindow('space');
      await app.pressKeysInWindow('Next');
      await waitFor('both keys handled', () => app.session.execute('return window.__keysUp >= 2'));
      // Whatever a key scrolls has begun by the second frame after it.
      await app.session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
      assert.deepEqual(await frame(app), before);
      await app.screenshot('first-book-frame');
    } finally {
      await app.close();
    }
  });
});
