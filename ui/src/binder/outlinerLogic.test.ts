// The outliner's filters, words, numbers, meta lines and list rows on a small book.
import { describe, expect, it } from 'vitest';
import { testDoc as d, testRoots as roots } from '../testing/binderDocs';
import { NO_FILTERS, cardGroups, depthMark, listRows, metaLine, neighbourIndex, numberOf, passes, columnWidth, gridTemplate, readColumnWidths, readSetting, readWrapText, resizedWidth, rowStep, rowZone, stretchColumn, tableMinWidth, withColumnDefaults, writeWrapText, targetCellText, wordsOf } from './outlinerLogic';
import type { Doc } from './tree';

// D: Pro(prologue chapter), C1[S1 "the storm", S2, N1(note)], F(folder)[C2], C3(empty chapter)
const docs: Doc[] = [
  d('D', null, 0, 'system_folder'),
  d('Pro', 'D', 0, 'chapter', { chapter_kind: 'prologue' }),
  d('C1', 'D', 1, 'chapter', { label_id: 'L1' }),
  d('S1', 'C1', 0, 'scene', { synopsis: 'The STORM breaks', status_id: 'S' }),
  d('S2', 'C1', 1, 'scene'),
  d('N1', 'C1', 2, 'note'),
  d('F', 'D', 2, 'folder'),
  d('C2', 'F', 0, 'chapter'),
  d('C3', 'D', 3, 'chapter'),
];
const counts: Record<string, [number, number]> = { C1: [10, 50], S1: [100, 500], S2: [1, 5], N1: [40, 200], C2: [7, 30] };

describe('outliner filters', () => {
  it.each([
    ['the root folder is never shown', 'D', {}, false],
    ['all types pass', 'S1', {}, true],
    ['type filter', 'S1', { type: 'chapter' as const }, false],
    ['label filter', 'C1', { labelId: 'L1' }, true],
    ['status filter', 'S2', { statusId: 'S' }, false],
    ['search in the synopsis ignores case', 'S1', { search: '  storm ' }, true],
    ['search in the name', 'C2', { search: 'c2' }, true],
    ['search that matches nothing', 'S2', { search: 'storm' }, false],
  ])('%s', (_what, id, filters, shown) => {
    expect(passes(docs.find((x) => x.id === id)!, { ...NO_FILTERS, ...filters }, roots)).toBe(shown);
  });
});

describe('outliner words, numbers and meta lines', () => {
  it('adds children but never notes', () => {
    expect(wordsOf(docs, counts, 'C1', roots)).toBe(111);
    expect(wordsOf(docs, counts, 'N1', roots)).toBe(0);
  });

  it.each([
    ['a prologue has no number', 'Pro', null],
    ['chapters are numbered through folders in tree order', 'C2', 2],
    ['the chapter after them', 'C3', 3],
    ['scenes among their siblings', 'S2', 2],
  ])('%s', (_what, id, number) => {
    expect(numberOf(docs, id, 'D')).toBe(number);
  });

  it.each([
    ['C1', true, 'Chapter 1 · 111 words · 3 items'],
    ['S2', false, 'Scene 2 · 1 word'],
    ['F', true, 'Folder · 1 chapter · 7 words'],
    ['C3', true, 'Chapter 3 · 0 words'],
  ])('meta line of %s', (id, withCount, text) => {
    expect(metaLine(docs, counts, docs.find((x) => x.id === id)!, roots, withCount)).toBe(text);
  });
});

describe('outliner list rows', () => {
  it('walks depth first, skipping collapsed rows, and filters', () => {
    const rows = listRows(docs, 'D', new Set(['F']), NO_FILTERS, roots);
    expect(rows.map((r) => `${r.doc.id}:${r.depth}`)).toEqual(['Pro:0', 'C1:0', 'S1:1', 'S2:1', 'N1:1', 'F:0', 'C3:0']);
    const scenes = listRows(docs, 'D', new Set(), { ...NO_FILTERS, type: 'scene' }, roots);
    expect(scenes.map((r) => r.doc.id)).toEqual(['S1', 'S2']);
  });

  it('shows a chapter without children by itself', () => {
    expect(listRows(docs, 'C3', new Set(), NO_FILTERS, roots).map((r) => r.doc.id)).toEqual(['C3']);
  });
});

