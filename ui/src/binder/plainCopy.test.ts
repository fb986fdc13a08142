import { describe, expect, it } from 'vitest';
import { testDoc as d, testRoots as roots } from '../testing/binderDocs';
import { documentsToCopy, documentsUnder, plainCopy } from './plainCopy';
import type { Doc } from './tree';

// D: F(folder)[C1[S1, N1(note)], P(part)[C2]], C3;  R: C4
const docs: Doc[] = [
  { id: 'D', name: 'Draft', parent_id: null, doc_type: 'system_folder' },
  { id: 'R', name: 'Research', parent_id: null, doc_type: 'system_folder' },
  d('F', 'D', 0, 'folder'),
  d('C1', 'F', 0, 'chapter'),
  d('S1', 'C1', 0, 'scene'),
  d('N1', 'C1', 1, 'note'),
  d('P', 'F', 1, 'part'),
  d('C2', 'P', 0, 'chapter'),
  d('C3', 'D', 1, 'chapter'),
  d('C4', 'R', 0, 'chapter'),
];
const ids = (list: Doc[]) => list.map((x) => x.id);

describe('which documents a copy takes', () => {
  it.each([
    ['a folder: what is under it, without folders and parts', 'F', ['C1', 'S1', 'N1', 'C2']],
    ['a chapter: itself first', 'C1', ['C1', 'S1', 'N1']],
    ['a part: itself first', 'P', ['P', 'C2']],
  ])('%s', (_what, id, expected) => {
    expect(ids(documentsUnder(docs, id))).toEqual(expected);
  });

  it('drops notes, takes each document once and sorts in binder order', () => {
    expect(ids(documentsToCopy(docs, ['C4', 'C3', 'C1', 'S1', 'N1'], roots))).toEqual(['C1', 'S1', 'C3', 'C4']);
    expect(ids(documentsToCopy(docs, ['N1'], roots))).toEqual([]);
  });
});

describe('the copied text', () => {
  const scene = docs.find((x) => x.id === 'S1')!;
  const chapter = docs.find((x) => x.id === 'C1')!;
  it('writes a scene as its text and anything else with its name, skipping empty ones', () => {
    expect(plainCopy([{ doc: chapter, text: 'Rain fell.' }, { doc: scene, text: 'Two more words' }, { doc: chapter, text: ' ' }])).toEqual({
      text: 'C1\n\nRain fell.\n\n\nTwo more words',
      message: 'Copied 2 documents (5 words) as plain text.',
    });
    expect(plainCopy([{ doc: scene, text: 'One' }]).message).toBe('Copied 1 document (1 words) as plain text.');
  });

  it.each([
    [[], 'Nothing to copy. Select a chapter, scene, or folder first.'],
    [[{ doc: scene, text: '' }], 'Nothing to copy. The selected document(s) are empty.'],
  ])('says why nothing was copied', (pieces, message) => {
    expect(plainCopy(pieces)).toEqual({ text: null, message });
  });
});
