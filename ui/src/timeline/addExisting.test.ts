// Adding existing chapters and scenes: placement between anchors and by date, the spacing rule,
// the rows shown under the filters, and the selection with Shift ranges and "Select all".
import { describe, expect, it } from 'vitest';
import type { Doc } from '../app/documents';
import {
  clickRow,
  documentStanding,
  draftDocuments,
  placeDocuments,
  selectAll,
  shownRows,
  spacingOf,
  spanPreview,
  type ManuscriptRow,
} from './addExisting';
import type { TimelineEvent, TimelinePlotline } from './records';

const chapters = ['c1', 'c2', 'c3', 'c4', 'c5'];
const place = (anchors: [string, number][], toPlace: string[], dates: Record<string, number> = {}, spacing = 1) =>
  Object.fromEntries(placeDocuments(chapters, new Map(anchors), new Set(toPlace), (id) => dates[id] ?? null, spacing));

describe('placing', () => {
  const cases: [string, [string, number][], string[], Record<string, number>, Record<string, number>][] = [
    ['around an anchor at 10', [['c3', 10]], ['c1', 'c2', 'c4', 'c5'], {}, { c1: 0, c2: 1, c4: 11, c5: 12 }],
    ['evenly between anchors at 0 and 9', [['c1', 0], ['c4', 9]], ['c2', 'c3'], {}, { c2: 3, c3: 6 }],
    ['by date, the rest at the spacing', [], ['c1', 'c2', 'c3', 'c4'], { c2: 100 }, { c1: 0, c2: 100, c3: 101, c4: 102 }],
  ];
  it.each(cases)('%s', (_, anchors, toPlace, dates, keys) => {
    expect(place(anchors, toPlace, dates)).toEqual(keys);
  });
  it('takes an emptied or zero spacing as 10, for the preview and the add alike', () => {
    expect([spacingOf(''), spacingOf('0'), spacingOf('x'), spacingOf('2.5')]).toEqual([10, 10, 10, 2.5]);
    const keys = placeDocuments(chapters, new Map(), new Set(['c1', 'c2', 'c3']), () => null, spacingOf(''));
    expect(spanPreview(keys, 0)).toBe('Spans 20 in total');
    expect(spanPreview(new Map([['c1', 0], ['c2', 1.234]]), 1)).toBe('1 dated, rest evenly spaced · spans 1.23');
  });
});

const ev = (id: string, doc: string | null, plotline: string | null, key = 0) =>
  ({ id, title: id, description: '', story_date_label: '', story_sort_key: key, plotline_id: plotline, document_id: doc, end_sort_key: null, linked_entry_ids: '[]' }) as TimelineEvent;
const pl = (id: string, name: string) => ({ id, name }) as TimelinePlotline;

describe('what the events say of each document', () => {
  it('sorts documents into anchored, elsewhere and unplaced', () => {
    const standing = documentStanding(
      [ev('a', 'd1', 'here', 4), ev('b', 'd2', 'there'), ev('c', 'd1', 'there'), ev('d', 'd3', null), ev('e', 'd3', null), ev('f', 'd4', 'gone')],
      [pl('here', 'Main'), pl('there', 'Subplot')],
      'here',
    );
    expect([...standing.anchors]).toEqual([['d1', 4]]);
    expect([...standing.elsewhere]).toEqual([['d2', 'Subplot']]);
    expect([...standing.unplaced.entries()].map(([doc, e]) => `${doc}:${e.id}`)).toEqual(['d3:d', 'd4:f']);
  });
});

describe('the rows and the selection', () => {
  const doc = (id: string, parent: string, position: number, doc_type: string, more: Partial<Doc> = {}) =>
    ({ id, name: id, parent_id: parent, position, doc_type, ...more }) as Doc;
  const docs = [
    { id: 'draft', name: 'Draft', system_role: 'draft' } as Doc,
    doc('ch1', 'draft', 0, 'chapter', { synopsis: 'The storm arrives' }),
    doc('s1', 'ch1', 0, 'scene'),
    doc('ch2', 'draft', 1, 'chapter'),
    doc('ch3', 'draft', 2, 'chapter'),
  ];
  const rows = draftDocuments(docs)!;
  const all = { chapters: true, scenes: true, search: '', entryIds: [], entriesOf: () => [] };
  const ids = (list: ManuscriptRow[]) => list.map((r) => `${r.doc.id}@${r.depth}`).join(' ');

  it('walks the Draft depth first and filters by kind, text and codex entry', () => {
    expect(draftDocuments([])).toBeNull();
    expect(ids(rows)).toBe('ch1@0 s1@1 ch2@0 ch3@0');
    expect(ids(shownRows(rows, { ...all, scenes: false }))).toBe('ch1@0 ch2@0 ch3@0');
    expect(ids(shownRows(rows, { ...all, search: ' STORM ' }))).toBe('ch1@0');
    expect(ids(shownRows(rows, { ...all, entryIds: ['ann'], entriesOf: (id) => (id === 'ch2' ? ['ann'] : []) }))).toBe('ch2@0');
  });

  const standing = { anchors: new Map([['ch2', 5]]), elsewhere: new Map([['ch3', 'Subplot']]), unplaced: new Map() };
  it('ticks a Shift range of unlocked rows, and leaves a locked row alone', () => {
    let selection = clickRow(new Set(['ch2']), rows, 0, null, false, standing.anchors);
    selection = clickRow(selection, rows, 3, 0, true, standing.anchors);
    expect([...selection].sort()).toEqual(['ch1', 'ch2', 'ch3', 's1']);
    expect([...clickRow(selection, rows, 2, null, false, standing.anchors)].sort()).toEqual(['ch1', 'ch2', 'ch3', 's1']);
  });
  it('selects all new rows, keeping anchored and chosen elsewhere, dropping what the filters hide', () => {
    const chaptersOnly = shownRows(rows, { ...all, scenes: false });
    const picked = new Set(['ch2', 'ch3', 's1']);
    expect([...selectAll(picked, chaptersOnly, standing, true)].sort()).toEqual(['ch1', 'ch2', 'ch3']);
    expect([...selectAll(picked, chaptersOnly, standing, false)].sort()).toEqual(['ch2', 'ch3']);
  });
});
