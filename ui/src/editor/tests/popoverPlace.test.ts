// Where a popover stands in the window: below its place, above it, or pushed up to end inside.
import { describe, expect, it } from 'vitest';
import { fitPlace } from '../popoverPlace';

const WINDOW = { width: 1280, height: 720 };

describe('a popover in the window', () => {
  it.each([
    ['below its place when it fits there', { left: 100, top: 200 }, { width: 300, height: 400 }, { left: 100, top: 200 }],
    ['moved left to end inside the window', { left: 1200, top: 200 }, { width: 300, height: 100 }, { left: 972, top: 200 }],
    ['above its place when it fits only there', { left: 100, top: 600 }, { width: 300, height: 400 }, { left: 100, top: 164 }],
    ['as low as it can stand when it fits on neither side', { left: 100, top: 400 }, { width: 300, height: 600 }, { left: 100, top: 112 }],
    ['at the top when it is as tall as the window allows', { left: 100, top: 400 }, { width: 300, height: 704 }, { left: 100, top: 8 }],
  ])('stands %s', (_case, place, size, expected) => {
    expect(fitPlace(place, size, WINDOW)).toEqual(expected);
  });
});
