// Spell checking in the real window: a misspelt word is marked once the caret has left it, the
// spelling menu replaces it with a suggestion, "Add to Dictionary" unmarks a name and saves it,
// text under the language "none" is left alone, switching checking off clears the marks at once,
// and the menu stays 8 px inside the window.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { booksFolder, createBook, elementArg, runTool, sleep, startApp, waitFor } from './harness.mjs';

const marked = (app, within = '.editor-mount') =>
  app.session.execute(`return [...document.querySelectorAll(arguments[0] + ' .spell-error')].map((e) => e.textContent)`, [within]);

// The window coordinates of the middle of the first marked word that reads `word`.
const markAt = (app, word) =>
  app.session.execute(
    `const mark = [...document.querySelectorAll('.editor-mount .spell-error')].find((e) => e.textContent === arguments[0]);
     if (!mark) return null;
     const r = mark.getBoundingClientRect();
     return { x: r.left + r.width / 2, y: r.top + r.height / 2 };`,
    [word],
  );

// The menu's items as read, without their icons.
const menuItems = (app) =>
  app.session.execute(
    "return [...document.querySelectorAll('.spell-menu [role=menuitem], .spell-menu .spell-none')].map((e) => e.textContent.replace(/^[^\\p{L}]+/u, '').trim())",
  );

const clickMenuItem = (app, text) =>
  app.session.execute(
    `const item = [...document.querySelectorAll('.spell-menu [role=menuitem]')]
       .find((e) => e.textContent.replace(/^[^\\p{L}]+/u, '').trim() === arguments[0]);
     if (!item) return false;
     item.click();
     return true;`,
    [text],
  );

