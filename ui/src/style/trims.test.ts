// Trim labels, the least inner margin for a page count and the inner-margin warnings.
import { describe, expect, it } from 'vitest';
import { PAGE_SIZES, isManuscriptSize, kdpFloorFor, kdpGutterWarning } from './trims';

describe('trims', () => {
  it('label inch trims by their inches and the others by their millimetres', () => {
    expect(Object.fromEntries(Object.entries(PAGE_SIZES).map(([key, size]) => [key, size.label]))).toEqual({
      us5x8: '5" × 8"',
      us5_25x8: '5.25" × 8"',
      us5_5x8_5: '5.5" × 8.5"',
      us6x9: '6" × 9"',
      kdp6_14x9_21: '6.14" × 9.21" (KDP)',
      bod135x215: '135 × 215 mm (BoD Pocket)',
      a5148x210: '148 × 210 mm (A5)',
      us_letter: '8.5" × 11" (US Letter)',
      a4210x297: '210 × 297 mm (A4)',
    });
    expect(Object.keys(PAGE_SIZES).filter(isManuscriptSize)).toEqual(['us_letter', 'a4210x297']);
  });

  it.each([
    [0, 0.375],
    [150, 0.375],
    [151, 0.5],
    [300, 0.5],
    [301, 0.625],
    [500, 0.625],
    [501, 0.75],
    [700, 0.75],
    [701, 0.875],
  ])('a book of %i pages needs an inner margin of %f"', (pages, floor) => {
    expect(kdpFloorFor(pages)).toBe(floor);
  });

  it.each([
    ['us6x9', 0.5, 300, null],
    ['us6x9', 0.45, 300, 'KDP Warning: Spine margin (0.450") is below minimum (0.500") for 300 pages.'],
    ['kdp6_14x9_21', 0.6, 301, 'KDP Warning: Spine margin (0.600") is below minimum (0.625") for 301 pages.'],
    ['a5148x210', 0.7, 300, 'BoD Warning: Spine margin (0.700") is below the recommended minimum (0.709", 18mm).'],
    ['bod135x215', 0.7087, 900, null],
    ['us_letter', 0.375, 100, null],
    [
      'a4210x297',
      0.4,
      300,
      'Inner margin (0.400") is below the 0.500" a print shop needs at 300 pages. Left as set, which is right for a thesis or a file submission — widen it yourself if this book is going to print.',
    ],
  ])('%s with an inner margin of %f" at %i pages warns %j', (size, inner, pages, warning) => {
    expect(kdpGutterWarning(inner, pages, size)).toBe(warning);
  });
});