describe('stored outliner settings', () => {
  it.each([
    ['"list"', 'list'],
    ['"sideways"', 'grid'],
    ['not json', 'grid'],
  ])('reads %s as %s', (stored, expected) => {
    const store = new Map([['tavlen.outliner.viewMode', stored]]);
    (globalThis as { localStorage?: unknown }).localStorage = { getItem: (k: string) => store.get(k) ?? null };
    expect(readSetting('tavlen.outliner.viewMode', 'grid', (v) => v === 'grid' || v === 'list')).toBe(expected);
  });
});

describe('card groups', () => {
  // D: C0, P(part)[X, Y], C4, F(folder, empty), C5
  const book: Doc[] = [
    d('D', null, 0, 'system_folder'),
    d('C0', 'D', 0, 'chapter'),
    d('P', 'D', 1, 'part'),
    d('X', 'P', 0, 'chapter', { synopsis: 'storm' }),
    d('Y', 'P', 1, 'chapter'),
    d('C4', 'D', 2, 'chapter'),
    d('F', 'D', 3, 'folder'),
    d('C5', 'D', 4, 'chapter', { synopsis: 'storm' }),
  ];
  const shape = (groups: ReturnType<typeof cardGroups>) =>
    groups?.map((g) => `${g.heading?.id ?? '-'}:${g.items.map((i) => i.id).join(',')}`);

  it('heads a group with each part or folder and groups the runs between them', () => {
    expect(shape(cardGroups(book, 'D', NO_FILTERS, roots))).toEqual(['-:C0', 'P:X,Y', '-:C4', 'F:', '-:C5']);
  });

  it('leaves out groups with nothing shown while a filter is active', () => {
    expect(shape(cardGroups(book, 'D', { ...NO_FILTERS, search: 'storm' }, roots))).toEqual(['P:X', '-:C5']);
  });

  it('is not used without a part or folder among the children', () => {
    expect(cardGroups(book, 'P', NO_FILTERS, roots)).toBeNull();
  });
});

describe('the place of a dropped card', () => {
  // P holds A, B (hidden by a filter), C and the dragged card Z.
  const kids: Doc[] = [d('P', null, 0, 'part'), d('A', 'P', 0, 'scene'), d('B', 'P', 1, 'scene'), d('C', 'P', 2, 'scene'), d('Z', 'P', 3, 'scene')];
  it.each([
    ['right after the card before it, past a hidden sibling', 'A', 'C', 1],
    ['before the card after it when first', null, 'A', 0],
    ['at the end without neighbours', null, null, 3],
    ['at the end after the last card', 'C', null, 3],
  ])('%s', (_what, before, after, index) => {
    expect(neighbourIndex(kids, 'P', 'Z', before, after)).toBe(index);
  });
});

describe('column visibility', () => {
  it('hides the target column once and then keeps the choice', () => {
    const first = withColumnDefaults([], []);
    expect(first).toEqual({ hidden: ['target'], seen: ['target'] });
    expect(withColumnDefaults([], first.seen)).toEqual({ hidden: [], seen: ['target'] });
    expect(withColumnDefaults(['label'], ['target'])).toEqual({ hidden: ['label'], seen: ['target'] });
  });

  it('writes the target cell with the summed targets marked', () => {
    expect(targetCellText({ percent: 42, target: 5000, own: false })).toEqual({
      text: `42% of ${(5000).toLocaleString()}`,
      title: `42% of ${(5000).toLocaleString()} words (the targets inside it, added up)`,
    });
  });
});

