// The book-styled style sheet follows the project style.
import { describe, expect, it } from 'vitest';
import { bookStyleSheet, headingFontStack, isRtlLanguage, orderedListStyle, rgba } from '../bookStyleSheet';

function sheet(style: Record<string, unknown>): string {
  return bookStyleSheet({
    style,
    bodyStack: 'Body',
    headingStack: 'Heading',
    scope: '.tiptap-editor',
    pictureAddress: (name) => `asset:/${name}`,
  });
}

describe('book style sheet', () => {
  it('starts with its comment line and scopes its rules', () => {
    const css = sheet({});
    expect(css.split('\n')[0]).toBe('/* \u2550\u2550 Book Extension CSS \u2014 generated from ProjectStyleConfig \u2550\u2550 */');
    expect(css).toContain('.tiptap-editor p:not(:first-child) { text-indent: 0em; }');
  });

  it.each([
    [{ body_text: { para_style: 'block', spacing_em: 0.2, indent_em: 1.5 } }, '.tiptap-editor p { margin: 0; text-indent: 0; margin-top: 0.6em; }'],
    [{ body_text: { para_style: 'indented', indent_em: 1.5 } }, '.tiptap-editor p:not(:first-child) { text-indent: 1.5em; }'],
    [{ drop_cap: { lines: 4 } }, 'font-size: 4.8em; line-height: 0.59;'],
    [{ drop_cap: { lines: 1 } }, 'font-size: 2.4em; line-height: 0.85;'],
    [{ number_digits: 'auto', book_metadata: { language: 'ar-EG' } }, 'list-style: arabic-indic;'],
    [{ number_digits: 'persian' }, 'list-style: persian;'],
    [{ scene_break: { style: 'asterism' } }, 'content: "\u2042";'],
    [{ conversation: { width_pct: 70, bubble_radius_pt: 9 } }, 'margin-inline-end: 30%;'],
  ])('%j gives %s', (style, rule) => {
    expect(sheet(style)).toContain(rule);
  });

  it('keeps centred and right-aligned paragraphs unindented, as in the export', () => {
    expect(sheet({ body_text: { para_style: 'indented', indent_em: 1 } })).toContain(
      '.tiptap-editor p[style*="text-align: center"], .tiptap-editor p[style*="text-align:center"]',
    );
  });

  it('shows a custom scene-break picture as the background and no glyph', () => {
    const css = sheet({ scene_break: { style: 'custom', custom_path: 'orn.png', custom_glyph: '~' } });
    expect(css).toContain('background: url("asset:/orn.png") center / contain no-repeat;');
    expect(css).toContain('hr.se-scene-break::after { content: "";');
  });

  it.each([
    ['#7a3d00', 0.06, 'rgba(122,61,0,0.06)'],
    ['#abc', 1, 'rgba(170,187,204,1)'],
    [' ##7A3D00 ', 1, 'rgba(122,61,0,1)'],
    ['12zz56', 1, 'rgba(18,60,86,1)'],
    ['#abcd', 1, 'rgba(120,60,0,1)'],
  ])('rgba(%s, %s) = %s', (colour, alpha, expected) => {
    expect(rgba(colour, alpha)).toBe(expected);
  });

  it.each([
    [{ header_font: 'bebasneue' }, "'Bebas Neue', Impact, sans-serif"],
    [{ header_font: 'none' }, 'Body'],
  ])('heading stack of %j is %s', (style, expected) => {
    expect(headingFontStack(style, 'Body')).toBe(expected);
  });

  it.each([['ar', true], ['he-IL', true], ['fa_IR', true], ['arn', false], ['en', false]])(
    'language %s reads right to left: %s',
    (language, rtl) => {
      expect(isRtlLanguage(language)).toBe(rtl);
      expect(orderedListStyle({ number_digits: 'western' })).toBe('decimal');
    },
  );
});
