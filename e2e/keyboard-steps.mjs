// Steps the keyboard tests share: where the focus is, whether a part shows, and a book of two
// chapters open at the first with the caret in its text.
import { addDocuments, createBook, startApp, waitFor } from './harness.mjs';

const FOCUS_IN = 'return !!document.activeElement?.closest(arguments[0])';
export const focusIn = (app, css) => app.session.execute(FOCUS_IN, [css]);
export const shown = (app, css) => app.session.execute('return !!document.querySelector(arguments[0])', [css]);

// Starts tavlen on a book of two chapters, the first open with the caret in its text.
export async function bookOpenAtChapter(folder, name) {
  const book = createBook(folder, name);
  const ids = addDocuments(book, [
    { name: 'The Quay', docType: 'chapter', text: 'Mara waited by the water.' },
    { name: 'The Storm', docType: 'chapter', text: 'The wind came at night.' },
  ]);
  const app = await startApp({ args: [book.dbPath] });
  await app.clickOn(`[data-row-id="${ids[0]}"]`);
  await waitFor('the first chapter', async () => (await app.editorText())?.includes('Mara waited'));
  await app.session.click(await app.editor());
  await waitFor('the caret in the chapter', () => focusIn(app, '.editor-mount'));
  return { app, book, ids };
}
