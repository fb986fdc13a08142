// The binder's tree logic on a small book: drop targets and places, the in-memory move, keyboard
// moves, selection ranges and where the add menu puts a new node.
import { describe, expect, it } from 'vitest';
import { testDoc as d, testRoots as roots } from '../testing/binderDocs';
import {
  addPlacement,
  convertMessage,
  convertPlan,
  excludedFrom,
  hasBodyText,
  applyMove,
  childrenOf,
  continuousClick,
  draftOrder,
  dropPlace,
  dropTarget,
  keyMove,
  matterPlacement,
  movableSelection,
  offeredBackMatter,
  moveRefused,
  selectionClick,
  visibleRows,
  type Doc,
} from './tree';

// D: P(part)[ C1[S1, S2], C2[S3] ], C3, F(folder)[ F2(folder) ]; R: I(imported); T empty.
function book(): Doc[] {
  return [
    d('D', null, 0, 'system_folder'),
    d('N', null, 1, 'system_folder'),
    d('R', null, 2, 'system_folder'),
    d('T', null, 3, 'system_folder'),
    d('P', 'D', 0, 'part'),
    d('C1', 'P', 0, 'chapter'),
    d('S1', 'C1', 0, 'scene'),
    d('S2', 'C1', 1, 'scene'),
    d('C2', 'P', 1, 'chapter'),
    d('S3', 'C2', 0, 'scene'),
    d('C3', 'D', 1, 'chapter'),
    d('F', 'D', 2, 'folder'),
    d('F2', 'F', 0, 'folder'),
    d('I', 'R', 0, 'imported'),
  ];
}

const depthOf: Record<string, number> = { P: 1, C1: 2, S1: 3, S2: 3, C2: 2, S3: 3, C3: 1, F: 1, F2: 2, D: 0, T: 0 };
const on = (id: string, fraction: number, x = 200, expanded = false) => ({ id, fraction, x, depth: depthOf[id], expanded });

describe('drop target under the pointer', () => {
  it.each([
    ['bottom quarter of an expanded chapter: before its first child', 'S3', on('C1', 0.9, 200, true), { id: 'S1', indicator: 'before' }],
    ['bottom quarter of an expanded chapter whose first child is dragged: before the next one', 'S1', on('C1', 0.9, 200, true), { id: 'S2', indicator: 'before' }],
    ['bottom quarter of a collapsed chapter that is not last: after it', 'S3', on('C3', 0.9), { id: 'C3', indicator: 'after' }],
    ['middle of a container: inside', 'S3', on('C3', 0.5), { id: 'C3', indicator: 'inside' }],
    ['top quarter of a container: before', 'S3', on('C3', 0.1), { id: 'C3', indicator: 'before' }],
    ['upper half of a scene: before', 'C3', on('S2', 0.4), { id: 'S2', indicator: 'before' }],
    ['after the last scene, pointer left of its indent: after the chapter', 'C3', on('S2', 0.8, 20), { id: 'C1', indicator: 'after' }],
    ['after the last scene of the last chapter of a part, far left: after the part', 'C3', on('S3', 0.8, 5), { id: 'P', indicator: 'after' }],
    ['after the last scene, pointer right of its indent: stays', 'C3', on('S2', 0.8, 60), { id: 'S2', indicator: 'after' }],
    ['a root row: inside', 'S1', on('T', 0.1), { id: 'T', indicator: 'inside' }],
    ['the dragged row itself: none', 'S1', on('S1', 0.1), null],
    ['an unknown row: none', 'S1', { ...on('S1', 0.1), id: 'X' }, null],
  ])('%s', (_what, dragged, pointer, expected) => {
    expect(dropTarget(book(), roots, dragged, pointer)).toEqual(expected);
  });

  it('counts the last child without the dragged node when climbing', () => {
    // S2 is dragged, so S1 is the last child of C1 that counts.
    expect(dropTarget(book(), roots, 'S2', on('S1', 0.8, 20))).toEqual({ id: 'C1', indicator: 'after' });
  });
});

describe('place of a drop', () => {
  it.each([
    ['inside appends after the children other than the dragged', 'S1', { id: 'C1', indicator: 'inside' as const }, { parentId: 'C1', index: 1 }],
    ['before the first sibling', 'S3', { id: 'S1', indicator: 'before' as const }, { parentId: 'C1', index: 0 }],
    ['after a sibling, the dragged one not counted', 'S1', { id: 'S2', indicator: 'after' as const }, { parentId: 'C1', index: 1 }],
    ['after a chapter at the top level', 'S1', { id: 'C3', indicator: 'after' as const }, { parentId: 'D', index: 2 }],
    ['before a root row has no parent: none', 'S1', { id: 'D', indicator: 'before' as const }, null],
  ])('%s', (_what, dragged, target, expected) => {
    expect(dropPlace(book(), target, dragged)).toEqual(expected);
  });
});

