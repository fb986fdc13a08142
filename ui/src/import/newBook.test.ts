import { describe, expect, it } from 'vitest';
import { suggestBookTitle } from './newBook';

describe('the title a manuscript suggests', () => {
  it.each([
    ['/home/ann/MyNovel.scriv.zip', 'MyNovel'],
    ['C:\\Books\\Storm.DOCX', 'Storm'],
    ['/books/The Quay.epub', 'The Quay'],
    ['/books/Draft.SCRIV.Zip', 'Draft'],
    ['/books/notes.txt', 'notes.txt'],
    ['/books/v1.zip.docx', 'v1.zip'],
    ['/books/', 'My Book'],
    ['.docx', 'My Book'],
  ])('%s → %s', (path, title) => {
    expect(suggestBookTitle(path)).toBe(title);
  });
});
