// The interface's own default style: the back end's default book design with eleven choices of
// its own (spelled-out chapter numbers under an ornamental rule, a black drop cap, the fleuron as
// scene-break glyph, flush verse, centred italic attributions, title pictures that fill the page,
// an English novel). Every function answers a fresh copy.
import type {
  AdvancedElementStyles,
  ElementStyle,
  PartPageConfig,
  ProjectStyleConfig,
  SpecialPagesConfig,
  SubheadingConfig,
} from './styleConfig';

// The plain block style, as the back end has it; `changes` are the few values that differ.
function blockStyle(changes: Partial<ElementStyle> = {}): ElementStyle {
  return {
    font_family: 'body',
    font_size_multiplier: 1,
    italic: false,
    bold: false,
    small_caps: false,
    line_height: 0,
    background_style: 'none',
    background_color: '',
    border_style: 'none',
    border_width: 1,
    border_color: '',
    border_radius: 0,
    alignment: 'left',
    margin_top: 1.2,
    margin_bottom: 1.2,
    padding_internal: 0.5,
    width_percent: 75,
    margin_left_em: 0,
    margin_right_em: 0,
    custom_font: null,
    ...changes,
  };
}

// A page's body and title block styles: the title in bold where `boldTitle`.
function pageStyles(body: Partial<ElementStyle> = {}, boldTitle = false) {
  return { body_style: blockStyle(body), title_style: blockStyle(boldTitle ? { bold: true } : {}) };
}

export function defaultPartPage(): PartPageConfig {
  return { title_over_image: true, text_color: '#FFFFFF', image_opacity: 100, title_scale: 1, title_position: 'top' };
}

export function defaultSpecialPages(): SpecialPagesConfig {
  return {
    title_page: { ...pageStyles(), image_fit: 'fill' },
    copyright: { position: 'bottom', font_size_pt: 8.5, include_year: true, preset: 'simple', ...pageStyles({ alignment: 'center' }) },
    dedication: { vertical_position: 'upper_third', ...pageStyles({ italic: true, alignment: 'center_block' }) },
    epigraph: { quote_width_pct: 65, show_rule_above_attribution: false, ...pageStyles({ italic: true }) },
    toc: {
      title_text: 'Contents',
      style: 'with_dots',
      show_page_numbers: true,
      show_chapter_numbers: true,
      ...pageStyles(),
      heading_depth: 'none',
    },
    foreword: { show_author_line: false, byline_name: '', include_in_toc: false, ...pageStyles({}, true) },
    about_author: { layout: 'prose', photo_position: 'left', photo_size_pct: 32, ...pageStyles({}, true) },
    also_by: { layout: 'list', ...pageStyles({}, true) },
    glossary: { term_bold: true, alphabetical_headers: true, ...pageStyles({}, true) },
    part: defaultPartPage(),
  };
}

function subheading(changes: Partial<SubheadingConfig>): SubheadingConfig {
  return {
    font_family: 'display',
    font_size_pt: 13,
    italic: false,
    bold: true,
    small_caps: false,
    alignment: 'left',
    space_above_em: 1.4,
    space_below_em: 0.4,
    rule_above: false,
    rule_below: false,
    rule_style: 'solid',
    custom_font: null,
    ...changes,
  };
}

export function defaultAdvancedElements(): AdvancedElementStyles {
  return {
    subheading: subheading({}),
    heading3: subheading({ font_family: 'body', font_size_pt: 11.5, italic: true, bold: false, space_above_em: 1, space_below_em: 0.3 }),
    blockquote: blockStyle({
      font_size_multiplier: 0.95,
      italic: true,
      border_style: 'left',
      border_width: 3,
      margin_top: 1.4,
      margin_bottom: 1.4,
      padding_internal: 0.7,
    }),
    attribution: blockStyle({ font_size_multiplier: 0.9, alignment: 'right', margin_top: 0, padding_internal: 0 }),
    verse: blockStyle({ line_height: 1.6, alignment: 'center_block', margin_top: 1.4, margin_bottom: 1.4 }),
    written_note: blockStyle({
      font_family: 'display',
      italic: true,
      background_style: 'tinted',
      border_style: 'left',
      border_width: 3,
      border_radius: 4,
      padding_internal: 0.8,
    }),
    conversation: blockStyle({ font_size_multiplier: 0.95, padding_internal: 0.4 }),
    inset_block: blockStyle({ background_style: 'tinted', border_style: 'solid', border_radius: 4, padding_internal: 1 }),
  };
}

