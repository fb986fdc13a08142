// The story-order grid: its columns, the column of an event, cells, the start of an added event
// and what a drop changes.
import { describe, expect, it } from 'vitest';
import { formLanes, manuscriptList } from './lanes';
import type { TimelinePlotline } from './records';
import { addedKey, cellKey, dropAllowed, gridCells, gridColumns, IN_NOTES, IN_RESEARCH, movedEvent, NOT_IN_BOOK, type GridColumn } from './storyGrid';
import { testDoc, testEvent } from './testRecords';

const ev = testEvent;
const doc = testDoc;

const docs = [
  doc('draft', null, 'folder', 0),
  doc('research', null, 'folder', 1),
  doc('notes', null, 'folder', 2),
  doc('trash', null, 'folder', 3),
  doc('prologue', 'draft', 'scene', 0, 'Prologue'),
  doc('c1', 'draft', 'chapter', 1, 'Arrival'),
  doc('c1s1', 'c1', 'scene', 0, 'Dock'),
  doc('part', 'draft', 'folder', 2, 'Part two'),
  doc('interlude', 'part', 'scene', 0, 'Interlude'),
  doc('interlude-bit', 'interlude', 'scene', 0, 'Bit'),
  doc('c2', 'part', 'chapter', 1, 'Storm'),
  doc('c3', 'part', 'chapter', 2, 'Wreck'),
  doc('c3s1', 'c3', 'scene', 0, 'Hold'),
  doc('c3s1a', 'c3s1', 'scene', 0, 'Deeper'),
  doc('loosefolder', 'draft', 'folder', 3, 'Loose'),
  doc('r1', 'research', 'chapter', 0, 'Old chapter'),
  doc('n1', 'notes', 'scene', 0, 'Idea'),
];
const folders = { researchId: 'research', notesId: 'notes' };
const manuscript = manuscriptList(docs, 'draft', 'trash');

describe('columns', () => {
  it('numbers the chapters and puts loose scenes between them, in reading order', () => {
    const { columns } = gridColumns(manuscript, docs, [], folders);
    expect(columns.map((c) => [c.number ?? (c.scene ? '≡' : '-'), c.name])).toEqual([
      ['≡', 'Prologue'],
      [1, 'Arrival'],
      ['≡', 'Interlude'],
      ['≡', 'Bit'],
      [2, 'Storm'],
      [3, 'Wreck'],
    ]);
  });

  it.each([
    ['a scene inside chapter 3', 'c3s1a', 'c3'],
    ['the chapter itself', 'c2', 'c2'],
    ['a scene below a loose scene, in the highest one’s column', 'interlude-bit', 'interlude'],
    ['a chapter in Research', 'r1', IN_RESEARCH],
    ['a note', 'n1', IN_NOTES],
    ['a folder of the Draft outside every column', 'loosefolder', NOT_IN_BOOK],
    ['a document that is gone', 'nobody', NOT_IN_BOOK],
    ['no document', null, NOT_IN_BOOK],
  ])('%s', (_name, documentId, column) => {
    const { columnOf } = gridColumns(manuscript, docs, [], folders);
    expect(columnOf({ document_id: documentId })).toBe(column);
  });

  it('adds Research, Notes and "Not in a chapter" only when an event stands there', () => {
    const events = [ev('a', 1, { document_id: 'n1' }), ev('b', 2)];
    const { columns } = gridColumns(manuscript, docs, events, folders);
    expect(columns.slice(-2).map((c) => [c.id, c.name, c.linked])).toEqual([
      [IN_NOTES, 'In Notes', true],
      [NOT_IN_BOOK, 'Not in a chapter', false],
    ]);
  });
});

describe('cells and new events', () => {
  const plotlines: TimelinePlotline[] = [{ id: 'p', name: 'Main', color: '#000', position: 0, codex_entry_id: null, created_at: '' }];
  const events = [
    ev('late', 9, { plotline_id: 'p', document_id: 'c1s1' }),
    ev('early', 2, { plotline_id: 'p', document_id: 'c1', end_sort_key: 12.5 }),
    ev('loose', 4, { document_id: 'c2' }),
  ];
  const { columnOf } = gridColumns(manuscript, docs, events, folders);

  it('holds each lane’s events of a column in story order', () => {
    const cells = gridCells(formLanes('plotline', events, plotlines, []), columnOf);
    expect(cells.get(cellKey('p', 'c1'))?.map((e) => e.id)).toEqual(['early', 'late']);
    expect(cells.get(cellKey('__none__', 'c2'))?.map((e) => e.id)).toEqual(['loose']);
  });

  it.each([
    ['after the latest end of the column', 'c1', 13.5],
    ['after a start without an end', 'c2', 5],
    ['after the data maximum in an empty column', 'c3', 13],
  ])('starts a new event %s', (_name, column, key) => {
    expect(addedKey(column, events, columnOf, 12.4)).toBe(key);
  });
});

describe('dropping a card', () => {
  const column = (id: string, more: Partial<GridColumn> = {}): GridColumn => ({ id, number: 1, name: id, scene: false, docId: id, linked: false, ...more });
  const names = [
    { id: 'c1', name: 'Arrival' },
    { id: 'c5', name: 'Fifth' },
    { id: 'n1', name: 'Idea' },
  ];
  const plot = { id: 'p', kind: 'plotline' as const };
  const card = ev('e', 1, { title: 'Arrival', plotline_id: 'p', document_id: 'c1' });

  it.each([
    ['renames a card that followed its chapter', card, plot, column('c5'), 'c1', { document_id: 'c5', title: 'Fifth' }],
    ['keeps a title of its own', { ...card, title: 'Landing' }, plot, column('c5'), 'c1', { document_id: 'c5', title: 'Landing' }],
    ['removes the document in "Not in a chapter"', card, plot, column(NOT_IN_BOOK, { docId: null }), 'c1', { document_id: null, title: 'Arrival' }],
    ['changes only the lane in its own linked column', { ...card, document_id: 'n1' }, { id: 'q', kind: 'plotline' as const }, column(IN_NOTES, { linked: true, docId: null }), IN_NOTES, { document_id: 'n1', plotline_id: 'q' }],
    ['takes the catch-all lane as no plotline', card, { id: '__none__', kind: 'none' as const }, column('c1'), 'c1', { plotline_id: null, document_id: 'c1' }],
  ])('%s', (_name, event, lane, target, own, expected) => {
    expect(movedEvent(event, { lane, column: target }, own, true, names)).toMatchObject(expected);
  });

  it.each([
    ['a drop into another linked column', 'q', column(IN_NOTES, { linked: true, docId: null }), 'c1', true],
    ['a drop where it stands', 'p', column('c1'), 'c1', true],
    ['a lane change while lanes are characters', 'q', column('c1'), 'c1', false],
  ])('does nothing for %s', (_name, laneId, target, own, byPlotline) => {
    expect(movedEvent(card, { lane: { id: laneId, kind: byPlotline ? 'plotline' : 'entry' }, column: target }, own, byPlotline, names)).toBeNull();
  });

  it('lets a card change its lane only while lanes are plotlines, and enter a linked column only from within', () => {
    expect(dropAllowed({ laneId: 'a', columnId: 'c1' }, { laneId: 'b', columnId: IN_NOTES, linked: true }, false)).toEqual({ lane: false, column: false });
    expect(dropAllowed({ laneId: 'a', columnId: IN_NOTES }, { laneId: 'b', columnId: IN_NOTES, linked: true }, true)).toEqual({ lane: true, column: true });
  });
});
