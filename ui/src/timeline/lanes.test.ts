// @vitest-environment happy-dom
// The timeline's shared rules: lanes by plotline and by codex section, visibility under the Trash,
// the grouping choices, the event search, the stored view settings, and the undo list with the
// commands each kind of reversal sends.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import type { CodexEntry, CodexSection } from '../codex/records';
import { readViewObject } from './commands';
import {
  completeCalendar,
  effectiveGrouping,
  formLanes,
  groupingChoices,
  manuscriptList,
  periodDateText,
  periodRange,
  readViewSettings,
  searchEvents,
  toRange,
  uncoveredNotice,
  visibleEvents,
} from './lanes';
import type { TimelinePlotline } from './records';
import { CALENDAR_OFF } from './storyCalendar';
import { pushUndo, reverse, shiftFrom, UNDO_LIMIT, type UndoContext, type UndoEntry } from './undoList';
import { testEvent } from './testRecords';

const ev = testEvent;
const pl = (id: string, position: number, name = id): TimelinePlotline => ({ id, name, color: '#000', position, codex_entry_id: null, created_at: '' });
const entry = (id: string, section: string, position: number, name = id) => ({ id, entry_type: section, name, position }) as CodexEntry;

describe('lanes', () => {
  it('forms plotline lanes by position, with "No plotline" only when it holds events', () => {
    const plotlines = [pl('b', 1), pl('a', 0)];
    const events = [ev('e2', 5, { plotline_id: 'a' }), ev('e1', 1, { plotline_id: 'a' }), ev('e3', 2, { plotline_id: 'gone' })];
    const lanes = formLanes('plotline', events, plotlines, []);
    expect(lanes.map((l) => [l.id, l.name, l.events.map((e) => e.id)])).toEqual([
      ['a', 'a', ['e1', 'e2']],
      ['b', 'b', []],
      ['__none__', 'No plotline', ['e3']],
    ]);
    expect(formLanes('plotline', events.slice(0, 2), plotlines, []).map((l) => l.id)).toEqual(['a', 'b']);
  });

  it('forms one lane per tagged entry of a section plus "Not tagged"', () => {
    const entries = [entry('z', 'people', 1, 'Zed'), entry('y', 'people', 0, 'Yan'), entry('x', 'people', 0, 'Abe'), entry('p', 'places', 0)];
    const events = [
      ev('e1', 2, { linked_entry_ids: '["z","y","z"]' }),
      ev('e2', 1, { linked_entry_ids: '["p"]' }),
      ev('e3', 3, { linked_entry_ids: 'not json' }),
    ];
    const lanes = formLanes('people', events, [], entries);
    expect(lanes.map((l) => [l.name, l.kind, l.events.map((e) => e.id)])).toEqual([
      ['Yan', 'entry', ['e1']],
      ['Zed', 'entry', ['e1']],
      ['Not tagged', 'none', ['e2', 'e3']],
    ]);
    expect(lanes[0].color).toBe('#8a7a63');
  });

  it('offers the sections with linked events, and falls back to "Plotlines" when the last one goes', () => {
    const sections = [{ id: 'people', name: 'Characters', position: 0 }] as CodexSection[];
    const entries = [entry('y', 'people', 0)];
    const tagged = [ev('e1', 1, { linked_entry_ids: '["y"]' })];
    expect(groupingChoices(tagged, sections, entries)).toEqual([
      { id: 'plotline', label: 'Plotlines' },
      { id: 'people', label: 'Characters' },
    ]);
    const untagged = groupingChoices([ev('e1', 1)], sections, entries);
    expect(effectiveGrouping('people', untagged)).toBe('plotline');
  });

  it('leaves out events inside the Trash, however deep', () => {
    const docs = [
      { id: 'trash', name: 'Trash', parent_id: null },
      { id: 'ch', name: 'Chapter', parent_id: 'trash' },
      { id: 'sc', name: 'Scene', parent_id: 'ch' },
      { id: 'kept', name: 'Kept', parent_id: 'draft' },
    ];
    const events = [ev('a', 1, { document_id: 'sc' }), ev('b', 2, { document_id: 'kept' }), ev('c', 3)];
    expect(visibleEvents(events, docs, 'trash').map((e) => e.id)).toEqual(['b', 'c']);
  });

  it.each([
    [3, null, { start: 3, end: null }],
    [3, 3, { start: 3, end: null }],
    [3, Number.NaN, { start: 3, end: null }],
    [5, 2, { start: 2, end: 5 }],
    [2, 5, { start: 2, end: 5 }],
  ])('makes a range of %d and %s', (start, end, range) => {
    expect(toRange(start, end)).toEqual(range);
  });
});