describe('in-memory move', () => {
  it.each([
    ['into itself', 'C1', 'C1', true],
    ['into its own descendant', 'P', 'C1', true],
    ['a part into a chapter', 'P', 'C3', true],
    ['a scene into another chapter', 'S1', 'C2', false],
    ['an unknown document', 'X', 'C2', true],
  ])('refuses or allows %s', (_what, id, parent, refused) => {
    expect(moveRefused(book(), id, parent)).toBe(refused);
  });

  const names = (docs: Doc[], parent: string) => childrenOf(docs, parent).map((d) => `${d.id}@${d.position}`).join(' ');

  it.each([
    ['to another parent renumbers both', 'S1', 'C2', 0, { C1: 'S2@0', C2: 'S1@0 S3@1' }],
    ['within one parent', 'S2', 'C1', 0, { C1: 'S2@0 S1@1' }],
    ['past the end appends', 'S1', 'C2', 9, { C1: 'S2@0', C2: 'S3@0 S1@1' }],
    ['a chapter out of a part to the top level', 'C2', 'D', 1, { P: 'C1@0', D: 'P@0 C2@1 C3@2 F@3' }],
  ])('moves %s', (_what, id, parent, index, expected) => {
    const moved = applyMove(book(), id, parent, index);
    for (const [p, text] of Object.entries(expected)) expect(names(moved, p)).toBe(text);
  });

  it('takes a selection in Draft order, leaving out the new parent and what contains it', () => {
    expect(draftOrder(book(), 'D')).toEqual(['P', 'C1', 'S1', 'S2', 'C2', 'S3', 'C3', 'F', 'F2']);
    expect(movableSelection(book(), ['F2', 'F', 'S1'], draftOrder(book(), 'D'), 'F')).toEqual(['S1', 'F2']);
    expect(movableSelection(book(), ['S3', 'P'], draftOrder(book(), 'D'), 'C1')).toEqual(['S3']);
  });
});

describe('research rows', () => {
  it('give a folder an expand arrow even while it is empty, and open it when asked', () => {
    const docs = [...book(), d('RF', 'R', 1, 'folder'), d('RE', 'R', 2, 'folder'), d('RI', 'RF', 0, 'imported')];
    const open = new Set(['D', 'R', 'RE']);
    const rows = visibleRows(docs, roots, (x) => open.has(x.id)).filter((r) => r.section === 'research');
    expect(rows.map((r) => `${r.id}:${r.expandable ? 'arrow' : '-'}:${r.expanded ? 'open' : 'shut'}`)).toEqual([
      'R:arrow:open',
      'RF:arrow:shut',
      'RE:arrow:open',
      'I:-:shut',
    ]);
  });
});

describe('keyboard on the tree', () => {
  // Draft open with its top level; P open; C1 closed.
  const open = new Set(['D', 'P']);
  const rows = visibleRows(book(), roots, (d) => open.has(d.id));

  it('lists the visible rows of the three sections in screen order', () => {
    expect(rows.map((r) => `${r.id}:${r.depth}`)).toEqual(['D:0', 'P:1', 'C1:2', 'C2:2', 'C3:1', 'F:1', 'R:0', 'T:0']);
  });

  it.each([
    ['ArrowDown', 'P', { kind: 'focus', id: 'C1' }],
    ['ArrowUp', 'P', { kind: 'focus', id: 'D' }],
    ['ArrowUp', 'D', { kind: 'none' }],
    ['ArrowRight', 'C1', { kind: 'expand', id: 'C1' }],
    ['ArrowRight', 'P', { kind: 'focus', id: 'C1' }],
    ['ArrowRight', 'C3', { kind: 'none' }],
    ['ArrowLeft', 'P', { kind: 'collapse', id: 'P' }],
    ['ArrowLeft', 'C2', { kind: 'focus', id: 'P' }],
    ['Home', 'C2', { kind: 'focus', id: 'D' }],
    ['End', 'C2', { kind: 'focus', id: 'T' }],
    ['Enter', 'C2', { kind: 'click', id: 'C2' }],
  ])('%s on %s', (key, focused, expected) => {
    expect(keyMove(rows, focused, key)).toEqual(expected);
  });
});

