import { describe, expect, it } from 'vitest';
import {
  blankSource,
  citationLabel,
  countImport,
  displayLabel,
  filterSources,
  furtherFields,
  importNotice,
  namesFromText,
  newSourceId,
  typeFields,
  type CitationSource,
} from './sources';

const source = (fields: Partial<CitationSource>): CitationSource => ({ ...blankSource(), ...fields });

describe('texts made from a source', () => {
  it.each([
    ['author, title and year', { authors: ['Le Guin, Ursula K.'], title: 'The Dispossessed', year: '1974' }, 'Le Guin — The Dispossessed (1974)', 'Le Guin 1974'],
    ['only a title', { title: 'Beowulf' }, 'Beowulf', 'Beowulf'],
    ['nothing', {}, '(untitled)', '(untitled)'],
    ['an editor in place of an author', { editors: ['Hall, Stuart'], title: 'Representation' }, 'Hall — Representation', 'Hall'],
    ['a name that begins with a comma', { authors: [', Anon'], title: 'Letters', year: '1820' }, 'Letters (1820)', '1820'],
    ['an organisation and no title', { authors: ['World Health Organization'], year: '2021' }, 'World Health Organization — (untitled) (2021)', 'World Health Organization 2021'],
  ])('%s', (_case, fields, listed, cited) => {
    expect(displayLabel(source(fields))).toBe(listed);
    expect(citationLabel(source(fields))).toBe(cited);
  });
});

describe('ids of new sources', () => {
  const ids = (...taken: string[]) => taken.map((id) => source({ id }));
  it.each([
    ['family name and year', { authors: ['Smith, J.'], year: '2020' }, ids(), 'smith2020'],
    ['a second one', { authors: ['Smith, J.'], year: '2020' }, ids('smith2020'), 'smith2020-2'],
    ['the first free number', { authors: ['Smith, J.'], year: '2020' }, ids('smith2020', 'smith2020-2', 'smith2020-4'), 'smith2020-3'],
    ['letters outside ASCII dropped', { authors: ['Ødegård, Kari'], year: '2003' }, ids(), 'degrd2003'],
    ['a family name of no ASCII letters', { authors: ['Чехов, Антон'], year: '1899' }, ids(), 'source1899'],
    ['no year', { authors: ['Smith, J.'] }, ids(), 'smithnd'],
    ['the first four digits of the year', { authors: ['Smith'], year: 'c. 19845' }, ids(), 'smith1984'],
    ['the first word of the title without authors', { title: 'Beowulf: A New Verse', year: '2000' }, ids(), 'beowulf2000'],
    ['nothing at all', {}, ids(), 'sourcend'],
  ])('%s', (_case, fields, taken, expected) => {
    expect(newSourceId(source(fields), taken)).toBe(expected);
  });

  it('takes the time once every number is used', () => {
    const taken = [source({ id: 'smith2020' }), ...Array.from({ length: 9998 }, (_, i) => source({ id: `smith2020-${i + 2}` }))];
    expect(newSourceId(source({ authors: ['Smith'], year: '2020' }), taken, () => 1700000000000)).toBe('smith2020-1700000000000');
  });
});

describe('the import notice', () => {
  it.each([
    [3, 1, 'Added 3 sources, updated 1.'],
    [1, 0, 'Added 1 source.'],
    [0, 1, 'Updated 1.'],
    [0, 0, 'Your library is already up to date.'],
  ])('added %i, updated %i', (added, updated, text) => {
    expect(importNotice({ added, updated })).toBe(text);
  });

  it('counts by id and by the JSON text', () => {
    const before = [source({ id: 'a', title: 'A' }), source({ id: 'b', title: 'B' })];
    const after = [source({ id: 'a', title: 'A' }), source({ id: 'b', title: 'B2' }), source({ id: 'c' }), source({ id: 'd' })];
    expect(countImport(before, after)).toEqual({ added: 2, updated: 1 });
  });

  it('takes a source whose keys come in another order as unchanged', () => {
    const kept = source({ id: 'a', title: 'A', authors: ['Smith'] });
    const reordered = Object.fromEntries(Object.entries(kept).reverse()) as unknown as CitationSource;
    expect(countImport([kept], [reordered])).toEqual({ added: 0, updated: 0 });
  });
});

describe('the search filter', () => {
  const library = [
    source({ id: 'a', title: 'The Dispossessed', authors: ['Le Guin, Ursula K.'], year: '1974', publisher: 'Harper' }),
    source({ id: 'b', title: 'Beowulf', editors: ['Heaney, Seamus'], container_title: 'Norton' }),
  ];
  it.each([
    ['', ['a', 'b']],
    ['   ', ['a', 'b']],
    ['  LE GUIN ', ['a']],
    ['1974', ['a']],
    ['harper', ['a']],
    ['heaney', ['b']],
    ['norton', ['b']],
    ['the dispossessed 1974', ['a']],
    ['nobody', []],
  ])('%j', (query, expected) => {
    expect(filterSources(library, query).map((s) => s.id)).toEqual(expected);
  });
});

describe('the fields of the form', () => {
  it('shows the type fields and offers the others behind more fields', () => {
    expect(typeFields('article-journal')).toEqual(['authors', 'title', 'year', 'container_title', 'volume', 'issue', 'pages', 'doi']);
    expect(furtherFields('book')).toContain('volume');
    expect(furtherFields('book')).not.toContain('publisher');
    expect(typeFields('manuscript')).toEqual(typeFields('book'));
  });

  it('keeps one trimmed name per line and drops blank lines', () => {
    expect(namesFromText('Smith, J.\n\n   \n  Jones, K. \r\n\nLee')).toEqual(['Smith, J.', 'Jones, K.', 'Lee']);
  });
});