describe('list row indentation', () => {
  it.each([
    [0, 0, null],
    [6, 6, null],
    [7, 6, { text: '+1', title: '7 levels in' }],
    [10, 6, { text: '+4', title: '10 levels in' }],
  ])('depth %i draws %i guides and %o', (depth, guides, extra) => {
    expect(depthMark(depth)).toEqual({ guides, extra });
  });
});

describe('list keys', () => {
  it.each([
    ['ArrowDown', 'b', 'c'],
    ['ArrowUp', 'b', 'a'],
    ['ArrowUp', 'a', null],
    ['ArrowDown', 'c', null],
    ['ArrowDown', 'x', null],
    ['Enter', 'b', null],
  ])('%s from %s goes to %s', (key, from, to) => {
    expect(rowStep(['a', 'b', 'c'], from, key)).toBe(to);
  });
});

// A local storage over a map, so that what is written can be read back.
function fakeStorage(entries: [string, string][] = []): Map<string, string> {
  const store = new Map(entries);
  (globalThis as { localStorage?: unknown }).localStorage = {
    getItem: (k: string) => store.get(k) ?? null,
    setItem: (k: string, v: string) => void store.set(k, v),
  };
  return store;
}

describe('the wrap text switch', () => {
  it.each([
    ['1', true],
    ['0', false],
    ['true', false],
    [null, false],
  ])('stored %s reads as %s', (stored, on) => {
    fakeStorage(stored === null ? [] : [['tavlen.outliner.wrapText', stored]]);
    expect(readWrapText()).toBe(on);
  });
  it('is written as plain text', () => {
    const store = fakeStorage();
    writeWrapText(true);
    expect(store.get('tavlen.outliner.wrapText')).toBe('1');
    writeWrapText(false);
    expect(store.get('tavlen.outliner.wrapText')).toBe('0');
  });
});

describe('column widths', () => {
  it.each([
    ['title', {}, 220],
    ['words', {}, 80],
    ['custom:f1', {}, 140],
    ['words', { words: 55 }, 55],
  ])('%s with %j is %d px', (id, widths, px) => {
    expect(columnWidth(widths, id)).toBe(px);
  });
  it.each([
    [100, 30, 130],
    [100, -95, 20],
    [100, 0.6, 101],
  ])('%d dragged by %d is %d px', (start, delta, px) => {
    expect(resizedWidth(start, delta)).toBe(px);
  });
  it('stretches the synopsis, else the title, and keeps every width as the minimum', () => {
    expect(stretchColumn(['title', 'synopsis', 'words'])).toBe('synopsis');
    expect(stretchColumn(['title', 'words'])).toBe('title');
    expect(tableMinWidth({ words: 100 }, ['title', 'words', 'custom:f1'])).toBe(26 + 220 + 100 + 140 + 68);
  });
  it.each([
    ['{"title":300}', { title: 300 }],
    ['{"title":"wide"}', {}],
    ['{"title":5}', {}],
    ['[300]', {}],
    ['not json', {}],
  ])('stored %s reads as %j', (stored, widths) => {
    fakeStorage([['tavlen.outliner.colWidths.v3', stored]]);
    expect(readColumnWidths()).toEqual(widths);
  });
});

describe('card grid columns', () => {
  it.each([
    [null, null, 'repeat(auto-fill, minmax(220px, 1fr))'],
    [null, 4, 'repeat(4, minmax(0, 1fr))'],
    ['large', 4, 'repeat(auto-fill, minmax(300px, 1fr))'],
    ['small', null, 'repeat(auto-fill, minmax(170px, 1fr))'],
  ] as const)('size %s and count %s give %s', (size, count, template) => {
    expect(gridTemplate(size, count)).toBe(template);
  });
});

describe('row drop zones', () => {
  it.each([
    [true, 0.1, 'before'],
    [true, 0.25, 'inside'],
    [true, 0.6, 'inside'],
    [true, 0.75, 'after'],
    [false, 0.3, 'before'],
    [false, 0.5, 'after'],
  ])('container %s at %d is %s', (container, fraction, zone) => {
    expect(rowZone(container, fraction)).toBe(zone);
  });
});
