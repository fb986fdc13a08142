// The open entry's draft: what it starts with, when a save would change nothing, and the `fields`
// text a save writes.
import { describe, expect, it } from 'vitest';
import { draftOf, draftUnchanged, savedFields } from './entryDraft';
import type { CodexEntry, CodexEntryField } from './records';

const entry = (fields: Record<string, unknown>, more: Partial<CodexEntry> = {}): CodexEntry => ({
  id: 'e',
  entry_type: 'character',
  name: 'Ann',
  aliases: '["Annie"]',
  portrait_path: null,
  fields: JSON.stringify(fields),
  position: 0,
  created_at: 't',
  updated_at: 't',
  template_id: null,
  ...more,
});
const field = (id: string): CodexEntryField => ({ id, section_id: 's', label: id, field_type: 'text', options: '[]', position: 0, template_field_id: null });

describe('the draft as an entry opens', () => {
  it('fills the own keys and every field with "" under the stored values', () => {
    const d = draftOf(entry({ f1: 'Red', age: 30 }), [field('f1'), field('f2')]);
    expect(d.values).toEqual({ category: '', notes: '', summary: '', f1: 'Red', f2: '', age: '30' });
    expect(d.aliases).toEqual(['Annie']);
    expect(d.tab).toBe('details');
  });

  it.each([
    ['one filled field hides the blank ones', { f1: 'Red', f2: ' ' }, ['f2', 'f3']],
    ['all blank hides none', { f1: '  ' }, []],
  ])('%s', (_name, values, hidden) => {
    expect([...draftOf(entry(values), [field('f1'), field('f2'), field('f3')]).hidden]).toEqual(hidden);
  });
});

describe('whether a save changes anything', () => {
  const stored = entry({ f1: 'Red', n: 5 });
  const base = draftOf(stored, [field('f1')]);
  it.each([
    ['the opened draft', base, true],
    ['a number stored, its text drafted', { ...base, values: { ...base.values, n: '5' } }, true],
    ['an absent key drafted as ""', { ...base, values: { ...base.values, extra: '' } }, true],
    ['a new name', { ...base, name: 'Anna' }, false],
    ['an alias added', { ...base, aliases: ['Annie', 'Nan'] }, false],
    ['a value changed', { ...base, values: { ...base.values, f1: 'Auburn' } }, false],
  ])('%s → %s', (_name, draft, unchanged) => expect(draftUnchanged(stored, draft)).toBe(unchanged));
});

describe('the fields a save writes', () => {
  it('overlays the stored object with the draft, less the deleted fields', () => {
    const stored = entry({ keep: 'k', f1: 'Red', f2: 'Blue' });
    const d = { ...draftOf(stored, [field('f1'), field('f2')]), deleted: new Set(['f2']) };
    d.values = { ...d.values, f1: 'Auburn' };
    delete d.values.f2;
    expect(JSON.parse(savedFields(stored, d))).toEqual({ keep: 'k', f1: 'Auburn', category: '', notes: '', summary: '' });
  });
});
