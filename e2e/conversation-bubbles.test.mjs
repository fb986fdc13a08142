// The conversation bubbles' controls in the styler: their values are stored in the book's design
// and the editor's bubbles take their width, padding, corners and name size at once.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, runTool, startApp, waitFor } from './harness.mjs';
import { press, storedStyle } from './styler-steps.mjs';

const message = (msgType, text, speakerName = '') => ({ type: 'conversationMessage', attrs: { msgType, speakerName }, content: [{ type: 'text', text }] });
const chat = JSON.stringify({
  type: 'doc',
  content: [{ type: 'conversation', content: [message('received', 'Are you at the quay?', 'Ann'), message('sent', 'Nearly there.')] }],
});

// The received bubble as the editor shows it: its share of the conversation's width, its padding
// in em, its start-end corner radius in px, and the name's size in em of the bubble's text.
const bubble = (app) =>
  app.session.execute(`
    const b = document.querySelector('.editor-mount .se-conv-received');
    const block = b.closest('.se-conversation');
    const inner = (e) => e.getBoundingClientRect().width - parseFloat(getComputedStyle(e).paddingLeft) - parseFloat(getComputedStyle(e).paddingRight) - parseFloat(getComputedStyle(e).borderLeftWidth) - parseFloat(getComputedStyle(e).borderRightWidth);
    const s = getComputedStyle(b);
    const em = parseFloat(s.fontSize);
    const name = b.closest('.se-conv-msg-wrap').querySelector('.se-conv-name-cap');
    return {
      share: Math.round((b.getBoundingClientRect().width / inner(block)) * 100),
      padX: Math.round((parseFloat(s.paddingLeft) / em) * 100) / 100,
      padY: Math.round((parseFloat(s.paddingTop) / em) * 100) / 100,
      radius: parseFloat(s.borderBottomRightRadius),
      name: Math.round((parseFloat(getComputedStyle(name).fontSize) / parseFloat(getComputedStyle(name.parentElement).fontSize)) * 100) / 100,
    };`);

describe('conversation bubbles', () => {
  const folder = booksFolder();

  it('follow the bubble controls of the Conversation panel', async () => {
    const book = createBook(folder, 'Quayside');
    const [chapter] = addDocuments(book, [{ name: 'Messages', docType: 'chapter', text: 'x' }]);
    const [, saved] = runTool([
      { cmd: 'open_project', args: { path: book.dbPath } },
      { cmd: 'update_document_content', args: { id: chapter, content: chat } },
    ]);
    assert.ok('ok' in saved, JSON.stringify(saved));
    const app = await startApp({ args: [book.dbPath] });
    try {
      await app.session.click(await app.row(chapter));
      await waitFor('the bubbles', async () => (await app.editorText())?.includes('Nearly there'));
      const before = await bubble(app);
      assert.equal(before.share, 80);
      assert.equal(before.radius, 12);

      await app.chooseFromMenuBar('View', 'Return');
      await app.query('.styler[data-ready="true"]');
      await press(app, 'Conversation', '.styler-nav');
      // [label, key, typed, stored]
      const controls = [
        ['Received background', 'received_bg', '#112233', '#112233'],
        ['Sent background', 'sent_bg', '#445566', '#445566'],
        ['Padding X (em)', 'bubble_padding_x_em', '2', 2],
        ['Padding Y (em)', 'bubble_padding_y_em', '0.5', 0.5],
        ['Border radius (pt)', 'bubble_radius_pt', '30', 24], // the control stops at 24
        ['Bubble width (%)', 'width_pct', '60', 60],
        ['Speaker name size (em)', 'name_font_size_em', '1.2', 1.2],
      ];
      for (const [label, key, typed] of controls) {
        const css = `[data-key="conversation.${key}"] input[type=text]`;
        assert.ok((await app.text(`[data-key="conversation.${key}"]`))?.includes(label), label);
        await app.runOn(css, 'arguments[0].focus(); arguments[0].select();');
        await app.session.sendKeys(await app.query(css), typed);
      }
      await app.screenshot('conversation-bubble-controls');
      const stored = await waitFor('the bubbles stored', async () => {
        const c = (await storedStyle(app)).conversation;
        return c.name_font_size_em === 1.2 && c;
      });
      for (const [label, key, , value] of controls) assert.ok(Math.abs(Number(stored[key]) - Number(value)) < 1e-6 || stored[key] === value, `${label}: ${stored[key]}`);

      await app.chooseFromMenuBar('View', 'Return');
      await waitFor('the editor again', async () => (await app.editorText())?.includes('Nearly there'));
      const after = await waitFor('the bubbles restyled', async () => {
        const seen = await bubble(app);
        return seen.share === 60 && seen;
      });
      assert.deepEqual({ padX: after.padX, padY: after.padY, radius: after.radius }, { padX: 2, padY: 0.5, radius: 32 });
      assert.deepEqual([before.name, after.name], [0.8, 1.2]);
      await app.screenshot('conversation-bubbles');
    } finally {
      await app.close();
    }
  });
});
