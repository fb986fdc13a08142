// The comparison of a snapshot with the current text: tokens, the edit script and the changes,
// and its bounds on long, very different texts.
import { describe, expect, it } from 'vitest';
import { Schema, type Node as PmNode } from '@tiptap/pm/model';
import { DIFF_LIMITS, changesOf, compareDocuments, tokenDiff, tokenize, type DiffLimits, type DiffOp } from './snapshotDiff';

const schema = new Schema({
  nodes: {
    doc: { content: 'block+' },
    paragraph: { group: 'block', content: 'inline*' },
    heading: { group: 'block', content: 'inline*' },
    image: { group: 'inline', inline: true, attrs: { src: { default: '' } } },
    text: { group: 'inline' },
  },
});

// A document of paragraphs, one per text.
function doc(...paragraphs: string[]): PmNode {
  return schema.node(
    'doc',
    null,
    paragraphs.map((p) => schema.node('paragraph', null, p ? [schema.text(p)] : [])),
  );
}

// Checks that the operations turn `a` into `b` token by token, and answers how many tokens changed.
function replay(a: string[], b: string[], ops: DiffOp[]): number {
  let i = 0;
  let j = 0;
  let edits = 0;
  for (const op of ops) {
    expect(op.len).toBeGreaterThan(0);
    if (op.kind === 'same') {
      expect([op.a, op.b]).toEqual([i, j]);
      expect(a.slice(i, i + op.len)).toEqual(b.slice(j, j + op.len));
      i += op.len;
      j += op.len;
    } else if (op.kind === 'old') {
      expect(op.a).toBe(i);
      i += op.len;
      edits += op.len;
    } else {
      expect(op.b).toBe(j);
      j += op.len;
      edits += op.len;
    }
  }
  expect([i, j]).toEqual([a.length, b.length]);
  return edits;
}

// The fewest insertions and deletions, by the plain table of longest common subsequences.
function editDistance(a: string[], b: string[]): number {
  const row = new Array(b.length + 1).fill(0);
  for (let i = 1; i <= a.length; i++) {
    let diagonal = 0;
    for (let j = 1; j <= b.length; j++) {
      const above = row[j];
      row[j] = a[i - 1] === b[j - 1] ? diagonal + 1 : Math.max(row[j], row[j - 1]);
      diagonal = above;
    }
  }
  return a.length + b.length - 2 * row[b.length];
}

describe('tokens', () => {
  it('splits text into runs at their positions, with a break between blocks', () => {
    const tokens = tokenize(doc('Hi  there', '', 'end.'));
    expect(tokens).toEqual([
      { text: 'Hi', pos: 1 },
      { text: '  ', pos: 3 },
      { text: 'there', pos: 5 },
      { text: '\n', pos: null },
      { text: '\n', pos: null },
      { text: 'end.', pos: 14 },
    ]);
  });
});

describe('token difference', () => {
  const cases: [string, string, string][] = [
    ['same text', 'a b c', 'a b c'],
    ['one word changed', 'a b c', 'a x c'],
    ['word added at the end', 'a b', 'a b c'],
    ['everything different', 'a b c', 'x y'],
    ['empty against text', '', 'a b'],
    ['moved words', 'one two three four', 'three four one two'],
    ['repeats', 'a a b a a', 'a b a b a'],
  ];
  it.each(cases)('%s: shortest script that turns one into the other', (_name, left, right) => {
    const a = left ? left.split(/(\s+)/) : [];
    const b = right ? right.split(/(\s+)/) : [];
    const ops = tokenDiff(a, b)!;
    expect(replay(a, b, ops)).toBe(editDistance(a, b));
  });

  it('merges neighbouring operations of one kind', () => {
    expect(tokenDiff(['a', 'b', 'c', 'd'], ['a', 'x', 'y', 'd'])).toEqual([
      { kind: 'same', a: 0, b: 0, len: 1 },
      { kind: 'old', a: 1, b: 1, len: 2 },
      { kind: 'new', a: 3, b: 1, len: 2 },
      { kind: 'same', a: 3, b: 3, len: 1 },
    ]);
  });

  it('gives no result beyond 120,000 tokens on either side', () => {
    expect(tokenDiff(new Array(120_001).fill('a'), ['a'])).toBeNull();
    expect(tokenDiff(['a'], new Array(120_000).fill('a'))).not.toBeNull();
  });
});

