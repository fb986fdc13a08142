// The codex view's rules without rendering: initials, section moves, drops, the sidebar's width,
// search snippets, the home page's line, the export book and its file name, and the import
// dialog's words.
import { describe, expect, it } from 'vitest';
import { exportFileName, sheetEntry, storyBibleBook } from './codexBook';
import { entryDrop, homeLine, initials, mediaList, movedSectionPosition, sidebarWidth } from './entryLists';
import { entrySnippet, snippetText } from './entrySearch';
import { importMessage, replaceNote, shownCandidates } from './importChoice';
import type { CodexEntry, CodexEntryField, CodexEntrySection, CodexSection } from './records';
import { groupTypeOptions } from './codexStore';
import { atMenuRows } from './AtMenu';

const section = (id: string, position: number, name = id): CodexSection => ({ id, name, icon: 'gem', position });
const entry = (id: string, entry_type: string, position: number, more: Partial<CodexEntry> = {}): CodexEntry => ({
  id,
  entry_type,
  name: id,
  aliases: '[]',
  portrait_path: null,
  fields: '{}',
  position,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  template_id: null,
  ...more,
});

describe('initials', () => {
  it.each([
    ['Ann', 'A'],
    ['ann marie  smith', 'AS'],
    ['  ', '·'],
    ['élodie', 'É'],
  ])('%j → %j', (name, expected) => expect(initials(name)).toBe(expected));
});

describe('moving a section', () => {
  const sections = [section('a', 0), section('b', 1), section('c', 2), section('d', 10)];
  it.each([
    ['a', -1, null],
    ['d', 1, null],
    ['c', -1, 0.5],
    ['b', 1, 6],
    ['b', -1, -1],
    ['c', 1, 11],
  ] as const)('%s by %d → %j', (id, step, expected) => expect(movedSectionPosition(sections, id, step)).toBe(expected));
});

describe('dropping an entry', () => {
  const entries = [entry('a1', 'a', 0), entry('a2', 'a', 1), entry('a3', 'a', 2), entry('b1', 'b', 0), entry('u1', 'gone', 0)];
  const ids = (drop: ReturnType<typeof entryDrop>) => drop && { ...drop, order: drop.order.map((e) => e.id) };
  it.each([
    ['onto its own place', 'a2', { kind: 'entry', id: 'a1', after: true }, null],
    ['before itself', 'a2', { kind: 'entry', id: 'a3', after: false }, null],
    ['to the top of its section', 'a3', { kind: 'entry', id: 'a1', after: false }, { sectionId: 'a', index: 0, order: ['a3', 'a1', 'a2'] }],
    ['after an entry of another section', 'a1', { kind: 'entry', id: 'b1', after: true }, { sectionId: 'b', index: 1, order: ['b1', 'a1'] }],
    ['onto another section block', 'a2', { kind: 'section', id: 'b' }, { sectionId: 'b', index: 1, order: ['b1', 'a2'] }],
    ['onto its own block, already last', 'a3', { kind: 'section', id: 'a' }, null],
    ['an uncategorized entry onto a section', 'u1', { kind: 'section', id: 'a' }, { sectionId: 'a', index: 3, order: ['a1', 'a2', 'a3', 'u1'] }],
  ] as const)('%s', (_name, id, target, expected) => expect(ids(entryDrop(entries, id, target))).toEqual(expected));
});

describe('the sidebar width', () => {
  it.each([
    [0, 1000, 240],
    [0, 1400, 308],
    [0, 2000, 340],
    [150, 1400, 200],
    [900, 1400, 700],
    [300, 300, 200],
  ])('setting %d in a window of %d → %d', (setting, window, expected) => expect(sidebarWidth(setting, window)).toBe(expected));
});

