// The event editor's rules: starting values, the link choices, the hints, the date fields, pulling
// characters and what a save sends.
import { describe, expect, it } from 'vitest';
import { buildNameMatcher } from '../codex/nameMatcher';
import type { CodexEntry } from '../codex/records';
import { documentEntries } from './documentEntries';
import {
  documentChoices,
  elapsedHint,
  followMove,
  formAges,
  formStart,
  isoFieldToKey,
  keyToIsoField,
  pullEntries,
  realDatesOn,
  saveArgs,
  savedCopy,
  titleHint,
  unsavedArgs,
  type EventForm,
} from './eventForm';
import { CALENDAR_OFF, type TimelineCalendar } from './storyCalendar';
import { testDoc, testEvent } from './testRecords';

const ev = testEvent;
const doc = testDoc;
const calendar = (epoch: string, perUnit: number): TimelineCalendar => ({ enabled: true, epoch_date: epoch, days_per_unit: perUnit, date_field_id: null });
const fresh = { newEventDefaultSortKey: 7, newEventLaneId: 'p1', newEventDocumentId: 'd1', newEventEntryIds: ['a'] };

describe('starting values', () => {
  it.each([
    ['a new event', 'new' as const, { title: '', description: '', storyDateLabel: '', start: 7, end: null, plotlineId: 'p1', documentId: 'd1', entries: ['a'] }],
    [
      'an existing event',
      ev('e', 3, { title: 'T', description: 'D', story_date_label: 'spring', end_sort_key: 5, plotline_id: 'p', document_id: 'd', linked_entry_ids: '["x","y"]' }),
      { title: 'T', description: 'D', storyDateLabel: 'spring', start: 3, end: 5, plotlineId: 'p', documentId: 'd', entries: ['x', 'y'] },
    ],
    ['entries that are no list', ev('e', 1, { linked_entry_ids: '{"a":1}' }), { start: 1, end: null, plotlineId: null, documentId: null, entries: [] }],
  ])('%s', (_name, selected, expected) => {
    expect(formStart(selected, fresh)).toMatchObject(expected);
  });

  it('copies the new entries, so the form never changes the store’s list', () => {
    const form = formStart('new', fresh);
    form.entries.push('b');
    expect(fresh.newEventEntryIds).toEqual(['a']);
  });
});

describe('link choices', () => {
  const docs = [
    doc('draft', null, 'folder', 0),
    doc('research', null, 'folder', 1),
    doc('notes', null, 'folder', 2),
    doc('trash', null, 'folder', 3),
    doc('c2', 'draft', 'chapter', 1, 'Two'),
    doc('c1', 'draft', 'chapter', 0, 'One'),
    doc('s1', 'c1', 'scene', 0, 'Dock'),
    doc('f', 'c1', 'folder', 1, 'Bits'),
    doc('s2', 'f', 'scene', 0, 'Deep'),
    doc('loose', 'draft', 'scene', 2, 'Loose'),
    doc('r1', 'research', 'chapter', 0, 'Old draft'),
    doc('n1', 'notes', 'scene', 0, 'Idea'),
    doc('t1', 'trash', 'chapter', 0, 'Gone'),
  ];
  it('walks the Draft, Research and Notes depth first, naming a scene’s chapter', () => {
    expect(documentChoices(docs, { draftId: 'draft', researchId: 'research', notesId: 'notes' }).map((c) => c.label)).toEqual([
      'One',
      'One › Dock',
      'One › Deep',
      'Two',
      'Loose',
      'Research › Old draft',
      'Notes › Idea',
    ]);
  });
});

