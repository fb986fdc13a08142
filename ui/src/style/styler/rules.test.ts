// The styler's rules over the style: what a trim, a paragraph style, an initial, a lead-in and a
// scene-break style carry with them, when bleed is forced on, and what a few stored values show.
import { describe, expect, it } from 'vitest';
import { defaultStyleConfig } from '../defaults';
import type { ProjectStyleConfig } from '../styleConfig';
import {
  applyParaStyle,
  applyTrim,
  bleedForced,
  chapterPictureSize,
  chooseInitial,
  chooseSceneBreakStyle,
  edgeArtworkHeight,
  leadInOn,
  pageBackgroundPixels,
  setLeadIn,
  shownHeaderContent,
  shownInitial,
  shownLanguage,
} from './rules';

const style = (change: (c: ProjectStyleConfig) => void = () => {}) => {
  const config = defaultStyleConfig();
  change(config);
  return config;
};

describe('choices that carry others', () => {
  it('takes the type size, line height and four margins of a trim', () => {
    const config = style();
    applyTrim(config, 'kdp6_14x9_21');
    expect(config.print_specs.page_size).toBe('kdp6_14x9_21');
    expect(config.body_size_pt).toBe(11.5);
    expect(config.body_text.line_height).toBe(1.38);
    expect(config.print_specs).toMatchObject({ margin_top_in: 0.875, margin_bottom_in: 1.25, margin_inner_in: 1.25, margin_outer_in: 0.75 });
    applyTrim(config, 'a5148x210');
    expect(config.print_specs).toMatchObject({ margin_top_in: 0.5512, margin_bottom_in: 0.8661, margin_inner_in: 0.7087, margin_outer_in: 0.6299 });
    expect(config.body_size_pt).toBe(11);
  });

  it.each([
    ['block', 0, 1],
    ['indented', 1.5, 0],
  ] as const)('gives the %s paragraph style its indent %s and spacing %s', (para, indent, spacing) => {
    const config = style((c) => Object.assign(c.body_text, { indent_em: 3, spacing_em: 2 }));
    applyParaStyle(config, para);
    expect(config.body_text).toMatchObject({ para_style: para, indent_em: indent, spacing_em: spacing });
  });

  it('empties the preset glyph whenever a scene-break style is picked, the same one too', () => {
    const config = style();
    expect(config.scene_break.break_glyph).toBe('\u2767');
    chooseSceneBreakStyle(config, 'fleuron');
    expect(config.scene_break).toMatchObject({ style: 'fleuron', break_glyph: '' });
  });
});

describe('the first paragraph', () => {
  it.each([
    // stored first_para, stored enabled → shown initial, lead-in shown
    ['small_caps', false, 'plain', true],
    ['small_caps', true, 'plain', true],
    ['plain', true, 'plain', true],
    ['drop_cap', false, 'drop_cap', false],
    ['raised_cap', true, 'raised_cap', true],
  ] as const)('shows a stored %s with the lead-in %s as %s, lead-in %s', (firstPara, enabled, initial, leadIn) => {
    const config = style((c) => {
      c.first_para = firstPara;
      c.small_caps.enabled = enabled;
    });
    expect(shownInitial(config)).toBe(initial);
    expect(leadInOn(config)).toBe(leadIn);
  });

  it('keeps the lead-in of a stored "small_caps" when an initial is picked', () => {
    const config = style((c) => void (c.first_para = 'small_caps'));
    chooseInitial(config, 'drop_cap');
    expect(config.first_para).toBe('drop_cap');
    expect(config.small_caps.enabled).toBe(true);
  });

  it('leaves the lead-in off when an initial is picked without it', () => {
    const config = style((c) => void (c.first_para = 'plain'));
    chooseInitial(config, 'raised_cap');
    expect(config).toMatchObject({ first_para: 'raised_cap', small_caps: { enabled: false } });
  });

  it.each([true, false])('stores "plain" when the lead-in of a stored "small_caps" is switched %s', (on) => {
    const config = style((c) => void (c.first_para = 'small_caps'));
    setLeadIn(config, on);
    expect(config.first_para).toBe('plain');
    expect(config.small_caps.enabled).toBe(on);
    expect(leadInOn(config)).toBe(on);
  });

  it('keeps the initial when the lead-in is switched', () => {
    const config = style((c) => void (c.first_para = 'drop_cap'));
    setLeadIn(config, true);
    expect(config).toMatchObject({ first_para: 'drop_cap', small_caps: { enabled: true } });
  });
});

describe('the bleed switch', () => {
  it.each([
    ['nothing runs to the edge', () => {}, false],
    ['a page background picture', (c: ProjectStyleConfig) => void (c.page_background.image = 'paper.png'), true],
    ['a page background of spaces only', (c: ProjectStyleConfig) => void (c.page_background.image = '  '), false],
    ['fore-edge art', (c: ProjectStyleConfig) => void (c.forced_edge.image = 'edge.png'), true],
    ['a cream page printed in colour', (c: ProjectStyleConfig) => Object.assign(c.print_specs, { print_in_colour: true }), true],
    ['a cream page printed in black and white', (c: ProjectStyleConfig) => Object.assign(c.print_specs, { print_in_colour: false }), false],
    ['a white page "#FFF" in colour', (c: ProjectStyleConfig) => (c.print_specs.print_in_colour = true) && (c.colors.bg = ' #FFF '), false],
    ['a white page "##ffffff" in colour', (c: ProjectStyleConfig) => (c.print_specs.print_in_colour = true) && (c.colors.bg = '##ffffff'), false],
    ['an empty page colour in colour', (c: ProjectStyleConfig) => (c.print_specs.print_in_colour = true) && (c.colors.bg = ''), false],
  ])('is forced on by %s: %s', (_what, change, forced) => {
    expect(bleedForced(style(change as (c: ProjectStyleConfig) => void))).toBe(forced);
  });
});

describe('values shown other than stored', () => {
  it('offers "title_only" as the "both_title" entry', () => {
    expect(shownHeaderContent(style((c) => void (c.print_specs.running_header_content = 'title_only')))).toBe('both_title');
    expect(shownHeaderContent(style((c) => void (c.print_specs.running_header_content = 'custom')))).toBe('custom');
  });

  it('shows an empty book language as "en"', () => {
    expect(shownLanguage(style((c) => void (c.book_metadata.language = '')))).toBe('en');
    expect(shownLanguage(style((c) => void (c.book_metadata.language = 'de-CH')))).toBe('de-CH');
  });

  it('asks for pictures sized to the trim plus bleed at 300 dpi', () => {
    const config = style((c) => applyTrim(c, 'us6x9'));
    expect(pageBackgroundPixels(config)).toEqual({ width: 1838, height: 2775 });
    expect(edgeArtworkHeight(config)).toBe(2700);
  });
});

describe('the chapter picture size', () => {
  it.each([
    ['55', 55],
    [' 55 ', 55],
    ['54.6', 55],
    ['5', 10],
    ['250', 100],
    ['-3', 10],
    ['', null],
    ['wide', null],
  ])('stores %j as %j', (typed, stored) => {
    expect(chapterPictureSize(typed)).toBe(stored);
  });
});