describe('search snippets', () => {
  const fields: CodexEntryField[] = [{ id: 'f1', section_id: 's', label: 'Weapon', field_type: 'text', options: '[]', position: 0, template_field_id: null }];
  const withFields = (values: Record<string, string>, aliases: string[] = []) =>
    entry('Ann', 'character', 0, { fields: JSON.stringify(values), aliases: JSON.stringify(aliases) });
  it.each([
    ['a field value, with its label', withFields({ f1: 'A rusty harpoon' }), 'harpoon', { label: 'Weapon', text: 'A rusty harpoon' }],
    ['an alias first', withFields({ notes: 'the Duchess' }, ['Duchess of Tide']), 'duchess', { label: 'Also called', text: 'Duchess of Tide' }],
    ['"not_names" named', withFields({ not_names: 'Annex' }), 'annex', { label: 'Not this entry', text: 'Annex' }],
    ['a key without a label', withFields({ zz: 'harpoon' }), 'harpoon', null],
    ['media skipped', withFields({ media: '["harpoon.png"]' }), 'harpoon', null],
    ['the name itself', withFields({ notes: 'ann' }), 'ann', null],
  ])('%s', (_name, e, q, expected) => expect(entrySnippet(e, q, fields)).toEqual(expected));

  it('cuts 28 characters before and 40 after, white space made single', () => {
    const value = `${'x'.repeat(40)}  target\n\n${'y'.repeat(50)}`;
    const at = value.indexOf('target');
    expect(snippetText(value, at, 6)).toBe(`…${'x'.repeat(26)} target ${'y'.repeat(38)}…`);
    expect(snippetText('short target', 6, 6)).toBe('short target');
  });
});

describe('the home page line', () => {
  it.each([
    [{ summary: 'A sailor', notes: 'long' }, 'A sailor'],
    [{ summary: ' ', notes: 'She   sails\nat dawn.' }, 'She sails at dawn.'],
    [{ notes: `${'word '.repeat(40)}end` }, `${'word '.repeat(28).trim()}…`],
    [{}, 'Nothing written yet'],
  ])('%j → %j', (values, expected) => expect(homeLine({ fields: JSON.stringify(values) })).toBe(expected));
});

describe('the gallery list under "media"', () => {
  it.each([
    ['["a.png","",3,"b.png"]', ['a.png', 'b.png']],
    ['"one.png"', ['one.png']],
    ['not json', []],
    [undefined, []],
  ])('%j → %j', (text, expected) => expect(mediaList(text)).toEqual(expected));
});

describe('export file names', () => {
  it.each([
    ['Ann: the "Duchess"?', 'Ann the Duchess'],
    ['  a\t\tb  ', 'a b'],
    ['/\\:*?"<>|', 'Codex Entry'],
    ['x'.repeat(90), 'x'.repeat(80)],
  ])('%j → %j', (text, expected) => expect(exportFileName(text)).toBe(expected));
});

