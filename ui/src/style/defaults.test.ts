// The interface default against the back end's own default style (its written fixture): the same
// keys in the same order everywhere, differing in exactly the eleven values the interface chooses.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { defaultAdvancedElements, defaultPartPage, defaultSpecialPages, defaultStyleConfig } from './defaults';

const BACK_END_DEFAULT = fileURLToPath(new URL('../../../style/tests/data/default_style.compact.json', import.meta.url));

const INTERFACE_CHOICES: [path: string, value: unknown][] = [
  ['chapter_header.number_format', 'spelled_out'],
  ['chapter_header.above', 'ornamental_rule'],
  ['drop_cap.color', '#000000ff'],
  ['scene_break.break_glyph', '\u2767'],
  ['verse_style.indent_em', 0],
  ['verse_style.line_height', 1.6],
  ['attribution_style.align', 'center'],
  ['attribution_style.italic', true],
  ['special_pages.title_page.image_fit', 'fill'],
  ['book_metadata.language', 'en'],
  ['book_metadata.is_fiction', true],
];

function set(record: Record<string, any>, path: string, value: unknown): void {
  const keys = path.split('.');
  const last = keys.pop()!;
  keys.reduce((r, k) => r[k], record)[last] = value;
}

describe('the interface default style', () => {
  it("is the back end's default, key for key in its order, but for the interface's eleven choices", () => {
    const expected = JSON.parse(readFileSync(BACK_END_DEFAULT, 'utf8'));
    for (const [path, value] of INTERFACE_CHOICES) set(expected, path, value);
    // Compared as text, so that the order of the keys counts too.
    expect(JSON.stringify(defaultStyleConfig(), null, 1)).toBe(JSON.stringify(expected, null, 1));
  });

  it('hands out fresh copies, its pieces equal to the parts of the whole', () => {
    const a = defaultStyleConfig();
    a.special_pages.part.text_color = '#000000';
    a.advanced_elements.blockquote.italic = false;
    const b = defaultStyleConfig();
    expect(b.special_pages.part).toEqual(defaultPartPage());
    expect(b.special_pages).toEqual(defaultSpecialPages());
    expect(b.advanced_elements).toEqual(defaultAdvancedElements());
    expect(defaultPartPage()).toEqual({ title_over_image: true, text_color: '#FFFFFF', image_opacity: 100, title_scale: 1, title_position: 'top' });
  });
});