describe('chapters and scenes not on the timeline', () => {
  const docs = [
    { id: 'draft', name: 'Draft', parent_id: null },
    { id: 'trash', name: 'Trash', parent_id: null },
    { id: 'c2', name: 'Two', parent_id: 'draft', position: 1, doc_type: 'chapter' },
    { id: 'c1', name: 'One', parent_id: 'draft', position: 0, doc_type: 'chapter' },
    { id: 's1', name: 'Dawn', parent_id: 'c1', position: 0, doc_type: 'scene' },
    { id: 's2', name: 'Dusk', parent_id: 'c1', position: 1, doc_type: 'scene' },
    { id: 'gone', name: 'Gone', parent_id: 'trash', position: 0, doc_type: 'chapter' },
  ];
  const items = manuscriptList(docs, 'draft', 'trash');

  it('walks the Draft depth first, each with its chapter', () => {
    expect(items.map((i) => [i.doc.id, i.chapterId])).toEqual([
      ['c1', 'c1'],
      ['s1', 'c1'],
      ['s2', 'c1'],
      ['c2', 'c2'],
    ]);
  });

  it.each([
    ['nothing named', [], '4 chapters and scenes aren’t on the timeline yet.'],
    ['a scene names its chapter too', [ev('e', 1, { document_id: 's1' })], '2 chapters and scenes aren’t on the timeline yet.'],
    ['one scene left', [ev('e', 1, { document_id: 's1' }), ev('f', 2, { document_id: 'c2' })], '1 scene isn’t on the timeline yet.'],
    ['all named', [ev('e', 1, { document_id: 's1' }), ev('f', 2, { document_id: 's2' }), ev('g', 3, { document_id: 'c2' })], null],
  ])('with %s', (_what, events, text) => {
    expect(uncoveredNotice(items, docs, events)?.text ?? null).toBe(text);
  });
});

describe('the event search', () => {
  const events = [
    ev('d', 1, { title: 'Quiet morning', description: 'the storm passes' }),
    ev('c', 2, { title: 'A long storming night' }),
    ev('b', 3, { title: 'Thunderstorm' }),
    ev('a', 9, { title: 'Storm at sea' }),
    ev('a0', 4, { title: 'Storm breaks' }),
    ev('x', 0, { title: 'Nothing here' }),
  ];

  it('ranks the title start, a word start, the title and the description, then story order', () => {
    expect(searchEvents(events, '  STORM ').map((e) => e.id)).toEqual(['a0', 'a', 'c', 'b', 'd']);
    expect(searchEvents(events, '   ')).toEqual([]);
  });

  it('lists at most eight', () => {
    const many = Array.from({ length: 12 }, (_, i) => ev(`e${i}`, i, { title: `Scene ${i}` }));
    expect(searchEvents(many, 'scene')).toHaveLength(8);
  });
});

describe('periods', () => {
  it.each([
    ['an end after the start', 3, 5, { start: 3, end: 5 }],
    ['an end equal to the start: a single moment', 3, 3, { start: 3, end: null }],
    ['an end before the start', 3, 1, { start: 3, end: null }],
    ['no end', 3, null, { start: 3, end: null }],
  ])('keeps %s', (_, start, end, range) => {
    expect(periodRange(start, end)).toEqual(range);
  });
  it('writes the dates through the calendar, or the plain keys', () => {
    const on = { ...CALENDAR_OFF, enabled: true, epoch_date: '1815-06-18', days_per_unit: 1 };
    expect(periodDateText({ start_key: 0, end_key: 2 }, on)).toBe('18 Jun 1815 – 20 Jun 1815');
    expect(periodDateText({ start_key: 2.5, end_key: null }, CALENDAR_OFF)).toBe('2.5');
  });
});

describe('switching real dates on', () => {
  const on = { ...CALENDAR_OFF, enabled: true };
  const dated = [ev('a', 1, { story_date_label: '1 March 1815' }), ev('b', 2, { story_date_label: '8 March 1815' })];
  it.each([
    ['guesses from the story dates', dated, { epoch_date: '1815-02-22', days_per_unit: 7 }],
    ['starts today at one day a step without them', [ev('a', 1, { story_date_label: 'spring' })], { epoch_date: '2026-12-17', days_per_unit: 1 }],
  ])('%s', (_, events, expected) => {
    expect(completeCalendar(CALENDAR_OFF, on, events, '2026-12-17')).toMatchObject({ enabled: true, ...expected });
  });
  it('leaves a calendar with a start date, or one already on, alone', () => {
    const started = { ...on, epoch_date: '1900-01-01' };
    expect(completeCalendar(CALENDAR_OFF, started, dated, '2026-12-17')).toBe(started);
    expect(completeCalendar(on, on, dated, '2026-12-17')).toBe(on);
  });
});