describe('the export book', () => {
  const sections = [section('character', 0, 'Characters'), section('factions', 1, 'Factions')];
  const entrySections: CodexEntrySection[] = [
    { id: 's2', entry_id: 'ann', title: 'Later', position: 1, template_section_id: null },
    { id: 's1', entry_id: 'ann', title: 'Looks', position: 0, template_section_id: null },
    { id: 's3', entry_id: 'ann', title: 'Empty', position: 2, template_section_id: null },
  ];
  const field = (id: string, section_id: string, label: string, position: number, field_type = 'text'): CodexEntryField => ({
    id,
    section_id,
    label,
    field_type,
    options: '[]',
    position,
    template_field_id: null,
  });
  const lists = {
    codexSections: sections,
    codexTypeOptions: groupTypeOptions([]),
    codexEntrySections: entrySections,
    codexEntryFields: [field('eyes', 's1', 'Eyes', 1), field('hair', 's1', 'Hair', 0), field('story', 's2', 'Story', 0, 'textarea'), field('blank', 's3', 'Blank', 0)],
    codexEntries: [
      entry('ann', 'character', 0, {
        name: 'Ann',
        aliases: '["Annie"]',
        portrait_path: 'p.png',
        fields: JSON.stringify({ role: 'Protagonist', age: '30', category: 'Protagonist', hair: 'Red', eyes: ' ', story: 'Long ago', media: '["m.png"]', notes: 'Sails', summary: 'A sailor' }),
      }),
      entry('lost', 'gone', 0, { name: 'Lost' }),
      entry('guild', 'factions', 0, { name: 'Guild' }),
    ],
  };

  it('makes a sheet with identity, groups in order and blank values left out', () => {
    expect(sheetEntry(lists.codexEntries[0], lists)).toEqual({
      name: 'Ann',
      section: 'Characters',
      role: 'Protagonist',
      role_color: '#5a8c6e',
      summary: 'A sailor',
      description: 'Sails',
      aliases: ['Annie'],
      portrait: 'p.png',
      identity: [{ label: 'Age', value: '30', long: false }],
      groups: [
        { title: 'Looks', fields: [{ label: 'Hair', value: 'Red', long: false }] },
        { title: 'Later', fields: [{ label: 'Story', value: 'Long ago', long: true }] },
      ],
      gallery: ['m.png'],
      appears_in: [],
    });
  });

  it('orders the story bible as the sidebar, the uncategorized last, with the kind label', () => {
    const book = storyBibleBook('Tides', lists);
    expect(book.entries.map((e) => [e.name, e.section])).toEqual([
      ['Ann', 'Characters'],
      ['Guild', 'Factions'],
      ['Lost', 'Entry'],
    ]);
    expect([book.subtitle, book.front_matter, book.project_root]).toEqual(['3 entries', true, '']);
  });
});

describe('the import dialog', () => {
  const candidates = [
    { id: '1', name: 'Ann', section: 'Characters', detail: 'Sailor', already_here: false },
    { id: '2', name: 'Bo', section: 'Characters', detail: '', already_here: true },
    { id: '3', name: 'Quay', section: 'Locations', detail: 'Harbour', already_here: true },
  ];
  it.each([
    [{ added: 2, updated: 1 }, 'Added 2 entries, updated 1 from Other.'],
    [{ added: 1, updated: 0 }, 'Added 1 entry from Other.'],
    [{ added: 0, updated: 3 }, 'Updated 3 from Other.'],
  ])('tells %j as %j', (summary, expected) => expect(importMessage(summary, 'Other')).toBe(expected));

  it('notes ticked entries that this book has', () => {
    expect(replaceNote(candidates, new Set(['1']), 'Other')).toBeNull();
    expect(replaceNote(candidates, new Set(['2']), 'Other')).toBe('1 entry this book has will be replaced by the copy from Other.');
    expect(replaceNote(candidates, new Set(['2', '3']), 'Other')).toBe('2 entries this book has will be replaced by the copy from Other.');
  });

  it('filters on the name and the detail', () => {
    expect(shownCandidates(candidates, ' HARB ').map((c) => c.id)).toEqual(['3']);
    expect(shownCandidates(candidates, '').length).toBe(3);
  });
});

describe('the "@" menu rows', () => {
  const sections = [section('character', 0, 'Characters'), section('factions', 1, 'Factions')];
  const entries = [entry('ann', 'character', 0, { name: 'Ann' }), entry('guild', 'factions', 0, { name: 'Guild of Annals' })];
  const labels = (q: string) => atMenuRows(entries, sections, q).map((r) => (r.kind === 'entry' ? r.entry.name : `new:${r.section.id}`));
  it.each([
    ['ann', ['Ann', 'Guild of Annals']],
    [' ANN ', ['Ann', 'Guild of Annals']],
    ['An', ['Ann', 'Guild of Annals', 'new:character', 'new:factions']],
    ['Zed', ['new:character', 'new:factions']],
    ['', ['Ann', 'Guild of Annals']],
  ])('%j', (q, expected) => expect(labels(q)).toEqual(expected));
});
