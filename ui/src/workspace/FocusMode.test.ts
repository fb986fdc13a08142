import { describe, expect, it } from 'vitest';
import { focusWidthAt } from './FocusMode';

describe('the focus column width from the dragged edge', () => {
  it.each([
    [800, 1000, 60], // twice 300 of 1000
    [200, 1000, 60], // the left side counts the same
    [500, 1000, 30], // never narrower than 30
    [1000, 1000, 100],
    [1400, 1000, 100], // never wider than the window
    [733, 1000, 47], // to the nearest whole number
    [100, 0, 60], // a window without width keeps the default
  ])('at %d in %d answers %d', (x, width, pct) => {
    expect(focusWidthAt(x, width)).toBe(pct);
  });
});