describe('the view settings', () => {
  it.each([
    ['the defaults', {}, { density: 'comfortable', groupBy: 'plotline', viewMode: 'time', background: null }],
    [
      'clamped values and unknown names',
      { density: 'huge', groupBy: '', viewMode: 'grid', background: { file: 'p.png', dim: 120, blur: -3 } },
      { density: 'comfortable', groupBy: 'plotline', viewMode: 'time', background: { file: 'p.png', dim: 90, blur: 0 } },
    ],
    [
      'good values',
      { density: 'compact', groupBy: 's1', viewMode: 'story', background: { file: 'p.png' } },
      { density: 'compact', groupBy: 's1', viewMode: 'story', background: { file: 'p.png', dim: 55, blur: 0 } },
    ],
    ['a background without a file', { background: { file: '', dim: 10 } }, { density: 'comfortable', groupBy: 'plotline', viewMode: 'time', background: null }],
  ])('reads %s', (_what, stored, settings) => {
    expect(readViewSettings(stored)).toEqual(settings);
  });

  it.each([['', {}], ['[1]', {}], ['nonsense', {}], ['"text"', {}], ['{"density":"compact"}', { density: 'compact' }]])(
    'reads the stored text %j as an object',
    (text, object) => {
      expect(readViewObject(text)).toEqual(object);
    },
  );
});

describe('the undo list', () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installFakeShell(() => null);
  });
  afterEach(() => shell.remove());

  it('keeps the last fifty', () => {
    let list: UndoEntry[] = [];
    for (let i = 0; i <= UNDO_LIMIT; i++) list = pushUndo(list, { kind: 'entryOrder', label: `Move ${i}`, entryId: 'e', entryType: 's', index: i });
    expect(list).toHaveLength(50);
    expect(list[0].label).toBe('Move 1');
    expect(list[49].label).toBe('Move 50');
  });

  const context = (plotlines: TimelinePlotline[]) => {
    const done: string[] = [];
    let current = plotlines;
    const ctx: UndoContext = {
      plotlines: () => current,
      setPlotlines: (next) => {
        current = next;
      },
      putEvent: (e) => done.push(`put ${e.id}`),
      fetchEvents: async () => void done.push('events'),
      fetchMarkers: async () => void done.push('markers'),
      fetchPlotlines: async () => void done.push('plotlines'),
      moveEntry: async (id, type, index) => void done.push(`move ${id} ${type} ${index}`),
    };
    return { ctx, done };
  };

  it.each([
    [
      'restore',
      { kind: 'restore', label: 'Move e1', event: ev('e1', 4, { end_sort_key: 6, plotline_id: 'p' }) },
      [{ cmd: 'update_timeline_event', args: expect.objectContaining({ id: 'e1', storySortKey: 4, endSortKey: 6, plotlineId: 'p' }) }],
      ['put e1', 'events'],
    ],
    [
      'plotlineOrder',
      { kind: 'plotlineOrder', label: 'Move a', positions: [{ id: 'a', position: 0 }, { id: 'b', position: 1 }] },
      [{ cmd: 'update_timeline_plotline', args: expect.objectContaining({ id: 'a', position: 0 }) }],
      [],
    ],
    ['entryOrder', { kind: 'entryOrder', label: 'Move Yan', entryId: 'y', entryType: 'people', index: 2 }, [], ['move y people 2']],
    [
      'shift',
      { kind: 'shift', label: 'Shift from 3', delta: 5, ids: ['e1'], markerIds: ['m1'] },
      [{ cmd: 'shift_timeline_events', args: { delta: -5, fromKey: null, ids: ['e1'], markerIds: ['m1'] } }],
      ['events', 'markers'],
    ],
  ] as [string, UndoEntry, unknown[], string[]][])('reverses %s', async (_kind, entry, calls, done) => {
    const run = context([pl('a', 1), pl('b', 1)]);
    await reverse(entry, run.ctx);
    expect(shell.calls).toEqual(calls);
    expect(run.done).toEqual(done);
  });

  it('adds an undo entry for a shift that moved only periods', async () => {
    shell.answer = () => 0;
    const added: UndoEntry[] = [];
    const fetched: string[] = [];
    const done = {
      addUndo: (e: UndoEntry) => void added.push(e),
      fetchEvents: async () => void fetched.push('events'),
      fetchMarkers: async () => void fetched.push('markers'),
    };
    await shiftFrom(5, 2, [ev('early', 1)], [{ id: 'm1', start_key: 6 }], done);
    expect(shell.calls).toEqual([{ cmd: 'shift_timeline_events', args: { delta: 2, fromKey: 5, ids: null, markerIds: null } }]);
    expect(added).toEqual([{ kind: 'shift', label: 'Shift from 5', delta: 2, ids: [], markerIds: ['m1'] }]);
    expect(fetched).toEqual(['events', 'markers']);

    await shiftFrom(50, 2, [ev('early', 1)], [{ id: 'm1', start_key: 6 }], done);
    expect(added).toHaveLength(1);
  });
});
