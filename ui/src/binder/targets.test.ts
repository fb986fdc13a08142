// Word targets: which documents carry one, the summed target of a folder, and the dialog's input.
import { describe, expect, it } from 'vitest';
import { testDoc } from '../testing/binderDocs';
import { wordsWithInside } from './inspectorLogic';
import { canHaveTarget, docTargetProgress, parseTarget } from './targets';
import type { Doc } from './tree';

// Sums do not depend on order, so every row takes position 0.
const d = (id: string, parent: string | null, doc_type: string, extra: Partial<Doc> = {}) => testDoc(id, parent, 0, doc_type, extra);
// D(root): F(folder)[C1, C2[S1, N1(note), X(excluded)[S2]]], Lone(chapter)
const docs: Doc[] = [
  d('D', null, 'system_folder', { system_role: 'draft' }),
  d('F', 'D', 'folder'),
  d('C1', 'F', 'chapter'),
  d('C2', 'F', 'chapter'),
  d('S1', 'C2', 'scene'),
  d('N1', 'C2', 'note'),
  d('X', 'C2', 'scene', { excluded_from_compile: true }),
  d('S2', 'X', 'scene'),
  d('Lone', 'D', 'chapter'),
];
const counts: Record<string, [number, number]> = { C1: [100, 0], C2: [10, 0], S1: [20, 0], N1: [500, 0], X: [7, 0], S2: [9, 0] };

describe('word targets', () => {
  it('sums a folder without a target from the targets inside it', () => {
    expect(docTargetProgress(docs, counts, { C1: 3000, C2: 2000 }, 'F')).toEqual({ words: 130, target: 5000, own: false, percent: 3 });
  });

  it('leaves out notes and excluded documents and what lies below them', () => {
    expect(wordsWithInside(docs, counts, 'C2')).toBe(30);
    expect(wordsWithInside(docs, counts, 'Lone')).toBeNull();
    expect(docTargetProgress(docs, counts, { Lone: 200 }, 'Lone')).toEqual({ words: 0, target: 200, own: true, percent: 0 });
  });

  it.each([
    ['a root folder', 'D', false],
    ['a note', 'N1', false],
    ['a chapter', 'C1', true],
    ['a folder', 'F', true],
  ])('%s may carry a target: %s', (_what, id, expected) => {
    expect(canHaveTarget(docs.find((x) => x.id === id)!)).toBe(expected);
  });

  it.each([
    ['3,000', false, { words: 3000 }],
    [' 2.6 ', false, { words: 3 }],
    ['0', false, { error: 'Enter a number of words.' }],
    ['abc', true, { error: 'Enter a number of words, or Clear to remove the target.' }],
    ['20,000,000', false, { error: `Enter up to ${(10000000).toLocaleString()} words.` }],
    ['-5', false, { error: 'Enter a number of words.' }],
  ])('reads %j', (input, anyHasTarget, expected) => {
    expect(parseTarget(input, anyHasTarget)).toEqual(expected);
  });
});