describe('bounded comparison of long, very different texts', () => {
  // Paragraphs of distinct words, the same in both texts where `keep` says so.
  function texts(count: number, keep: (i: number) => boolean): [string[], string[]] {
    const a: string[] = [];
    const b: string[] = [];
    for (let i = 0; i < count; i++) {
      if (i) {
        a.push('\n');
        b.push('\n');
      }
      for (let w = 0; w < 20; w++) {
        a.push(`p${i}w${w}`, ' ');
        b.push(keep(i) ? `p${i}w${w}` : `q${i}w${w}`, ' ');
      }
    }
    return [a, b];
  }
  const tight: DiffLimits = { maxTraceEntries: 100_000, maxWork: 1_000_000 };

  it('falls back to whole paragraphs, keeping the unchanged ones', () => {
    const [a, b] = texts(200, (i) => i % 3 === 0);
    const ops = tokenDiff(a, b, tight)!;
    replay(a, b, ops);
    // Every token of a kept paragraph is matched.
    const matched = ops.filter((op) => op.kind === 'same').reduce((n, op) => n + op.len, 0);
    expect(matched).toBeGreaterThanOrEqual(67 * 40);
  });

  it('counts the whole differing middle as one change when paragraphs do not help either', () => {
    const [a, b] = texts(200, () => false);
    const ops = tokenDiff(a, b, { maxTraceEntries: 100, maxWork: 1_000 })!;
    replay(a, b, ops);
    expect(ops.map((op) => op.kind)).toEqual(['old', 'new', 'same']); // the last space is common
  });

  it('compares two entirely different texts of 60,000 tokens within the default bounds', () => {
    const a = Array.from({ length: 60_000 }, (_, i) => `a${i}`);
    const b = Array.from({ length: 60_000 }, (_, i) => `b${i}`);
    const ops = tokenDiff(a, b, DIFF_LIMITS)!;
    replay(a, b, ops);
  });
});

describe('changes a restore would make', () => {
  it('joins two changes apart only by unchanged white space', () => {
    const changes = compareDocuments(doc('The red fox ran'), doc('The blue fox went'))!;
    expect(changes).toHaveLength(2);
    const joined = compareDocuments(doc('a red  old car'), doc('a blue  new car'))!;
    expect(joined).toEqual([{ back: [[3, 6], [8, 11]], removed: 'blue new', at: 3 }]);
  });

  it('keeps changes apart across an unchanged word or paragraph break', () => {
    expect(compareDocuments(doc('one red two blue'), doc('one RED two BLUE'))).toHaveLength(2);
    expect(compareDocuments(doc('red', 'blue'), doc('RED', 'BLUE'))).toHaveLength(2);
  });

  it('shows text only in the current document as one struck insertion, breaks turned to spaces', () => {
    expect(compareDocuments(doc('Start.', 'End.'), doc('Start.', 'New   one', 'two', 'End.'))).toEqual([
      { back: [], removed: 'New one two', at: 9 },
    ]);
    // At the end of the snapshot: shown after its last token.
    expect(compareDocuments(doc('Start.'), doc('Start. More'))).toEqual([{ back: [], removed: 'More', at: 7 }]);
    // A snapshot with no text at all: shown at 1.
    expect(compareDocuments(doc(''), doc('Words'))).toEqual([{ back: [], removed: 'Words', at: 1 }]);
  });

  it('finds no change in equal texts, and none to compare beyond the limit', () => {
    expect(compareDocuments(doc('Same', 'text'), doc('Same', 'text'))).toEqual([]);
    const long = Array.from({ length: 120_001 }, () => ({ text: 'w', pos: 1 }));
    expect(changesOf(long, [{ text: 'w', pos: 1 }])).toBeNull();
  });
});
