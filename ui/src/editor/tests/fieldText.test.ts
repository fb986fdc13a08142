// The field editor's plain form: lines to lists and paragraphs, and back.
import type { JSONContent } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { fieldDocToPlain, plainToFieldDoc } from '../fieldText';

const p = (text = ''): JSONContent => (text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' });
const li = (text: string, ...nested: JSONContent[]): JSONContent => ({ type: 'listItem', content: [p(text), ...nested] });
const ul = (...items: JSONContent[]): JSONContent => ({ type: 'bulletList', content: items });
const ol = (start: number, ...items: JSONContent[]): JSONContent => ({ type: 'orderedList', attrs: { start }, content: items });
const doc = (...blocks: JSONContent[]): JSONContent => ({ type: 'doc', content: blocks });

describe('plain form to the field document', () => {
  it.each<[string, string, JSONContent]>([
    ['an empty value is one empty paragraph', '', doc(p())],
    ['plain lines are paragraphs, empty ones kept', 'One\n\nTwo', doc(p('One'), p(), p('Two'))],
    [
      'a nested bullet list, then a numbered list',
      '- a\n  - b\n1. x\n2. y',
      doc(ul(li('a', ul(li('b')))), ol(1, li('x'), li('y'))),
    ],
    ['a number that does not follow on starts a new list', '1. x\n3. y', doc(ol(1, li('x')), ol(3, li('y')))],
    ['an indented first line without a parent stays a paragraph', '  - a', doc(p('  - a'))],
    ['a line two levels deeper than its list stays a paragraph', '- a\n    - b', doc(ul(li('a')), p('    - b'))],
    ['an odd indent is no list line', ' - a', doc(p(' - a'))],
    ['a marker without its space is no list line', '-a\n1.b', doc(p('-a'), p('1.b'))],
    ['an empty item', '- ', doc(ul(li('')))],
    ['bullets and numbers at one depth make two lists', '- a\n1. b', doc(ul(li('a')), ol(1, li('b')))],
    ['a paragraph between items ends the list', '- a\nplain\n- b', doc(ul(li('a')), p('plain'), ul(li('b')))],
    [
      'returning to an outer list after a nested one',
      '1. a\n  - b\n2. c',
      doc(ol(1, li('a', ul(li('b'))), li('c'))),
    ],
  ])('%s', (_, value, expected) => {
    expect(plainToFieldDoc(value)).toEqual(expected);
  });
});

describe('the field document to plain form', () => {
  it.each([
    '- a\n  - b\n1. x\n2. y',
    '1. x\n3. y',
    '  - a',
    'One\n\nTwo',
    '7. seven\n8. eight\n  1. inner\n    - deep',
    '',
  ])('%j reads back unchanged', (value) => {
    expect(fieldDocToPlain(plainToFieldDoc(value))).toBe(value);
  });

  it('writes hard breaks as line breaks and drops other inline nodes', () => {
    const withBreak = doc({
      type: 'paragraph',
      content: [{ type: 'text', text: 'a' }, { type: 'hardBreak' }, { type: 'footnoteRef' }, { type: 'text', text: 'b' }],
    });
    expect(fieldDocToPlain(withBreak)).toBe('a\nb');
  });

  it('numbers an ordered list without a start from 1', () => {
    expect(fieldDocToPlain(doc({ type: 'orderedList', content: [li('x'), li('y')] }))).toBe('1. x\n2. y');
  });
});
