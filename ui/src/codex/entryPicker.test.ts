// Where the entry picker's panel opens beside its button.
import { describe, expect, it } from 'vitest';
import { pickerPlacement } from './CodexEntryPicker';

const win = { width: 1000, height: 800 };
const button = (top: number, left = 100, width = 200) => ({ top, bottom: top + 30, left, width });

describe('the entry picker’s panel', () => {
  it.each([
    ['below with room', button(100), { top: 134, left: 100, width: 240, maxHeight: 480 }],
    ['above when under 220 below and more above', button(600), { bottom: 204, maxHeight: 480 }],
    ['above, its height the room there', button(300, 100, 200), { top: 334, maxHeight: 458 }],
    ['kept 8 inside the right edge and 340 wide at most', button(100, 900, 400), { left: 652, width: 340 }],
    ['kept 8 inside the left edge', button(100, -20), { left: 8 }],
  ])('%s', (_name, at, expected) => {
    expect(pickerPlacement(at, win)).toMatchObject(expected);
  });

  it('stays at least 120 high on a short window, but never over 60 % of it', () => {
    expect(pickerPlacement(button(100), { width: 1000, height: 250 })).toMatchObject({ top: 134, maxHeight: 120 });
    expect(pickerPlacement(button(40), { width: 1000, height: 180 })).toMatchObject({ top: 74, maxHeight: 108 });
    expect(pickerPlacement(button(40), { width: 1000, height: 333 })).toMatchObject({ maxHeight: 200 });
  });
});
