// Where the codex's "@" menu opens: an at sign at a block's start or after white space, a bracket,
// a quote or a dash, with a query of up to 40 characters without spaces.
import { Schema } from '@tiptap/pm/model';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import { describe, expect, it } from 'vitest';
import { atBeforeCaret } from './codexAtLink';

const schema = new Schema({
  nodes: { doc: { content: 'paragraph+' }, paragraph: { content: 'text*', toDOM: () => ['p', 0] }, text: {} },
});

// A paragraph holding `text`, the caret at its end.
function stateWith(text: string): EditorState {
  const doc = schema.node('doc', null, [schema.node('paragraph', null, text ? [schema.text(text)] : [])]);
  const state = EditorState.create({ doc });
  return state.apply(state.tr.setSelection(TextSelection.create(doc, 1 + text.length)));
}

describe('the at sign before the caret', () => {
  it.each([
    ['@Mar', { from: 1, to: 5, query: 'Mar' }],
    ['Met @Mar', { from: 5, to: 9, query: 'Mar' }],
    ['(@', { from: 2, to: 3, query: '' }],
    ['“@Ann', { from: 2, to: 6, query: 'Ann' }],
    ['word—@x', { from: 6, to: 8, query: 'x' }],
    ['mail@Mar', null],
    ['@Mar Holt', null],
    ['@a@b', null],
    [`@${'x'.repeat(41)}`, null],
    [`${'y '.repeat(40)}@Zed`, { from: 81, to: 85, query: 'Zed' }],
  ])('%j', (text, expected) => expect(atBeforeCaret(stateWith(text))).toEqual(expected));
});
