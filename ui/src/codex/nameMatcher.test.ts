// The name matcher, the scanned text of documents, ranking and the mention strip's cells.
import { describe, expect, it } from 'vitest';
import { rankEntries, stripCells } from './mentions';
import { buildNameMatcher, scannedText } from './nameMatcher';
import type { CodexEntry } from './records';

const entry = (id: string, name: string, more: { aliases?: string[]; fields?: Record<string, string>; updated_at?: string } = {}): CodexEntry => ({
  id,
  entry_type: 'character',
  name,
  aliases: JSON.stringify(more.aliases ?? []),
  portrait_path: null,
  fields: JSON.stringify(more.fields ?? {}),
  position: 0,
  created_at: '2026-01-01T00:00:00Z',
  updated_at: more.updated_at ?? '2026-01-01T00:00:00Z',
  template_id: null,
});

const found = (entries: CodexEntry[], text: string) => buildNameMatcher(entries).scan(text).map((m) => `${m.entryId}:${m.text}`);

describe('the name matcher', () => {
  const ann = entry('ann', 'Ann', { aliases: ['Annie', 'A'] });
  const harbour = entry('hm', 'Harbour Master');
  it.each([
    ['names and aliases as whole words', [ann, harbour], "Ann met Annie at the Annex by the Harbour Master's hut.", ['ann:Ann', 'ann:Annie', 'hm:Harbour Master']],
    ['one-character names never', [ann], 'A boat, a man: A.', []],
    ['any capitals without match capitals', [ann], 'ANN and ann', ['ann:ANN', 'ann:ann']],
    ['only the capitals with match capitals', [entry('w', 'Will', { fields: { match_case: 'true' } })], 'Will you? I will. WILL.', ['w:Will']],
    ['before an apostrophe and between brackets', [entry('h', 'Harbour')], "Harbour's (Harbour) [Harbour]", ['h:Harbour', 'h:Harbour', 'h:Harbour']],
    ['not before letters, digits or "_"', [entry('h', 'Harbour')], 'Harbours Harbour2 Harbour_ _Harbour', []],
    ['not inside a word of another script', [entry('h', 'Harbour')], 'éHarbour Harbourß', []],
    ['the longest name wins', [entry('h', 'Harbour'), harbour], 'the Harbour Master and the Harbour', ['hm:Harbour Master', 'h:Harbour']],
    ['a shared name goes to the first entry', [entry('one', 'Sam'), entry('two', 'sam')], 'Sam', ['one:Sam']],
    ['exclusions drop covered matches only', [entry('may', 'May', { fields: { not_names: 'may be\nmay have, ' } })], 'May may be late. May have. May came.', ['may:May', 'may:May']],
    ['special characters are plain', [entry('q', 'Dr. (Who)?')], 'Dr. (Who)? and Dr (Who)', ['q:Dr. (Who)?']],
    ['a hyphenated name', [entry('s', 'Jean-Luc')], 'Jean-Luc and Jean Luc', ['s:Jean-Luc']],
  ])('%s', (_name, entries, text, expected) => expect(found(entries, text)).toEqual(expected));

  it('has no terms without names of two characters', () => {
    expect(buildNameMatcher([entry('a', 'A')]).hasTerms).toBe(false);
    expect(buildNameMatcher([]).scan('anything')).toEqual([]);
  });

  it('gives places in the text', () => {
    expect(buildNameMatcher([ann]).scan('Hi Annie!')).toEqual([{ entryId: 'ann', start: 3, end: 8, text: 'Annie' }]);
  });
});

describe('the scanned text of a document', () => {
  const doc = (...blocks: unknown[]) => JSON.stringify({ type: 'doc', content: blocks });
  const para = (...texts: string[]) => ({ type: 'paragraph', content: texts.map((text) => ({ type: 'text', text })) });
  it.each([
    ['runs of one paragraph joined, paragraphs apart', doc(para('An', 'n'), para('Bo')), 'Ann\nBo\n'],
    ['a hard break', doc({ type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'hardBreak' }, { type: 'text', text: 'b' }] }), 'a\nb\n'],
    ['older HTML', '  <p>Ann<br/>Bo</p><p>Cy</p>', 'Ann\nBoCy'],
    ['unreadable', '{not json', ''],
  ])('%s', (_name, content, expected) => expect(scannedText(content)).toBe(expected));
});

describe('ranking', () => {
  const list = [
    entry('1', 'Marguerite', { updated_at: '2026-03-01T00:00:00Z' }),
    entry('2', 'Old Mar', { updated_at: '2026-02-01T00:00:00Z' }),
    entry('3', 'Mara', { updated_at: 'not a date' }),
    entry('4', 'Bo', { aliases: ['Marlin'], updated_at: '2026-04-01T00:00:00Z' }),
    entry('5', 'Zed', { fields: { summary: 'a mariner' } }),
    entry('6', 'Amara'),
  ];
  it.each([
    ['', 3, ['4', '1', '2']],
    ['mar', 12, ['3', '1', '4', '2', '6', '5']],
    ['  MAR ', 2, ['3', '1']],
    ['xyz', 12, []],
  ])('%j (limit %d)', (q, limit, ids) => expect(rankEntries(list, q, limit).map((e) => e.id)).toEqual(ids));
});

describe('the mention strip', () => {
  const docs = ['a', 'b', 'c', 'd', 'e'].map((name, i) => ({ id: name, name, place: 'draft' as const, count: i === 1 ? 0 : i }));
  it('has a cell per document while they fit', () => {
    expect(stripCells(docs, 100).map((c) => c.label)).toEqual(['a', 'b', 'c', 'd', 'e']);
  });
  it('groups documents into runs when they do not', () => {
    // (W + 3) / 5 = 2 cells for W = 7: documents 0..1 and 2..4.
    expect(stripCells(docs, 7)).toEqual([
      { label: 'a – b', count: 0, firstNamed: null },
      { label: 'c – e', count: 9, firstNamed: 'c' },
    ]);
    expect(stripCells(docs, 0).map((c) => c.label)).toEqual(['a – e']);
  });
});
