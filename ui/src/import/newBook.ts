// What a new book made from a manuscript is called at first, and what the author reads when the
// manuscript cannot be brought in.

export const BOOK_IMPORT_FAILED =
  "Couldn't bring that book in. Choose a Word file, an EPUB, or a Scrivener project backed up as a ZIP (in Scrivener: File ▸ Back Up ▸ Back Up To…, with Back up as ZIP file ticked).";

// The title a manuscript file suggests: its last path part (either separator) less a final
// ".docx", ".epub" or ".zip" and then a final ".scriv", in any case; "My Book" when nothing is left.
export function suggestBookTitle(path: string): string {
  const last = path.split(/[/\\]/).pop() ?? '';
  const title = last.replace(/\.(docx|epub|zip)$/i, '').replace(/\.scriv$/i, '');
  return title || 'My Book';
}