export function defaultStyleConfig(): ProjectStyleConfig {
  return {
    body_font: 'ebgaramond',
    body_size_pt: 11,
    header_font: 'none',
    header_font_size: 20,
    custom_body_font: null,
    custom_header_font: null,
    chapter_header: {
      number_format: 'spelled_out',
      title_align: 'center',
      number_above_title: true,
      chapter_label: '',
      label_number_one_line: false,
      ornament: '\u2767',
      ornament_image: '',
      above: 'ornamental_rule',
      sink_pct: 25,
      chapter_image_position: 'Above Title',
      bg_cover_title_padding_pct: 15,
      bg_cover_content_gap_pct: 5,
      bg_cover_text_color: '#FFFFFF',
      bg_cover_image_opacity: 100,
      typography: {
        label_size_pt: 7,
        number_size_pt: 9,
        number_tracking_em: 0.15,
        label_tracking_em: 0.3,
        ornament_size_em: 1.5,
        ornament_rule_length_cm: 3,
        post_header_space_em: 1.65,
        post_header_space_pt: 33,
        image_gap_em: 0.5,
        number_size_em: 0.8,
        ornament_source: null,
      },
      title_bold: true,
      hide_title_with_image: false,
    },
    first_para: 'drop_cap',
    drop_cap: {
      lines: 3,
      color: '#000000ff',
      use_heading_font: true,
      letter_spacing_multiplier: 0.3,
      right_margin_em: 0.05,
      drop_cap_padding_top_em: null,
      cap_height_ratio: 1,
      bold: true,
    },
    small_caps: { enabled: false, word_count: 4, font_size_em: 0.95, letter_spacing_em: 0.04 },
    body_text: { para_style: 'indented', indent_em: 1.5, spacing_em: 0, line_height: 1.72, hyphenate: true, text_align: 'justify' },
    scene_break: {
      style: 'fleuron',
      custom_path: '',
      custom_glyph: '',
      spacing_em: 1.72,
      break_glyph: '\u2767',
      tracking_em: 0.3,
      ornament_size_em: 1,
    },
    special_blocks: {
      blockquote_margin_left_em: 2,
      blockquote_margin_right_em: 2,
      blockquote_font_size_scale: 0.95,
      verse_centered: true,
      verse_preserve_breaks: true,
      epigraph_italic: true,
      epigraph_align: 'center',
    },
    print_specs: {
      page_size: 'us6x9',
      margin_top_in: 0.875,
      margin_bottom_in: 1.25,
      margin_inner_in: 1.25,
      margin_outer_in: 0.75,
      running_headers: true,
      running_header_content: 'title_chapter',
      running_header_align: 'auto',
      header_font_size_pt: 9,
      header_italic: true,
      header_small_caps: false,
      header_separator: false,
      page_numbers: true,
      page_number_position: 'outer',
      chapter_opener_page_numbers: false,
      backmatter_page_numbers: true,
      header_verso_text: '',
      header_recto_text: '',
      header_center_text: '',
      has_bleed: false,
      bleed_size_in: 0.125,
      widow_orphan_control: false,
      widow_orphan_lines: 2,
      running_header_font: null,
      running_header_custom_font: null,
      force_odd_chapter_start: true,
      restart_numbering_at_chapter_one: true,
      print_in_colour: false,
    },
    colors: { text: '#1c1007', bg: '#fdf9f2', heading: '#2b1800', accent: '#7a3d00' },
    verse_style: { indent_em: 0, line_height: 1.6, centered: true, block_spacing_em: 1 },
    attribution_style: { font_size_scale: 0.9, align: 'center', italic: true },
    doc_image_size: 20,
    show_captions: true,
    special_pages: defaultSpecialPages(),
    advanced_elements: defaultAdvancedElements(),
    heading_scale: {
      h2_scale: 0.78,
      h3_scale: 0.65,
      h2_space_above_em: 1.5,
      h2_space_below_em: 0.5,
      h3_space_above_em: 0.8,
      h3_space_below_em: 0.2,
    },
    image: { figcaption_size_em: 0.85, max_height_vh: 92, body_image_margin_em: 1, chapter_sink_min_em: 2 },
    conversation: {
      received_bg: '#ebebeb',
      sent_bg: '#d7d7d7',
      bubble_padding_x_em: 1.1,
      bubble_padding_y_em: 0.45,
      bubble_radius_pt: 9,
      width_pct: 80,
      name_font_size_em: 0.8,
    },
    book_metadata: {
      title: '',
      subtitle: '',
      author: '',
      publisher: '',
      language: 'en',
      year: '',
      is_fiction: true,
      author_photo_path: '',
      cover_image_path: '',
      contact_info: '',
      isbn: '',
    },
    number_digits: 'auto',
    notes: { style: 'footnote' },
    citations: { enabled: false, style: 'apa', custom_csl_path: '', bibliography_title: '' },
    page_background: { image: '', fit: 'cover', extent: 'full_page', presence: 100, text_color: null },
    forced_edge: { image: '', inset_in: 0.25, reverse: false },
  };
}
