// The book design as the back end reads and writes it ("get_project_style", "save_project_style"):
// one record of thirty keys with its nested records, key for key as in its JSON form. Numbers
// arrive as the back end writes them and go back unchanged.

export type BuiltInFont =
  | 'atkinsonhyperlegible'
  | 'bebasneue'
  | 'biorhyme'
  | 'bodonimoda'
  | 'cardo'
  | 'chivo'
  | 'cinzel'
  | 'cormorantgaramond'
  | 'crimsonpro'
  | 'amiri'
  | 'ebgaramond'
  | 'gentiumbookplus'
  | 'ibarrarealnova'
  | 'inter'
  | 'jetbrainsmono'
  | 'leaguespartan'
  | 'librebaskerville'
  | 'lora'
  | 'marcellus'
  | 'montserrat'
  | 'opendyslexic'
  | 'oswald'
  | 'playfairdisplay'
  | 'sourceserif4'
  | 'spectral'
  | 'tinos'
  | 'unna'
  | 'worksans'
  | 'zillaslab';

export type HeaderFont = 'none' | BuiltInFont;
export type FirstPara = 'plain' | 'drop_cap' | 'raised_cap' | 'small_caps';
export type NumberDigits = 'auto' | 'western' | 'arabic' | 'persian';
export type SceneBreakStyle = 'whitespace' | 'asterisks' | 'asterism' | 'fleuron' | 'em_dashes' | 'custom';
export type ChapterNumberFormat = 'hidden' | 'arabic' | 'spelled_out' | 'roman' | 'uppercase';
export type ChapterAbove = 'nothing' | 'chapter_label' | 'ornamental_rule' | 'decorative_numeral';
export type PageSize =
  | 'us5x8'
  | 'us5_25x8'
  | 'us5_5x8_5'
  | 'us6x9'
  | 'kdp6_14x9_21'
  | 'bod135x215'
  | 'a5148x210'
  | 'us_letter'
  | 'a4210x297';
export type ParaStyle = 'indented' | 'block';

// A user font: its stem names its files and its entry in the custom-font manifest.
export interface CustomFontSpec {
  stem: string;
  display: string;
}

export interface ChapterHeaderTypography {
  label_size_pt: number;
  number_size_pt: number;
  number_tracking_em: number;
  label_tracking_em: number;
  ornament_size_em: number;
  ornament_rule_length_cm: number;
  post_header_space_em: number;
  post_header_space_pt: number;
  image_gap_em: number;
  number_size_em: number;
  ornament_source: string | null;
}

export interface ChapterHeaderConfig {
  number_format: ChapterNumberFormat;
  title_align: string;
  number_above_title: boolean;
  chapter_label: string;
  label_number_one_line: boolean;
  ornament: string;
  ornament_image: string;
  above: ChapterAbove;
  sink_pct: number;
  chapter_image_position: string;
  bg_cover_title_padding_pct: number;
  bg_cover_content_gap_pct: number;
  bg_cover_text_color: string;
  bg_cover_image_opacity: number;
  typography: ChapterHeaderTypography;
  title_bold: boolean;
  hide_title_with_image: boolean;
}

export interface DropCapConfig {
  lines: number;
  color: string;
  use_heading_font: boolean;
  letter_spacing_multiplier: number;
  right_margin_em: number;
  drop_cap_padding_top_em: number | null;
  cap_height_ratio: number;
  bold: boolean;
}

export interface SmallCapsConfig {
  enabled: boolean;
  word_count: number;
  font_size_em: number;
  letter_spacing_em: number;
}

export interface BodyTextConfig {
  para_style: ParaStyle;
  indent_em: number;
  spacing_em: number;
  line_height: number;
  hyphenate: boolean;
  text_align: string;
}

export interface SceneBreakConfig {
  style: SceneBreakStyle;
  custom_path: string;
  custom_glyph: string;
  spacing_em: number;
  // When not empty, drawn in place of the style's own mark.
  break_glyph: string;
  tracking_em: number;
  ornament_size_em: number;
}

export interface SpecializedBlocksConfig {
  blockquote_margin_left_em: number;
  blockquote_margin_right_em: number;
  blockquote_font_size_scale: number;
  verse_centered: boolean;
  verse_preserve_breaks: boolean;
  epigraph_italic: boolean;
  epigraph_align: string;
}

export interface PrintSpecsConfig {
  page_size: PageSize;
  margin_top_in: number;
  margin_bottom_in: number;
  margin_inner_in: number;
  margin_outer_in: number;
  running_headers: boolean;
  running_header_content: 'title_chapter' | 'both_title' | 'author_title' | 'title_only' | 'custom';
  running_header_align: 'auto' | 'center' | 'outside' | 'inside';
  header_font_size_pt: number;
  header_italic: boolean;
  header_small_caps: boolean;
  header_separator: boolean;
  page_numbers: boolean;
  page_number_position: 'outer' | 'center' | 'inner';
  chapter_opener_page_numbers: boolean;
  backmatter_page_numbers: boolean;
  header_verso_text: string;
  header_recto_text: string;
  header_center_text: string;
  has_bleed: boolean;
  bleed_size_in: number;
  widow_orphan_control: boolean;
  widow_orphan_lines: number;
  running_header_font: BuiltInFont | null;
  running_header_custom_font: CustomFontSpec | null;
  force_odd_chapter_start: boolean;
  restart_numbering_at_chapter_one: boolean;
  print_in_colour: boolean;
}

export interface ColorConfig {
  text: string;
  bg: string;
  heading: string;
  accent: string;
}

export interface VerseStyle {
  indent_em: number;
  line_height: number;
  centered: boolean;
  block_spacing_em: number;
}

export interface AttributionStyle {
  font_size_scale: number;
  align: string;
  italic: boolean;
}