describe('hints', () => {
  it.each([
    ['  Storm ', { name: 'Storm' }, { follows: true }],
    ['Gale', { name: 'Storm' }, { follows: false, name: 'Storm' }],
    ['Storm', undefined, null],
  ])('title %j beside %j', (title, linked, expected) => {
    expect(titleHint(title, linked)).toEqual(expected);
  });

  const events = [ev('storm', 9, { title: 'Storm', plotline_id: 'p' }), ev('arrival', 2, { title: 'Arrival', plotline_id: 'p' }), ev('other', 4, { plotline_id: 'q' })];
  it.each([
    ['days both ways', { id: null, plotlineId: 'p', start: 5 }, CALENDAR_OFF, 'Day', '3 days after "Arrival" · 4 days before "Storm"'],
    ['weeks with a calendar', { id: null, plotlineId: 'p', start: 5 }, calendar('1815-06-18', 7), 'Day', '3 weeks after "Arrival" · 4 weeks before "Storm"'],
    ['only before', { id: null, plotlineId: 'p', start: 1 }, CALENDAR_OFF, 'Chapter', '1 chapter before "Arrival"'],
    ['itself left out', { id: 'storm', plotlineId: 'p', start: 9.5 }, CALENDAR_OFF, 'Year', '7.5 years after "Arrival"'],
    ['no plotline', { id: null, plotlineId: null, start: 5 }, CALENDAR_OFF, 'Day', null],
    ['nothing around', { id: null, plotlineId: 'q', start: 4 }, CALENDAR_OFF, 'Day', null],
  ])('elapsed: %s', (_name, editing, cal, unit, expected) => {
    expect(elapsedHint(events, editing, cal, unit)).toBe(expected);
  });
});

describe('date fields', () => {
  const weekly = calendar('1815-06-18', 7);
  it('turns a chosen day into a key of 4 decimals and back', () => {
    const key = isoFieldToKey('1815-06-19', weekly);
    expect(key).toBe(0.1429);
    expect(keyToIsoField(key, weekly)).toBe('1815-06-19');
  });
  it.each([
    ['no start date', { ...CALENDAR_OFF, enabled: true }],
    ['an unreadable start date', calendar('someday', 1)],
    ['no days per step', calendar('1815-06-18', 0)],
  ])('gives nothing with %s', (_name, cal) => {
    expect(keyToIsoField(3, cal)).toBe('');
    expect(isoFieldToKey('1815-06-19', cal)).toBeNull();
  });
  it('shows real dates only with a start date', () => {
    expect([realDatesOn(weekly), realDatesOn({ ...weekly, epoch_date: '' }), realDatesOn({ ...weekly, enabled: false })]).toEqual([true, false, false]);
    expect(keyToIsoField(null, weekly)).toBe('');
    expect(isoFieldToKey('', weekly)).toBeNull();
  });
});

describe('pulling characters', () => {
  it.each([
    [['a'], ['b', 'a'], ['a', 'b'], 'Added 1.'],
    [['a', 'b'], ['a', 'b'], ['a', 'b'], 'Everyone in it is already linked.'],
    [['a'], [], ['a'], 'No Codex entries are named or tagged in that document.'],
  ])('%j pulling %j', (present, found, entries, note) => {
    expect(pullEntries(present, found)).toEqual({ entries, note });
  });

  it('finds the entries of a document and those below it, in the codex’s order', () => {
    const entry = (id: string, name: string) => ({ id, name, aliases: '[]', fields: '{}', entry_type: 'character', position: 0 }) as CodexEntry;
    const entries = [entry('mara', 'Mara'), entry('tom', 'Tom'), entry('ivy', 'Ivy'), entry('rex', 'Rex')];
    const text = (s: string) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: s }] }] });
    const docs = [
      doc('c', null, 'chapter', 0, 'C', { content: text('Tom met nobody.'), linked_entry_ids: '["rex"]' }),
      doc('s', 'c', 'scene', 0, 'S', { content: text('And Mara waved.') }),
      doc('other', null, 'chapter', 1, 'O', { content: text('Ivy') }),
    ];
    expect(documentEntries('c', docs, entries, buildNameMatcher(entries))).toEqual(['mara', 'tom', 'rex']);
    expect(documentEntries('s', docs, entries, buildNameMatcher(entries))).toEqual(['mara']);
    expect(documentEntries('missing', docs, entries, buildNameMatcher(entries))).toEqual([]);
  });
});

