// The print trims the styler offers, with the type size, leading and margins recommended for
// each, the paragraph styles, and the least inner margin a print shop needs for a page count.
import type { PageSize, ParaStyle } from './styleConfig';

export interface PageSizeSpec {
  width: number;
  height: number;
  label: string;
}

const inches = (width: number, height: number, suffix = ''): PageSizeSpec => ({
  width,
  height,
  label: `${width}" \u00d7 ${height}"${suffix}`,
});

export const PAGE_SIZES: Readonly<Record<PageSize, PageSizeSpec>> = {
  us5x8: inches(5, 8),
  us5_25x8: inches(5.25, 8),
  us5_5x8_5: inches(5.5, 8.5),
  us6x9: inches(6, 9),
  kdp6_14x9_21: inches(6.14, 9.21, ' (KDP)'),
  bod135x215: { width: 5.315, height: 8.4646, label: '135 \u00d7 215 mm (BoD Pocket)' },
  a5148x210: { width: 5.8268, height: 8.2677, label: '148 \u00d7 210 mm (A5)' },
  us_letter: inches(8.5, 11, ' (US Letter)'),
  a4210x297: { width: 8.2677, height: 11.6929, label: '210 \u00d7 297 mm (A4)' },
};

// Manuscript pages: a thesis or a file handed in, not a bound book.
export function isManuscriptSize(size: string): boolean {
  return size === 'us_letter' || size === 'a4210x297';
}

// Sizes in points, margins in inches. The chapter-title size is a recommendation only.
export interface TrimSpec {
  body_size_pt: number;
  h1_size_pt: number;
  line_height: number;
  margin_top_in: number;
  margin_bottom_in: number;
  margin_inner_in: number;
  margin_outer_in: number;
}

const trim = (
  body_size_pt: number,
  h1_size_pt: number,
  line_height: number,
  [margin_top_in, margin_bottom_in, margin_inner_in, margin_outer_in]: [number, number, number, number],
): TrimSpec => ({ body_size_pt, h1_size_pt, line_height, margin_top_in, margin_bottom_in, margin_inner_in, margin_outer_in });

export const TRIM_SPECS: Readonly<Record<PageSize, TrimSpec>> = {
  us5x8: trim(10.5, 20, 1.32, [0.625, 0.875, 1, 0.5]),
  us5_25x8: trim(10.5, 20, 1.32, [0.625, 0.875, 1, 0.5625]),
  us5_5x8_5: trim(11, 22, 1.35, [0.75, 1, 1.125, 0.625]),
  us6x9: trim(11.5, 24, 1.38, [0.875, 1.25, 1.25, 0.75]),
  kdp6_14x9_21: trim(11.5, 24, 1.38, [0.875, 1.25, 1.25, 0.75]),
  bod135x215: trim(11, 22, 1.35, [0.5906, 1.0236, 0.7087, 0.5906]),
  a5148x210: trim(11, 22, 1.35, [0.5512, 0.8661, 0.7087, 0.6299]),
  us_letter: trim(12, 16, 2, [1, 1, 1.5, 1]),
  a4210x297: trim(12, 16, 2, [1, 1, 1.5, 1]),
};

export const PARA_SPECS: Readonly<Record<ParaStyle, { indent_em: number; spacing_em: number }>> = {
  indented: { indent_em: 1.5, spacing_em: 0 },
  block: { indent_em: 0, spacing_em: 1 },
};

// The least inner margin in inches for a page count; a count on a bound takes the lower value.
export function kdpFloorFor(pages: number): number {
  if (pages > 700) return 0.875;
  if (pages > 500) return 0.75;
  if (pages > 300) return 0.625;
  if (pages > 150) return 0.5;
  return 0.375;
}

// The inner margin of the two pocket trims printed on demand in Europe: 18 mm.
const BOD_SPINE_MIN_IN = 0.7087;

const inch = (value: number) => `${value.toFixed(3)}"`;

// The warning about an inner margin too narrow for the trim and page count, or null.
export function kdpGutterWarning(inner: number, pages: number, size: string): string | null {
  if (isManuscriptSize(size)) {
    const floor = kdpFloorFor(pages);
    if (inner >= floor) return null;
    return (
      `Inner margin (${inch(inner)}) is below the ${inch(floor)} a print shop needs at ${pages} pages. ` +
      'Left as set, which is right for a thesis or a file submission \u2014 widen it yourself if this book is going to print.'
    );
  }
  if (size === 'bod135x215' || size === 'a5148x210') {
    if (inner >= BOD_SPINE_MIN_IN) return null;
    return `BoD Warning: Spine margin (${inch(inner)}) is below the recommended minimum (${inch(BOD_SPINE_MIN_IN)}, 18mm).`;
  }
  const floor = kdpFloorFor(pages);
  if (inner >= floor) return null;
  return `KDP Warning: Spine margin (${inch(inner)}) is below minimum (${inch(floor)}) for ${pages} pages.`;
}
