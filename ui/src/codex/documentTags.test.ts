// The outliner's entry filter: a document passes when it or one below it is tagged with a chosen
// entry or names one in its text.
import { describe, expect, it } from 'vitest';
import { codexStore } from './codexStore';
import { linkedEntryIds, matchesCodexEntries } from './documentTags';

const text = (t: string) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: t }] }] });
const entry = (id: string, name: string) => ({ id, entry_type: 'character', name, aliases: '[]', portrait_path: null, fields: '{}', position: 0, created_at: '', updated_at: '', template_id: null });

describe('the outliner entry filter', () => {
  codexStore.setState({ codexEntries: [entry('ann', 'Ann'), entry('bo', 'Bo')] });
  const docs = [
    { id: 'part', name: 'Part', parent_id: 'draft' },
    { id: 'ch1', name: 'One', parent_id: 'part', content: text('Ann sails.') },
    { id: 'ch2', name: 'Two', parent_id: 'draft', linked_entry_ids: '["bo"]', content: text('Nobody.') },
    { id: 'ch3', name: 'Three', parent_id: 'draft', content: text('Annex.') },
  ];
  it.each([
    [['ann'], ['part', 'ch1']],
    [['bo'], ['ch2']],
    [['ann', 'bo'], ['part', 'ch1', 'ch2']],
  ])('%j passes %j', (ids, shown) => {
    const test = matchesCodexEntries(docs, ids);
    expect(docs.filter(test).map((d) => d.id)).toEqual(shown);
  });

  it.each([
    ['["a","b"]', ['a', 'b']],
    ['[1,"a"]', ['a']],
    ['null', []],
    ['not json', []],
  ])('reads the tags %j', (stored, ids) => expect(linkedEntryIds({ linked_entry_ids: stored })).toEqual(ids));
});
