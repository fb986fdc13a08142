// What the timeline shows about an event: births, ages, people, places of documents, clash flags
// and the hover card's corner.
import { describe, expect, it } from 'vitest';
import type { Doc } from '../app/documents';
import type { CodexEntry } from '../codex/records';
import {
  ageAt,
  clashFlags,
  clashToggleTitle,
  documentPlace,
  eventPeople,
  hoverCardPlace,
  portraitName,
  readBirth,
  readingNumbers,
} from './eventDetails';
import { manuscriptList } from './lanes';
import type { TimelineEvent } from './records';
import { CALENDAR_OFF, dayNumberToKey, isoToDayNumber, type TimelineCalendar } from './storyCalendar';

const cal: TimelineCalendar = { enabled: true, epoch_date: '1870-01-01', days_per_unit: 1, date_field_id: null };
const keyOf = (iso: string) => dayNumberToKey(isoToDayNumber(iso)!, cal)!;
const entry = (id: string, name: string, fields: object = {}, portrait: string | null = null) =>
  ({ id, name, fields: JSON.stringify(fields), portrait_path: portrait, entry_type: 'character' }) as CodexEntry;
const ev = (id: string, start: number, end: number | null, people: string[], title = id) =>
  ({ id, title, story_sort_key: start, end_sort_key: end, linked_entry_ids: JSON.stringify(people) }) as TimelineEvent;

describe('births and ages', () => {
  const labels: Record<string, string> = { f1: 'Born', f2: 'Birthplace', f3: 'D.O.B.', f4: 'Eyes' };
  const labelOf = (k: string) => labels[k];

  it.each([
    ['a labelled field on the calendar', { f4: 'blue', f1: '1840-06-10' }, cal, keyOf('1840-06-10')],
    ['"D.O.B." counts, "Birthplace" does not', { f2: '1830-01-01', f3: '10 June 1840' }, cal, keyOf('1840-06-10')],
    ['a value that is no day is passed over', { f1: 'spring', dob: '1841-01-01' }, cal, keyOf('1841-01-01')],
    ['an own key without a label', { birthday: 'Year -20' }, CALENDAR_OFF, -20],
    ['nothing that reads', { f1: 'long ago', f2: '5' }, CALENDAR_OFF, null],
    ['unreadable fields', 'not json', CALENDAR_OFF, null],
  ])('%s', (_name, fields, calendar, expected) => {
    const e = { fields: typeof fields === 'string' ? fields : JSON.stringify(fields) };
    expect(readBirth(e, labelOf, calendar, 'dmy')).toBe(expected);
  });

  it.each([
    ['1874-06-10', '1840-06-10', '34'],
    ['1874-03-01', '1840-06-10', '33'],
    ['1840-08-01', '1840-06-10', '1 month'],
    ['1840-09-09', '1840-06-10', '2 months'],
    ['1840-07-01', '1840-06-10', '21 days'],
    ['1840-06-11', '1840-06-10', '1 day'],
    ['1840-06-01', '1840-06-10', null],
  ])('at %s someone born %s is %s', (at, born, age) => {
    expect(ageAt(keyOf(at), keyOf(born), cal, 'Day')).toBe(age);
  });

  it('counts whole units without a calendar', () => {
    expect(ageAt(14, -20, CALENDAR_OFF, 'Day')).toBe('34 days');
    expect(ageAt(14.9, 13, CALENDAR_OFF, 'Era')).toBe('1 era');
    expect(ageAt(3, 1, CALENDAR_OFF, '')).toBe('2 days');
  });

  it('lists the people who exist, coloured by their tag or the palette, with ages', () => {
    const entries = [entry('a', 'Ann Lee', {}, '/old/path/pic.png'), entry('b', 'Bo')];
    const people = eventPeople(ev('x', 10, null, ['gone', 'a', 'b']), {
      entriesById: new Map(entries.map((e) => [e.id, e])),
      births: new Map([['a', 4]]),
      tagColour: (e) => (e.id === 'b' ? '#123456' : null),
      calendar: CALENDAR_OFF,
      unitLabel: 'Year',
    });
    expect(people).toEqual([
      { id: 'a', name: 'Ann Lee', portrait: '/old/path/pic.png', colour: '#d4a853', age: '6 years' },
      { id: 'b', name: 'Bo', portrait: null, colour: '#123456', age: null },
    ]);
    expect([portraitName('/old/path/pic.png'), portraitName('C:\\x\\y.jpg'), portraitName('..'), portraitName(null)]).toEqual([
      'pic.png',
      'y.jpg',
      null,
      null,
    ]);
  });
});