// The block style of an advanced element or of a special page.
export interface ElementStyle {
  font_family: string;
  font_size_multiplier: number;
  italic: boolean;
  bold: boolean;
  small_caps: boolean;
  line_height: number;
  background_style: 'none' | 'tinted' | 'filled';
  background_color: string;
  border_style: 'none' | 'left' | 'solid' | 'dashed' | 'dotted';
  border_width: number;
  border_color: string;
  border_radius: number;
  alignment: 'left' | 'center' | 'right' | 'justified' | 'center_block';
  margin_top: number;
  margin_bottom: number;
  padding_internal: number;
  width_percent: number;
  margin_left_em: number;
  margin_right_em: number;
  custom_font: CustomFontSpec | null;
}

export interface SubheadingConfig {
  font_family: string;
  font_size_pt: number;
  italic: boolean;
  bold: boolean;
  small_caps: boolean;
  alignment: string;
  space_above_em: number;
  space_below_em: number;
  rule_above: boolean;
  rule_below: boolean;
  rule_style: 'solid' | 'dashed';
  custom_font: CustomFontSpec | null;
}

export interface AdvancedElementStyles {
  subheading: SubheadingConfig;
  heading3: SubheadingConfig;
  blockquote: ElementStyle;
  attribution: ElementStyle;
  verse: ElementStyle;
  written_note: ElementStyle;
  conversation: ElementStyle;
  inset_block: ElementStyle;
}

interface StyledPage {
  body_style: ElementStyle;
  title_style: ElementStyle;
}

export interface PartPageConfig {
  title_over_image: boolean;
  text_color: string;
  image_opacity: number;
  title_scale: number;
  title_position: 'top' | 'center' | 'bottom';
}

export interface SpecialPagesConfig {
  title_page: StyledPage & { image_fit: string };
  copyright: StyledPage & {
    position: 'top' | 'center' | 'bottom';
    font_size_pt: number;
    include_year: boolean;
    preset: 'simple' | 'full_legal' | 'creative_commons' | 'none';
  };
  dedication: StyledPage & { vertical_position: 'center' | 'upper_third' | 'lower_third' };
  epigraph: StyledPage & { quote_width_pct: number; show_rule_above_attribution: boolean };
  toc: StyledPage & {
    title_text: string;
    style: 'plain' | 'with_dots' | 'minimal';
    show_page_numbers: boolean;
    show_chapter_numbers: boolean;
    heading_depth: 'none' | 'level2' | 'level3';
  };
  foreword: StyledPage & { show_author_line: boolean; byline_name: string; include_in_toc: boolean };
  about_author: StyledPage & { layout: 'prose' | 'with_photo'; photo_position: 'left' | 'right' | 'above'; photo_size_pct: number };
  also_by: StyledPage & { layout: 'prose' | 'list' };
  glossary: StyledPage & { term_bold: boolean; alphabetical_headers: boolean };
  part: PartPageConfig;
}

export interface HeadingScaleConfig {
  h2_scale: number;
  h3_scale: number;
  h2_space_above_em: number;
  h2_space_below_em: number;
  h3_space_above_em: number;
  h3_space_below_em: number;
}

export interface ImageConfig {
  figcaption_size_em: number;
  max_height_vh: number;
  body_image_margin_em: number;
  chapter_sink_min_em: number;
}

export interface ConversationStyleConfig {
  received_bg: string;
  sent_bg: string;
  bubble_padding_x_em: number;
  bubble_padding_y_em: number;
  bubble_radius_pt: number;
  width_pct: number;
  name_font_size_em: number;
}

export interface BookMetadata {
  title: string;
  subtitle: string;
  author: string;
  publisher: string;
  language: string;
  year: string;
  is_fiction: boolean;
  author_photo_path: string;
  cover_image_path: string;
  contact_info: string;
  isbn: string;
}

export interface CitationsConfig {
  enabled: boolean;
  style: string;
  custom_csl_path: string;
  bibliography_title: string;
}

export interface PageBackgroundConfig {
  image: string;
  fit: 'cover' | 'contain';
  extent: 'full_page' | 'margins_only';
  presence: number;
  text_color: string | null;
}

export interface ForcedEdgeConfig {
  image: string;
  inset_in: number;
  reverse: boolean;
}

export interface ProjectStyleConfig {
  body_font: BuiltInFont;
  body_size_pt: number;
  header_font: HeaderFont;
  header_font_size: number;
  custom_body_font: CustomFontSpec | null;
  custom_header_font: CustomFontSpec | null;
  chapter_header: ChapterHeaderConfig;
  first_para: FirstPara;
  drop_cap: DropCapConfig;
  small_caps: SmallCapsConfig;
  body_text: BodyTextConfig;
  scene_break: SceneBreakConfig;
  special_blocks: SpecializedBlocksConfig;
  print_specs: PrintSpecsConfig;
  colors: ColorConfig;
  verse_style: VerseStyle;
  attribution_style: AttributionStyle;
  doc_image_size: number;
  show_captions: boolean;
  special_pages: SpecialPagesConfig;
  advanced_elements: AdvancedElementStyles;
  heading_scale: HeadingScaleConfig;
  image: ImageConfig;
  conversation: ConversationStyleConfig;
  book_metadata: BookMetadata;
  number_digits: NumberDigits;
  notes: { style: 'footnote' | 'endnote' };
  citations: CitationsConfig;
  page_background: PageBackgroundConfig;
  forced_edge: ForcedEdgeConfig;
}

// Any part of a record, nested records partly too (a preset names only what it changes).
export type DeepPartial<T> = T extends readonly unknown[] ? T : T extends object ? { [K in keyof T]?: DeepPartial<T[K]> } : T;
