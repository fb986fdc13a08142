// Custom fields in the interface: moving a column, the options text and the dialog's rules.
import { describe, expect, it } from 'vitest';
import { canConfirmField, movedPosition, parseOptions, sortByPosition, withOption } from './customFields';
import type { CustomFieldDef } from './records';

const defs = (...positions: number[]): CustomFieldDef[] =>
  positions.map((position, i) => ({ id: `f${i}`, name: `F${i}`, position, field_type: 'text', options: '[]' }));

describe('moving a column', () => {
  it.each([
    ['second left goes before the first', [0, 1, 2], 'f1', -1, -1],
    ['first right goes between the second and third', [0, 1, 2], 'f0', 1, 1.5],
    ['last right does nothing', [0, 1, 2], 'f2', 1, null],
    ['first left does nothing', [0, 1, 2], 'f0', -1, null],
    ['last left goes between the first two', [0, 1, 2], 'f2', -1, 0.5],
    ['unknown field does nothing', [0, 1], 'nope', 1, null],
  ] as [string, number[], string, -1 | 1, number | null][])('%s', (_name, positions, id, direction, expected) => {
    expect(movedPosition(defs(...positions), id, direction)).toBe(expected);
  });

  it('sorts by position, ties in their earlier order', () => {
    expect(sortByPosition(defs(2, 1, 1, 0)).map((d) => d.id)).toEqual(['f3', 'f1', 'f2', 'f0']);
  });
});

describe('options and the field dialog', () => {
  it.each([
    ['["a","b"]', ['a', 'b']],
    ['[]', []],
    ['not json', []],
    ['{"a":1}', []],
    ['["a",2,null]', ['a']],
  ])('reads %s', (text, expected) => {
    expect(parseOptions(text)).toEqual(expected);
  });

  it('refuses a name of spaces and a dropdown without options; keeps one of a repeated option', () => {
    expect(canConfirmField({ name: '   ', type: 'text', options: [] })).toBe(false);
    expect(canConfirmField({ name: 'Mood', type: 'dropdown', options: [] })).toBe(false);
    expect(canConfirmField({ name: 'Mood', type: 'dropdown', options: ['calm'] })).toBe(true);
    expect(canConfirmField({ name: ' Day ', type: 'date', options: [] })).toBe(true);
    expect(withOption(withOption(['calm'], ' calm '), '  ')).toEqual(['calm']);
    expect(withOption(['calm'], 'Calm')).toEqual(['calm', 'Calm']);
  });
});