describe('selection clicks', () => {
  const order = ['a', 'b', 'c', 'd', 'e', 'f'];
  const none = { toggle: false, range: false };
  it.each([
    ['shift after a click takes the range', { ids: ['c'], lastClicked: 'c' }, 'f', { toggle: false, range: true }, { ids: ['c', 'd', 'e', 'f'], lastClicked: 'c' }],
    ['shift upwards takes the range', { ids: ['e'], lastClicked: 'e' }, 'b', { toggle: false, range: true }, { ids: ['b', 'c', 'd', 'e'], lastClicked: 'e' }],
    ['shift with nothing clicked before selects the row', { ids: [], lastClicked: null }, 'd', { toggle: false, range: true }, { ids: ['d'], lastClicked: 'd' }],
    ['ctrl adds', { ids: ['a'], lastClicked: 'a' }, 'c', { toggle: true, range: false }, { ids: ['a', 'c'], lastClicked: 'c' }],
    ['ctrl removes', { ids: ['a', 'c'], lastClicked: 'a' }, 'c', { toggle: true, range: false }, { ids: ['a'], lastClicked: 'c' }],
    ['plain click selects only the row', { ids: ['a', 'c'], lastClicked: 'a' }, 'e', none, { ids: ['e'], lastClicked: 'e' }],
    ['shift to a row outside the order keeps the selection', { ids: ['a'], lastClicked: 'a' }, 'z', { toggle: false, range: true }, { ids: ['a'], lastClicked: 'a' }],
  ])('%s', (_what, before, id, mods, expected) => {
    expect(selectionClick(before, id, mods, order)).toEqual(expected);
  });
});

describe('continuous selection clicks', () => {
  // The small book with a note under C3.
  const docs: Doc[] = [...book(), { id: 'Nt', name: 'Nt', parent_id: 'C3', position: 0, doc_type: 'note' }];
  const none = { toggle: false, range: false };
  const ctrl = { toggle: true, range: false };
  const shift = { toggle: false, range: true };
  const sel = (ids: string[], lastClicked: string | null) => ({ ids, lastClicked });
  it.each([
    ['a chapter selects itself and its scenes', sel(['S3'], 'S3'), 'C1', none, sel(['C1', 'S1', 'S2'], 'S2')],
    ['a part selects itself first, then its chapters and scenes', sel([], null), 'P', none, sel(['P', 'C1', 'S1', 'S2', 'C2', 'S3'], 'S3')],
    ['an empty folder selects nothing', sel(['S1'], 'S1'), 'F', none, sel([], null)],
    ['ctrl on a container adds what is under it', sel(['S3'], 'S3'), 'C1', ctrl, sel(['S3', 'C1', 'S1', 'S2'], 'S2')],
    ['ctrl on a container already selected keeps one of each', sel(['S1'], 'S1'), 'C1', ctrl, sel(['S1', 'C1', 'S2'], 'S2')],
    ['the Draft root selects everything under the Draft', sel(['S1'], 'S1'), 'D', none, sel(['C1', 'S1', 'S2', 'C2', 'S3', 'C3', 'Nt'], 'Nt')],
    ['shift takes the Draft-order range, containers included', sel(['S2'], 'S2'), 'C3', shift, sel(['S2', 'C2', 'S3', 'C3'], 'S2')],
    ['shift to a row outside the Draft selects the row alone', sel(['S2'], 'S2'), 'I', shift, sel(['I'], 'I')],
    ['shift with ctrl on a container adds what is under it', sel(['S3'], 'S3'), 'C1', { toggle: true, range: true }, sel(['S3', 'C1', 'S1', 'S2'], 'S2')],
    ['a note changes nothing', sel(['S1'], 'S1'), 'Nt', none, sel(['S1'], 'S1')],
    ['a scene alone', sel(['S1', 'S2'], 'S1'), 'S3', none, sel(['S3'], 'S3')],
    ['ctrl on a selected scene removes it', sel(['S1', 'S2'], 'S1'), 'S2', ctrl, sel(['S1'], 'S2')],
    ['an unknown row changes nothing', sel(['S1'], 'S1'), 'zz', none, sel(['S1'], 'S1')],
  ])('%s', (_what, before, id, mods, expected) => {
    expect(continuousClick(before, docs, 'D', id, mods)).toEqual(expected);
  });
});

