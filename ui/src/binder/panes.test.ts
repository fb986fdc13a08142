import { describe, expect, it } from 'vitest';
import { paneWidth } from './PaneEdge';
import { keptSynopsisHeight } from './synopsisHeight';

describe('the kept synopsis height', () => {
  it.each([
    ['240', 240],
    ['180.5', 180.5],
    [null, null],
    ['', null],
    ['0', null],
    ['-30', null],
    ['tall', null],
    ['Infinity', null],
  ])('%s reads as %s', (stored, height) => {
    expect(keptSynopsisHeight(stored)).toBe(height);
  });
});

describe('a dragged pane width', () => {
  it.each([
    [300, 1400, 300],
    [100, 1400, 180], // never narrower than 180
    [900, 1400, 700], // never wider than half the window
    [250, 300, 180], // a narrow window still leaves the least width
    [250.6, 1400, 251],
  ])('%d in a window %d wide is %d', (wanted, windowWidth, width) => {
    expect(paneWidth(wanted, windowWidth)).toBe(width);
  });
});