describe('spell checking', () => {
  const folder = booksFolder();

  it('marks, corrects and learns words in a chapter and in the synopsis', async () => {
    const book = createBook(folder, 'Lanterns');
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.row(book.draftId);
      await app.addToDraft('Chapter');
      await app.documentNamed('New Chapter');
      const editor = await app.editor();
      await app.session.click(editor);

      // Not while the caret sits at the end of the word; once it has left, marked.
      await app.session.sendKeys(editor, 'The wrold');
      await sleep(1200);
      assert.deepEqual(await marked(app), []);
      await app.session.sendKeys(editor, ' is kaleth');
      await waitFor('"wrold" marked', async () => (await marked(app)).includes('wrold'));
      // Drawn with the wavy underline, not only marked in the page.
      assert.deepEqual(
        await app.session.execute('const s = getComputedStyle(document.querySelector(".editor-mount .spell-error")); return [s.textDecorationLine, s.textDecorationStyle]'),
        ['underline', 'wavy'],
      );
      await app.session.sendKeys(editor, ' now');
      await waitFor('"kaleth" marked', async () => (await marked(app)).includes('kaleth'));
      await app.screenshot('spelling-marked');

      // An unmarked word opens no spelling menu.
      const plain = await app.session.execute(
        `const p = document.querySelector('.editor-mount .tiptap-editor p'); const r = document.createRange();
         r.setStart(p.firstChild, 0); r.setEnd(p.firstChild, 3); const b = r.getBoundingClientRect();
         return { x: b.left + b.width / 2, y: b.top + b.height / 2 };`,
      );
      await app.session.contextClick(plain.x, plain.y);
      await sleep(300);
      assert.equal(await app.session.execute("return !!document.querySelector('.spell-menu')"), false);
      await app.session.pressKeys(['\uE00C']);

      // The menu offers "world"; choosing it replaces the word and the mark goes.
      const wrold = await markAt(app, 'wrold');
      await app.session.contextClick(wrold.x, wrold.y);
      await waitFor('the spelling menu', async () => (await menuItems(app)).includes('world'));
      const items = await menuItems(app);
      assert.ok(items.includes('Add "wrold" to Dictionary') && items.includes('Ignore'), JSON.stringify(items));
      await app.screenshot('spelling-menu');
      assert.ok(await clickMenuItem(app, 'world'));
      await waitFor('the corrected text', async () => (await app.editorText()).includes('The world is kaleth'));
      await waitFor('"wrold" no longer marked', async () => !(await marked(app)).includes('wrold'));

      // Adding a name: its mark goes at once and the settings file holds it.
      const kaleth = await markAt(app, 'kaleth');
      await app.session.contextClick(kaleth.x, kaleth.y);
      await waitFor('the spelling menu for kaleth', async () => (await menuItems(app)).includes('Add "kaleth" to Dictionary'));
      assert.ok(await clickMenuItem(app, 'Add "kaleth" to Dictionary'));
      await waitFor('"kaleth" unmarked', async () => !(await marked(app)).includes('kaleth'));
      const config = JSON.parse(readFileSync(join(app.sandbox.settings, 'config.json'), 'utf8'));
      assert.deepEqual(config.custom_dictionary, ['kaleth']);

      // The synopsis: a name from the dictionary stays unmarked, a misspelling is marked.
      const synopsis = await app.query('.sc-field[aria-label=Synopsis]');
      await app.session.click(synopsis);
      await app.session.sendKeys(synopsis, 'then kaleth wlaks home');
      await waitFor('the synopsis checked', async () => JSON.stringify(await marked(app, '.sc-field-mount')) === '["wlaks"]');

      // Checking switched off: every mark goes at once, in the pane and in the synopsis.
      await app.pressKeysInWindow('ctrl+comma');
      await app.clickOn('[role=tab][data-tab=editor]');
      const spellcheck = await app.element(
        `return [...document.querySelectorAll('label, .settings-row')].find((e) => e.textContent.includes('Enable spellcheck'))
           ?.querySelector('input, button, [role=switch]')`,
      );
      await app.session.execute('arguments[0].click()', [elementArg(spellcheck)]);
      await waitFor('no marks anywhere', async () => (await marked(app, 'body')).length === 0);
    } finally {
      await app.close();
    }
  });

  it('leaves text under the language "none" alone and keeps the menu inside the window', async () => {
    const book = createBook(folder, 'Ledger');
    const body = JSON.stringify({
      type: 'doc',
      content: [
        {
          type: 'paragraph',
          content: [
            { type: 'text', text: 'wrold', marks: [{ type: 'lang', attrs: { lang: 'none' } }] },
            { type: 'text', text: ' and then a very long line that runs to the right edge of the window with a misspelled wrold' },
          ],
        },
      ],
    });
    const [, created] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'create_document', args: { parentId: book.draftId, name: 'One', docType: 'chapter', position: 0 } },
    ]);
    assert.ok(created?.ok?.id, JSON.stringify(created));
    const saved = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: created.ok.id, content: body } },
    ]);
    assert.ok(saved.every((a) => a.ok !== undefined), JSON.stringify(saved));
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(created.ok.id));
      await waitFor('the text', async () => (await app.editorText()).includes('misspelled'));
      await waitFor('only the checked "wrold" marked', async () => JSON.stringify(await marked(app)) === '["wrold"]');
      // A right-click close to the window's right edge, as the editor reports it.
      const width = await app.session.execute(
        `const mark = document.querySelector('.editor-mount .spell-error');
         const r = mark.getBoundingClientRect();
         mark.dispatchEvent(new CustomEvent('tavlen:spellcheck-context', { bubbles: true,
           detail: { word: 'wrold', from: 1, to: 6, x: window.innerWidth - 3, y: r.top, suggestions: ['world'] } }));
         return window.innerWidth;`,
      );
      const at = { width };
      const place = await waitFor('the menu', () =>
        app.session.execute("const m = document.querySelector('.spell-menu'); return m && m.getBoundingClientRect().right;"),
      );
      assert.ok(Math.abs(at.width - place - 8) < 0.5, `the menu ends ${at.width - place}px from the edge`);
    } finally {
      await app.close();
    }
  });
});