describe('where the add menu puts a new node', () => {
  it.each([
    ['nothing chosen: the end of the Draft', null, 'chapter', { parentId: 'D', index: 3 }],
    ['a scene after the selected scene', 'S1', 'scene', { parentId: 'C1', index: 1 }],
    ['a chapter after a scene, inside the same chapter', 'S1', 'chapter', { parentId: 'C1', index: 1 }],
    ['a part after the chapter holding the scene', 'S1', 'part', { parentId: 'P', index: 1 }],
    ['a scene appended inside a chapter', 'C1', 'scene', { parentId: 'C1', index: 2 }],
    ['anything appended inside a folder', 'F', 'part', { parentId: 'F', index: 1 }],
    ['a chapter appended inside a part', 'P', 'chapter', { parentId: 'P', index: 2 }],
    ['a part after a part', 'P', 'part', { parentId: 'D', index: 1 }],
  ])('%s', (_what, context, kind, expected) => {
    expect(addPlacement(book(), 'D', context, kind)).toEqual(expected);
  });
});

describe('where front and back matter go', () => {
  it.each([
    ['no anchor: the end of the Draft', null, 3],
    ['after the top-level part holding a scene', 'S3', 1],
    ['after a top-level chapter itself', 'C3', 2],
    ['after the folder holding a nested folder', 'F2', 3],
    ['an anchor outside the Draft counts as none', 'I', 3],
    ['the Draft itself counts as none', 'D', 3],
  ])('%s', (_what, anchor, index) => {
    expect(matterPlacement(book(), 'D', anchor)).toEqual({ parentId: 'D', index });
  });
});

describe('back matter on offer', () => {
  const types = ['about_author', 'references', 'index'];
  it.each([
    ['citations off: no references', [], false, ['about_author', 'index']],
    ['citations on: references too', [], true, ['about_author', 'references', 'index']],
    ['an index page outside the Trash hides Index', [d('X', 'C3', 0, 'index')], true, ['about_author', 'references']],
    ['a trashed index page does not', [d('X', 'T', 0, 'index')], true, ['about_author', 'references', 'index']],
    ['a references page hides References', [d('Y', 'D', 5, 'references')], true, ['about_author', 'index']],
  ])('%s', (_what, extra, citations, expected) => {
    expect(offeredBackMatter([...book(), ...extra], 'T', citations, types)).toEqual(expected);
  });
});

describe('convert to', () => {
  const text = (t: string) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: t }] }] });
  const withText = () => book().map((d) => (d.id === 'C3' ? { ...d, content: text('Once') } : d.id === 'C2' ? { ...d, content: text('   ') } : d));

  it.each([
    ['a chapter with scenes to a scene: nested items', ['C1'], 'scene', [], ['nested']],
    ['a chapter with text to a part', ['C3'], 'part', [], ['text']],
    ['a chapter with blank text inside a part to a part', ['C2'], 'part', ['C2'], []],
    ['a scene whose parent is a chapter to a part', ['S1'], 'part', [], ['inChapter']],
    ['a folder to a scene is not convertible', ['F'], 'scene', [], ['notConvertible']],
    ['a row of the same kind', ['S1'], 'scene', [], ['notConvertible']],
    ['a root folder', ['D'], 'chapter', [], ['notConvertible']],
    ['several rows', ['S1', 'C3', 'F2'], 'chapter', ['S1', 'C3', 'F2'].filter((x) => x !== 'C3'), ['notConvertible']],
  ] as const)('%s', (_what, ids, kind, convert, skipped) => {
    expect(convertPlan(withText(), [...ids], kind, roots)).toEqual({ convert, skipped });
  });

  it.each([
    [1, 0, ['nested'], "This can't be converted to a Scene because it has nested items."],
    [1, 0, ['failed'], 'Conversion failed. Nothing was saved.'],
    [1, 1, [], null],
    [3, 1, ['text', 'notConvertible'], 'Converted 1. Skipped 2: 1 have text that would be lost; 1 were already that type or not convertible.'],
    [2, 0, ['inChapter', 'inChapter'], 'Nothing converted: 2 are nested directly inside a Chapter.'],
  ] as const)('message for %i rows, %i converted', (rows, converted, skipped, message) => {
    expect(convertMessage(rows, converted, [...skipped])).toBe(message);
  });

  it.each([
    ['', false],
    ['not json but words', true],
    [text(' \n '), false],
    [text('x'), true],
  ])('body text in %j: %s', (content, expected) => {
    expect(hasBodyText(content)).toBe(expected);
  });

  it('finds the nearest excluded ancestor', () => {
    const docs = book().map((d) => (d.id === 'P' ? { ...d, excluded_from_compile: true } : d));
    expect(excludedFrom(docs, 'S1')?.id).toBe('P');
    expect(excludedFrom(docs, 'P')?.id).toBe('P');
    expect(excludedFrom(docs, 'C3')).toBeNull();
  });
});
