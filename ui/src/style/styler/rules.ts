// The rules the styler applies when the author changes a setting that carries others with it, and
// how a few stored values are shown: a trim brings its type and margins, a paragraph style its
// indent and spacing, a scene-break style clears the preset's glyph; the first paragraph's initial
// and lead-in are one choice on screen and two fields in the style.
import { PAGE_SIZES, PARA_SPECS, TRIM_SPECS } from '../trims';
import type { FirstPara, PageSize, ParaStyle, ProjectStyleConfig, SceneBreakStyle } from '../styleConfig';

export function applyTrim(config: ProjectStyleConfig, size: PageSize): void {
  const trim = TRIM_SPECS[size];
  if (!trim) return;
  config.print_specs.page_size = size;
  config.body_size_pt = trim.body_size_pt;
  config.body_text.line_height = trim.line_height;
  config.print_specs.margin_top_in = trim.margin_top_in;
  config.print_specs.margin_bottom_in = trim.margin_bottom_in;
  config.print_specs.margin_inner_in = trim.margin_inner_in;
  config.print_specs.margin_outer_in = trim.margin_outer_in;
}

export function applyParaStyle(config: ProjectStyleConfig, style: ParaStyle): void {
  const para = PARA_SPECS[style];
  if (!para) return;
  config.body_text.para_style = style;
  config.body_text.indent_em = para.indent_em;
  config.body_text.spacing_em = para.spacing_em;
}

export type Initial = Exclude<FirstPara, 'small_caps'>;

// A stored "small_caps" is no initial with the lead-in on.
export function shownInitial(config: ProjectStyleConfig): Initial {
  return config.first_para === 'small_caps' ? 'plain' : config.first_para;
}

export function leadInOn(config: ProjectStyleConfig): boolean {
  return config.small_caps.enabled || config.first_para === 'small_caps';
}

// Choosing an initial keeps the lead-in as it shows.
export function chooseInitial(config: ProjectStyleConfig, initial: Initial): void {
  if (leadInOn(config)) config.small_caps.enabled = true;
  config.first_para = initial;
}

export function setLeadIn(config: ProjectStyleConfig, on: boolean): void {
  config.small_caps.enabled = on;
  if (config.first_para === 'small_caps') config.first_para = 'plain';
}

export function hasInitial(config: ProjectStyleConfig): boolean {
  const initial = shownInitial(config);
  return initial === 'drop_cap' || initial === 'raised_cap';
}

// The mark a preset stored for its style would hide the one the author picks.
export function chooseSceneBreakStyle(config: ProjectStyleConfig, style: SceneBreakStyle): void {
  config.scene_break.style = style;
  config.scene_break.break_glyph = '';
}

const blank = (text: string | null | undefined) => !text || text.trim() === '';

// White, or no colour at all: "#fff", "FFFFFF", "" and the like.
export function isWhitePage(colour: string): boolean {
  const hex = colour.trim().replace(/^#+/, '').toLowerCase();
  return hex === '' || hex === 'fff' || hex === 'ffffff';
}

// The print book carries bleed whatever the switch says: art runs to the page's edge.
export function bleedForced(config: ProjectStyleConfig): boolean {
  return (
    !blank(config.page_background?.image) ||
    !blank(config.forced_edge?.image) ||
    (config.print_specs.print_in_colour && !isWhitePage(config.colors.bg))
  );
}

export function bleedOn(config: ProjectStyleConfig): boolean {
  return config.print_specs.has_bleed || bleedForced(config);
}

// "title_only" sets the same header as "both_title" and is offered as that entry.
export function shownHeaderContent(config: ProjectStyleConfig): string {
  const content = config.print_specs.running_header_content;
  return content === 'title_only' ? 'both_title' : content;
}

// An empty book language is English.
export function shownLanguage(config: ProjectStyleConfig): string {
  return config.book_metadata.language === '' ? 'en' : config.book_metadata.language;
}

function trimOf(config: ProjectStyleConfig) {
  return PAGE_SIZES[config.print_specs.page_size] ?? PAGE_SIZES.us6x9;
}

// The page background picture's size in pixels: the trim plus bleed (outer edge once, head and
// foot both) at 300 dpi.
export function pageBackgroundPixels(config: ProjectStyleConfig): { width: number; height: number } {
  const { width, height } = trimOf(config);
  const bleed = config.print_specs.bleed_size_in;
  return { width: Math.round((width + bleed) * 300), height: Math.round((height + 2 * bleed) * 300) };
}

// The fore-edge picture's height in pixels: the trim height at 300 dpi.
export function edgeArtworkHeight(config: ProjectStyleConfig): number {
  return Math.round(trimOf(config).height * 300);
}

export const CHAPTER_PICTURE_MIN = 10;
export const CHAPTER_PICTURE_MAX = 100;

// The chapter picture width the dialog stores: a whole number of per cent from 10 to 100, or null
// for a text that is no number.
export function chapterPictureSize(typed: string): number | null {
  const value = Number(typed.trim());
  if (typed.trim() === '' || !Number.isFinite(value)) return null;
  return Math.min(CHAPTER_PICTURE_MAX, Math.max(CHAPTER_PICTURE_MIN, Math.round(value)));
}
