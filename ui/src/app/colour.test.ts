// Colour conversions of the picker.
import { describe, expect, it } from 'vitest';
import { hexToHsv, hsvToHex, isHexColour } from './colour';

describe('colour', () => {
  it.each([
    [{ h: 0, s: 100, v: 100 }, '#ff0000'],
    [{ h: 120, s: 100, v: 100 }, '#00ff00'],
    [{ h: 240, s: 100, v: 50 }, '#000080'],
    [{ h: 360, s: 0, v: 100 }, '#ffffff'],
    [{ h: 30, s: 50, v: 80 }, '#cc9966'],
  ])('%o is %s', (hsv, hex) => {
    expect(hsvToHex(hsv)).toBe(hex);
  });

  it('reads back what it writes', () => {
    for (const hex of ['#3a7bd5', '#000000', '#ffffff', '#c0ffee']) {
      expect(hsvToHex(hexToHsv(hex))).toBe(hex);
    }
  });

  it('accepts only #rrggbb', () => {
    expect(['#A0b1C2', '#abc', 'abcdef', '#abcdeg', '#abcdef0'].map(isHexColour)).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
  });
});