describe('saving', () => {
  const form = (more: Partial<EventForm>): EventForm => ({
    title: '  Storm ',
    description: 'line',
    storyDateLabel: 'old',
    start: 0,
    end: null,
    plotlineId: 'p',
    documentId: null,
    entries: ['a'],
    ...more,
  });
  it.each([
    ['puts the range in order', { start: 10, end: 4 }, 4, 10],
    ['drops an end equal to the start', { start: 3, end: 3 }, 3, null],
    ['counts an emptied start as 0', { start: null, end: 2 }, 0, 2],
    ['counts a start that is no number as 0', { start: Number.NaN }, 0, null],
  ])('%s', (_name, more, start, end) => {
    const saved = saveArgs(form(more));
    expect([saved.start, saved.end, saved.args.storySortKey, saved.args.endSortKey]).toEqual([start, end, start, end]);
    expect(saved.args).toMatchObject({ title: 'Storm', description: 'line', storyDateLabel: 'old', plotlineId: 'p', linkedEntryIds: '["a"]' });
  });

  // What the workspace saves of an open form before it closes: what Save would send, when it
  // differs from the event as it stands.
  const storm = ev('e', 6, { title: 'Storm', description: 'line', story_date_label: 'old', plotline_id: 'p', linked_entry_ids: '["a"]' });
  const asStored = formStart(storm, fresh);
  const base = { start: 6, end: null };
  it.each([
    ['nothing untouched', asStored, storm, base, null],
    ['nothing while only the title’s spaces differ', { ...asStored, title: ' Storm  ' }, storm, base, null],
    ['nothing without a title', { ...asStored, title: '  ', description: 'more' }, storm, base, null],
    ['nothing for a new event without a title', form({ title: '' }), 'new', base, null],
    ['a typed description', { ...asStored, description: 'line\nmore' }, storm, base, { description: 'line\nmore' }],
    ['an end before the start, put in order', { ...asStored, end: 2 }, storm, base, { storySortKey: 2, endSortKey: 6 }],
    ['nothing after the board moved an untouched event', { ...asStored, start: 9 }, storm, { start: 9, end: null }, null],
    ['a new event with a title', form({}), 'new', base, { title: 'Storm' }],
  ] as const)('sends %s', (_name, typed, shown, stood, expected) => {
    const args = unsavedArgs(typed, shown, stood);
    if (expected === null) expect(args).toBeNull();
    else expect(args).toMatchObject(expected);
  });

  it('keeps the time stamps of the event it replaces', () => {
    const { args } = saveArgs(form({ start: 2 }));
    expect(savedCopy(ev('e', 9, { document_id: 'x' }), args)).toEqual({
      ...ev('e', 2),
      title: 'Storm',
      description: 'line',
      story_date_label: 'old',
      plotline_id: 'p',
      linked_entry_ids: '["a"]',
    });
  });
});

describe('following the board', () => {
  const form: EventForm = { title: 'T', description: '', storyDateLabel: '', start: 2, end: 4, plotlineId: null, documentId: null, entries: [] };
  const base = { start: 2, end: 4 };
  it.each([
    ['takes a move', { start: false, end: false }, ev('e', 6, { end_sort_key: 8 }), { start: 6, end: 8 }],
    ['keeps an edited start', { start: true, end: false }, ev('e', 6, { end_sort_key: 8 }), { start: 2, end: 8 }],
    ['keeps an edited end', { start: false, end: true }, ev('e', 6), { start: 6, end: 4 }],
  ])('%s', (_name, edited, stored, expected) => {
    const next = followMove(form, base, stored, edited);
    expect(next?.form).toMatchObject(expected);
    expect(next?.base).toEqual({ start: stored.story_sort_key, end: stored.end_sort_key });
  });
  it('changes nothing while the stored span is the one taken in', () => {
    expect(followMove({ ...form, start: 9 }, base, ev('e', 2, { end_sort_key: 4 }), { start: false, end: false })).toBeNull();
  });
});

describe('ages', () => {
  const people = [
    { id: 'old', name: 'Old' },
    { id: 'young', name: 'Young' },
    { id: 'nobody', name: 'No birth' },
  ];
  const births = new Map([
    ['old', -20],
    ['young', 30],
  ]);
  it('lists the linked people with a birth, in the list’s order, "not yet born" before it', () => {
    expect(formAges(['young', 'nobody', 'gone', 'old'], people, births, 14, CALENDAR_OFF, 'Day')).toEqual([
      { id: 'young', name: 'Young', age: 'not yet born' },
      { id: 'old', name: 'Old', age: '34 days' },
    ]);
  });
});
