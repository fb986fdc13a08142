// Steps the codex's end-to-end tests share: a new book opened in the window with the codex view
// showing, an entry made from a category's new-entry menu, and the book's entries.
import { createBook, startApp } from './harness.mjs';

// View ▸ Codex, the menu's third item.
export async function openCodex(app) {
  await app.chooseFromMenuBar('View', 'Down', 'Down', 'Return');
  await app.query('.codex-view');
}

// Creates a book named `name` in `folder`, starts the app on it and shows the codex view; answers
// the book and the app.
export async function codexOnNewBook(folder, name) {
  const book = createBook(folder, name);
  const app = await startApp({ args: [book.dbPath] });
  await app.row(book.draftId);
  await openCodex(app);
  return { book, app };
}

// Chooses an item of a category's new-entry menu.
export async function newEntry(app, sectionName, item) {
  await app.session.click(await app.button(`New entry in ${sectionName}`));
  await app.clickText('.codex-menu [role=menuitem]', item);
}

export async function codexEntries(app) {
  return (await app.call('get_codex_entries')).ok;
}
