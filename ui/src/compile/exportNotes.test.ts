// The export's notes: one line for notes that say the same of several documents.
import { describe, expect, it } from 'vitest';
import { noteLines } from './exportNotes';

const order = (title: string, id: string) => ({
  kind: 'document_order',
  message: `\u201c${title}\u201d is a chapter document placed above your front matter (Title Page). Move it below.`,
  doc_id: id,
});

describe('the export notes', () => {
  it.each([
    ['a note alone stays as it is', [order('One', 'a')], [{ text: order('One', 'a').message, docIds: ['a'] }]],
    [
      'notes alike become one line naming their documents',
      [order('One', 'a'), { kind: 'font', message: 'A font is missing.', doc_id: null }, order('Two', 'b'), order('Three', 'c')],
      [
        {
          text: '\u201cOne\u201d, \u201cTwo\u201d and \u201cThree\u201d (3 documents): each is a chapter document placed above your front matter (Title Page). Move it below.',
          docIds: ['a', 'b', 'c'],
        },
        { text: 'A font is missing.', docIds: [] },
      ],
    ],
    [
      'a note given twice comes once',
      [
        { kind: 'font', message: 'A font is missing.', doc_id: null },
        { kind: 'font', message: 'A font is missing.', doc_id: null },
        { kind: 'font', message: 'Another font is missing.', doc_id: null },
      ],
      [
        { text: 'A font is missing.', docIds: [] },
        { text: 'Another font is missing.', docIds: [] },
      ],
    ],
  ])('%s', (_, warnings, lines) => {
    expect(noteLines(warnings)).toEqual(lines);
  });

  it('names the first eight of many and counts the rest', () => {
    const many = Array.from({ length: 150 }, (_, i) => order(`Chapter ${i + 1}`, `c${i}`));
    const [line] = noteLines(many);
    expect(line.text.startsWith('\u201cChapter 1\u201d, \u201cChapter 2\u201d')).toBe(true);
    expect(line.text).toContain('\u201cChapter 8\u201d and 142 more (150 documents): each is a chapter document');
    expect(line.docIds).toHaveLength(150);
  });
});
