// What is typed just before a window goes is kept: a sentence typed on the real keyboard without a
// pause, then at once Ctrl+Q or the window's close button, in the workspace's editor, in a
// floating window and in the notes of the timeline's open event; the stored text is read afterwards
// through tavlen-cmd.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { addDocuments, booksFolder, createBook, runTool, startApp, storedContent, waitFor } from './harness.mjs';
import { event, openTimeline } from './timeline-steps.mjs';

const BEFORE = 'The letter lay on the table.';
const TYPED = ' She folded it twice.';

const CASES = [
  { name: 'Ctrl+Q in the editor', book: 'Quit', floating: false, then: 'ctrl+q' },
  { name: 'Ctrl+Q in a floating window', book: 'Quit Floating', floating: true, then: 'ctrl+q' },
  { name: "the main window's close button", book: 'Close', floating: false, then: 'close' },
  { name: "a floating window's close button", book: 'Close Floating', floating: true, then: 'close' },
  { name: "the main window's close button while a floating window edits", book: 'Close Beside', floating: true, then: 'close-main' },
  { name: "Ctrl+Q in the timeline's event form", book: 'Quit Event', inEvent: true, then: 'ctrl+q' },
];

// The book's one timeline event as stored.
function storedEvent(book) {
  const [opened, events] = runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, { cmd: 'get_timeline_events', args: {} }]);
  assert.ok(opened?.ok && events?.ok?.length === 1, JSON.stringify([opened, events]));
  return events.ok[0];
}

describe('text typed just before a window closes', () => {
  const folder = booksFolder();

  for (const { name, book: title, floating = false, inEvent = false, then } of CASES) {
    it(`is kept on ${name}`, async () => {
      const book = createBook(folder, title);
      const [chapter] = addDocuments(book, [{ name: 'The Letter', docType: 'chapter', text: BEFORE }]);
      if (inEvent) runTool([{ cmd: 'open_project', args: { path: book.dbPath } }, event('The letter', 0, { description: BEFORE })]);
      const app = await startApp({ args: [book.dbPath] });
      const s = app.session;
      let main = null;
      try {
        if (inEvent) {
          await app.row(chapter);
          await openTimeline(app);
          await s.click(await app.query('.timeline-board [data-event-id]'));
          await waitFor('the event’s notes in the form', async () => (await app.text('.timeline-event-editor .sc-field')) === BEFORE);
          await s.click(await app.query('.timeline-event-editor .sc-field'));
        } else if (floating) {
          main = await app.openFloating(chapter, BEFORE);
        } else {
          await s.click(await app.row(chapter));
          await waitFor('the chapter in the editor', async () => (await app.editorText()) === BEFORE);
        }
        if (!inEvent) await s.click(await app.editor());
        await app.pressKeysInWindow('ctrl+End');
        await app.typeThen(TYPED, then);

        if (floating && then === 'close') {
          // Only the floating window goes; the workspace saves what it was sent.
          await waitFor('the floating window to close', async () => (await s.windowHandles()).length === 1);
          await s.switchToWindow(main);
          await waitFor('the sentence stored', async () => (await app.content(chapter))?.includes(BEFORE + TYPED));
        } else {
          await waitFor('the application to exit', () => app.exitStatus() !== null);
          assert.equal(app.exitStatus(), 0);
          if (inEvent) assert.equal(storedEvent(book).description, BEFORE + TYPED);
          else {
            const stored = storedContent(book, chapter);
            assert.ok(stored.includes(BEFORE + TYPED), stored);
          }
        }
      } finally {
        await app.close();
      }
    });
  }
});