describe('places and reading numbers', () => {
  const d = (id: string, parent: string | null, position: number, doc_type: string, name = id) => ({ id, parent_id: parent, position, doc_type, name }) as Doc;
  const docs = [
    d('draft', null, 0, 'folder'),
    d('notes', null, 1, 'folder'),
    d('research', null, 2, 'folder'),
    d('c1', 'draft', 0, 'chapter', 'Arrival'),
    d('c2', 'draft', 1, 'chapter', 'The Ball'),
    d('s1', 'c2', 0, 'scene', 'Dance'),
    d('n1', 'notes', 0, 'text', 'Idea'),
    d('nc', 'research', 0, 'chapter', 'Loose chapter'),
    d('r1', 'nc', 0, 'text', 'Clipping'),
  ];
  const manuscript = manuscriptList(docs, 'draft', null);
  const folders = { researchId: 'research', notesId: 'notes' };

  it.each([
    ['s1', 'Chapter 2 · The Ball › Dance'],
    ['c2', 'Chapter 2 · The Ball'],
    ['n1', 'Notes › Idea'],
    ['r1', 'Research › Loose chapter › Clipping'],
    ['gone', null],
    [null, null],
  ])('%s reads %s', (id, place) => {
    expect(documentPlace(id, docs, manuscript, folders)).toBe(place);
  });

  it('numbers documents by their place in the manuscript', () => {
    expect(Object.fromEntries(readingNumbers(manuscript))).toEqual({ c1: 1, c2: 2, s1: 3 });
  });
});

describe('clash flags', () => {
  const names = new Map([['p', { name: 'Ann' }]]);
  it.each([
    ['3–7 and 5 clash', [ev('a', 3, 7, ['p']), ev('b', 5, null, ['p'])], ['a', 'b']],
    ['3–4 and 5 do not', [ev('a', 3, 4, ['p']), ev('b', 5, null, ['p'])], []],
    ['5 and exactly 5 clash', [ev('a', 5, null, ['p']), ev('b', 5, null, ['p'])], ['a', 'b']],
    ['different people do not', [ev('a', 5, null, ['p']), ev('b', 5, null, ['q'])], []],
  ])('%s', (_name, events, clashing) => {
    expect([...clashFlags(events, names).keys()].sort()).toEqual(clashing);
  });

  it('names the first clash and counts the rest, "someone" for an unknown entry', () => {
    const events = [ev('a', 0, 10, ['p'], 'Siege'), ev('b', 1, null, ['p'], 'Ball'), ev('c', 2, null, ['p'], ''), ev('d', 3, null, ['p'])];
    const flags = clashFlags(events, names);
    expect(flags.get('a')).toBe('Ann is also in "Ball" at this time (and 2 more)');
    expect(flags.get('c')).toBe('Ann is also in "Siege" at this time');
    expect(clashFlags([ev('a', 1, null, ['z']), ev('b', 1, null, ['z'], 'Ball')], names).get('a')).toBe('someone is also in "Ball" at this time');
    expect(clashToggleTitle(2, true)).toBe('Hide clash flags — 2 events put someone in two places at once');
    expect(clashToggleTitle(1, false)).toBe('Show clash flags — 1 event put someone in two places at once');
  });
});

it.each([
  [{ x: 100, y: 100 }, { left: 114, top: 118 }],
  [{ x: 950, y: 100 }, { left: 636, top: 118 }],
  [{ x: 100, y: 700 }, { left: 114, top: 488 }],
  [{ x: 200, y: 100, narrow: true }, { left: 8, top: 118 }],
])('the hover card at pointer %j stands at %j', (pointer, place) => {
  const windowSize = 'narrow' in pointer ? { width: 400, height: 800 } : { width: 1000, height: 800 };
  expect(hoverCardPlace(pointer, { width: 300, height: 200 }, windowSize)).toEqual(place);
});
