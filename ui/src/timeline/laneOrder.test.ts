// Reordering lanes: the drop place under the pointer, the plotlines' new positions, and the codex
// entry move of a drop among entry lanes.
import { describe, expect, it } from 'vitest';
import type { CodexEntry } from '../codex/records';
import { entryLaneMove, laneDropPlace, reorderedPlotlines } from './laneOrder';
import { NONE_LANE_ID } from './lanes';
import type { TimelinePlotline } from './records';

const pl = (id: string, position: number, name = id): TimelinePlotline => ({ id, name, color: '#000', position, codex_entry_id: null, created_at: '' });
const entry = (id: string, position: number) => ({ id, entry_type: 'character', name: id, position }) as CodexEntry;

describe('the drop place', () => {
  const rows = [
    { id: 'a', top: 0, bottom: 60 },
    { id: 'b', top: 60, bottom: 120 },
    { id: NONE_LANE_ID, top: 120, bottom: 180 },
  ];
  it.each([
    ['above all lanes', -10, { id: 'a', after: false }],
    ['the upper half of a lane', 10, { id: 'a', after: false }],
    ['the lower half of a lane', 50, { id: 'a', after: true }],
    ['the lower half of the catch-all lane', 170, { id: NONE_LANE_ID, after: false }],
    ['below all lanes, the catch-all last', 400, { id: NONE_LANE_ID, after: false }],
    ['over the dragged lane itself', 90, null],
  ])('%s', (_, y, drop) => {
    expect(laneDropPlace(rows, 'b', y)).toEqual(drop);
  });
  it('goes after the last lane below all when no catch-all lane is last', () => {
    expect(laneDropPlace(rows.slice(0, 2), 'a', 400)).toEqual({ id: 'b', after: true });
  });
});

describe('reordering plotlines', () => {
  const plotlines = [pl('a', 0), pl('b', 1), pl('c', 2)];
  const order = (list: TimelinePlotline[] | null) => list && list.map((p) => `${p.id}${p.position}`).join(' ');
  it.each([
    ['after another', 'a', { id: 'b', after: true }, 'b0 a1 c2'],
    ['before the first', 'c', { id: 'a', after: false }, 'c0 a1 b2'],
    ['at the catch-all lane: last', 'a', { id: NONE_LANE_ID, after: false }, 'b0 c1 a2'],
    ['where it already is', 'b', { id: 'a', after: true }, null],
  ])('%s', (_, dragged, drop, expected) => {
    expect(order(reorderedPlotlines(plotlines, dragged, drop))).toBe(expected);
  });
  it('renumbers gapped positions even when the order stays', () => {
    expect(order(reorderedPlotlines([pl('a', 0), pl('b', 4), pl('c', 9)], 'b', { id: 'a', after: true }))).toBe('a0 b1 c2');
  });
});

describe('moving an entry lane', () => {
  // d has no events, so no lane.
  const entries = [entry('a', 0), entry('b', 1), entry('d', 2), entry('c', 3)];
  const lanes = ['a', 'b', 'c'];
  it('moves to the index among the section without it and remembers the earlier one', () => {
    expect(entryLaneMove(entries, lanes, 'a', { id: 'c', after: true })).toMatchObject({ drop: { index: 3 }, earlierIndex: 0 });
    expect(entryLaneMove(entries, lanes, 'c', { id: 'a', after: false })).toMatchObject({ drop: { index: 0 }, earlierIndex: 3 });
  });
  it('puts a drop before the catch-all lane after the last other entry lane', () => {
    expect(entryLaneMove(entries, lanes, 'a', { id: NONE_LANE_ID, after: false })).toMatchObject({ drop: { index: 3 } });
    expect(entryLaneMove(entries, ['a', 'b'], 'b', { id: NONE_LANE_ID, after: false })).toBeNull();
  });
});
