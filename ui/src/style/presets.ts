// The 26 built-in presets: each is named by the few choices that give it its face (fonts, first
// paragraph, scene break, chapter number, colours) and completed with the details of its
// character, then laid over a fresh interface default. Also their black-and-white form and how
// a preset, built-in or saved, is laid over the style the author has.
import { deepMerge } from './deepMerge';
import { defaultStyleConfig } from './defaults';
import type {
  BuiltInFont,
  ChapterAbove,
  ChapterNumberFormat,
  DeepPartial,
  FirstPara,
  HeaderFont,
  ProjectStyleConfig,
  SceneBreakStyle,
} from './styleConfig';

type StylePart = DeepPartial<ProjectStyleConfig>;

// What names a preset, in the order of its columns: body font, heading font and size, the first
// paragraph as written, scene break, chapter number and what stands above the title, the colours
// text, bg, heading and accent, and the running headers' font.
type Face = [
  body: BuiltInFont,
  heading: HeaderFont,
  headingSize: number,
  firstPara: FirstPara,
  sceneBreak: SceneBreakStyle,
  number: ChapterNumberFormat,
  above: ChapterAbove,
  colours: [text: string, bg: string, heading: string, accent: string],
  runningHeader: BuiltInFont,
];

function face([body, heading, size, firstPara, sceneBreak, number, above, [text, bg, headingColour, accent], running]: Face): StylePart {
  return {
    body_font: body,
    header_font: heading,
    header_font_size: size,
    first_para: firstPara,
    drop_cap: { color: accent },
    scene_break: { style: sceneBreak, break_glyph: '' },
    chapter_header: { number_format: number, above },
    colors: { text, bg, heading: headingColour, accent },
    print_specs: { running_header_font: running },
  };
}

// Details that families of presets share.
const bookish: StylePart = {
  body_text: { para_style: 'indented', indent_em: 1.5, spacing_em: 0, line_height: 1.5, hyphenate: true, text_align: 'justify' },
  drop_cap: { lines: 3, use_heading_font: true, bold: false },
  chapter_header: {
    title_align: 'center',
    sink_pct: 28,
    typography: { label_size_pt: 7.5, number_size_pt: 10, number_tracking_em: 0.2, label_tracking_em: 0.3, post_header_space_em: 2 },
  },
  scene_break: { spacing_em: 1.5, ornament_size_em: 1.1 },
};

const clean: StylePart = {
  body_text: { para_style: 'indented', indent_em: 1.2, spacing_em: 0, line_height: 1.45, hyphenate: true, text_align: 'justify' },
  drop_cap: { lines: 2, use_heading_font: true, bold: true },
  chapter_header: {
    title_align: 'left',
    sink_pct: 18,
    typography: { label_size_pt: 7, number_size_pt: 11, number_tracking_em: 0.1, label_tracking_em: 0.2, post_header_space_em: 1.8 },
  },
  scene_break: { spacing_em: 1.4, ornament_size_em: 1 },
};

const screen: StylePart = {
  body_text: { para_style: 'block', indent_em: 0, spacing_em: 1, line_height: 1.6, hyphenate: false, text_align: 'left' },
  drop_cap: { lines: 2, use_heading_font: true, bold: true },
  chapter_header: {
    title_align: 'left',
    sink_pct: 12,
    typography: { label_size_pt: 8, number_size_pt: 10, number_tracking_em: 0.1, label_tracking_em: 0.15, post_header_space_em: 1.5 },
  },
  scene_break: { spacing_em: 2, ornament_size_em: 1 },
};

const preset = (faceOf: Face, ...details: StylePart[]): StylePart => details.reduce<StylePart>((part, d) => deepMerge(part, d), face(faceOf));

const warm: Face[7] = ['#1c1007', '#fdf9f2', '#2b1800', '#5c3a1a'];

// The presets as written, in the order they are offered.
const WRITTEN: Record<string, StylePart> = {
  Meridian: preset(
    ['sourceserif4', 'leaguespartan', 22, 'small_caps', 'asterisks', 'arabic', 'nothing', ['#1a1a2e', '#f8f8fc', '#0d1b2a', '#1a3a5c'], 'leaguespartan'],
    clean,
    { small_caps: { word_count: 4, font_size_em: 0.92, letter_spacing_em: 0.08 }, chapter_header: { typography: { number_size_pt: 12 } } },
  ),
  Scribe: preset(
    ['ebgaramond', 'ebgaramond', 24, 'drop_cap', 'fleuron', 'arabic', 'ornamental_rule', warm, 'ebgaramond'],
    bookish,
    { drop_cap: { lines: 3, color: '#5c3a1a' }, body_text: { line_height: 1.55 }, chapter_header: { typography: { ornament_size_em: 1.6 } } },
  ),
  Oxford: preset(
    ['ibarrarealnova', 'none', 20, 'plain', 'asterisks', 'roman', 'decorative_numeral', ['#1c1007', '#fdf9f2', '#2b1800', '#2b2b2b'], 'ibarrarealnova'],
    bookish,
    {
      drop_cap: { color: '#2b2b2b' },
      chapter_header: { sink_pct: 30, typography: { number_size_pt: 14, number_tracking_em: 0.1 } },
      print_specs: { header_small_caps: true, header_italic: false },
    },
  ),
  Kindred: preset(
    ['spectral', 'biorhyme', 22, 'small_caps', 'fleuron', 'arabic', 'ornamental_rule', ['#1c1007', '#fdf9f2', '#3a2010', '#7a5c3a'], 'biorhyme'],
    bookish,
    { small_caps: { word_count: 3, letter_spacing_em: 0.06 }, body_text: { line_height: 1.55 } },
  ),
  Trace: preset(
    ['inter', 'worksans', 20, 'plain', 'whitespace', 'arabic', 'nothing', ['#1a1a1a', '#ffffff', '#111111', '#3d7a8a'], 'worksans'],
    screen,
  ),
  Decal: preset(
    ['chivo', 'bebasneue', 28, 'small_caps', 'em_dashes', 'arabic', 'decorative_numeral', ['#0a0a0a', '#ffffff', '#000000', '#c0392b'], 'chivo'],
    clean,
    {
      small_caps: { word_count: 5, letter_spacing_em: 0.1 },
      chapter_header: { title_align: 'left', typography: { number_size_pt: 18, number_tracking_em: 0.05 } },
    },
  ),
  Artisan: preset(
    ['cardo', 'cardo', 22, 'drop_cap', 'fleuron', 'arabic', 'ornamental_rule', ['#1c1007', '#fdf9f2', '#2b1800', '#4a2c0a'], 'cardo'],
    bookish,
    { drop_cap: { lines: 4 }, body_text: { line_height: 1.5 } },
  ),
  Artistic: preset(
    ['unna', 'playfairdisplay', 26, 'small_caps', 'asterism', 'roman', 'decorative_numeral', ['#1a0a1a', '#fdf8fd', '#3d1a3d', '#7a3d6b'], 'playfairdisplay'],
    bookish,
    {
      small_caps: { word_count: 4, letter_spacing_em: 0.07 },
      chapter_header: { title_bold: false, typography: { number_size_pt: 16, ornament_size_em: 1.4 } },
      scene_break: { ornament_size_em: 1.3 },
    },
  ),
  Classic: preset(
    ['librebaskerville', 'librebaskerville', 20, 'drop_cap', 'asterisks', 'spelled_out', 'decorative_numeral', ['#1c1007', '#fdf9f2', '#2b1800', '#1c1007'], 'librebaskerville'],
    bookish,
    { drop_cap: { lines: 3 }, body_text: { line_height: 1.45 } },
  ),
  Contemporary: preset(
    ['lora', 'montserrat', 22, 'small_caps', 'asterisks', 'arabic', 'nothing', ['#1a1a1a', '#ffffff', '#111827', '#2e5d8e'], 'lora'],
    clean,
    { small_caps: { word_count: 4, letter_spacing_em: 0.05 } },
  ),
  Crimson: preset(
    ['crimsonpro', 'crimsonpro', 24, 'drop_cap', 'fleuron', 'arabic', 'decorative_numeral', ['#1a0505', '#fdf8f8', '#5a0a0a', '#8b1a1a'], 'crimsonpro'],
    bookish,
    { drop_cap: { lines: 3, bold: true }, body_text: { line_height: 1.5 } },
  ),
  Element: preset(
    ['sourceserif4', 'chivo', 20, 'plain', 'asterisks', 'arabic', 'nothing', ['#1a1a1a', '#f9f9f9', '#111111', '#2d6a4f'], 'sourceserif4'],
    clean,
  ),
  Heritage: preset(
    ['ibarrarealnova', 'ebgaramond', 22, 'drop_cap', 'fleuron', 'roman', 'ornamental_rule', ['#1c1007', '#fdf9f2', '#2b1800', '#6b2737'], 'ebgaramond'],
    bookish,
    { drop_cap: { lines: 3 }, chapter_header: { sink_pct: 32 }, print_specs: { header_small_caps: true } },
  ),
  Metro: preset(
    ['inter', 'oswald', 22, 'small_caps', 'whitespace', 'arabic', 'nothing', ['#1a1a2e', '#f5f5fa', '#0d1b2a', '#1a3a5c'], 'inter'],
    screen,
    { small_caps: { word_count: 3, letter_spacing_em: 0.1 } },
  ),
  Modern: preset(
    ['montserrat', 'montserrat', 20, 'plain', 'whitespace', 'arabic', 'nothing', ['#1a1a1a', '#ffffff', '#111111', '#2e6da4'], 'montserrat'],
    screen,
    { body_text: { line_height: 1.55 } },
  ),
  Muse: preset(
    ['cormorantgaramond', 'unna', 22, 'small_caps', 'asterism', 'arabic', 'ornamental_rule', ['#1a1f1a', '#f8fbf8', '#1a3a1a', '#4a6741'], 'unna'],
    bookish,
    { small_caps: { word_count: 4, letter_spacing_em: 0.06 }, body_text: { line_height: 1.45 }, body_size_pt: 11.5 },
  ),
  Noir: preset(
    ['tinos', 'zillaslab', 22, 'drop_cap', 'em_dashes', 'arabic', 'nothing', ['#e8e8e8', '#1a1a1a', '#ffffff', '#c0c0c0'], 'zillaslab'],
    clean,
    {
      drop_cap: { lines: 2, color: '#ffffff', bold: true },
      chapter_header: { typography: { number_size_pt: 14 } },
      conversation: { received_bg: '#2e2e2e', sent_bg: '#404040' },
    },
  ),
  Paradigm: preset(
    ['gentiumbookplus', 'gentiumbookplus', 20, 'small_caps', 'asterisks', 'spelled_out', 'decorative_numeral', ['#1c1007', '#fdf9f2', '#1a3050', '#3a5a8a'], 'gentiumbookplus'],
    bookish,
    { small_caps: { word_count: 4, letter_spacing_em: 0.05 } },
  ),
  Spectrum: preset(
    ['chivo', 'biorhyme', 22, 'plain', 'whitespace', 'arabic', 'decorative_numeral', ['#1a1a1a', '#ffffff', '#c0391b', '#e67e22'], 'chivo'],
    screen,
    { chapter_header: { typography: { number_size_pt: 16 } } },
  ),
  Tradition: preset(
    ['tinos', 'tinos', 20, 'plain', 'asterisks', 'arabic', 'chapter_label', ['#1c1007', '#fdf9f2', '#2b1800', '#1c1007'], 'tinos'],
    bookish,
    { chapter_header: { chapter_label: 'Chapter', label_number_one_line: true }, body_text: { line_height: 1.4 } },
  ),
  Vanguard: preset(
    ['spectral', 'leaguespartan', 24, 'drop_cap', 'em_dashes', 'arabic', 'nothing', ['#1a1a2e', '#f5f5fa', '#0d1b2a', '#1a3a5c'], 'spectral'],
    clean,
    { drop_cap: { lines: 3 }, chapter_header: { typography: { number_size_pt: 13, number_tracking_em: 0.25 } } },
  ),
  Chroma: preset(
    ['inter', 'inter', 20, 'plain', 'whitespace', 'arabic', 'decorative_numeral', ['#1a1a1a', '#ffffff', '#111111', '#2e6da4'], 'inter'],
    screen,
    { print_specs: { print_in_colour: true } },
  ),
  Legible: preset(
    ['atkinsonhyperlegible', 'atkinsonhyperlegible', 20, 'plain', 'whitespace', 'arabic', 'nothing', ['#1a1a1a', '#ffffff', '#111111', '#1a1a1a'], 'atkinsonhyperlegible'],
    screen,
    {
      body_size_pt: 12,
      body_text: { line_height: 1.7, hyphenate: false, text_align: 'left' },
      special_blocks: { epigraph_italic: false },
      advanced_elements: { blockquote: { italic: false } },
    },
  ),
  Dyslexic: preset(
    ['opendyslexic', 'opendyslexic', 20, 'plain', 'whitespace', 'arabic', 'nothing', ['#1a1a1a', '#fffff0', '#111111', '#1a1a1a'], 'opendyslexic'],
    screen,
    {
      body_size_pt: 12,
      body_text: { line_height: 1.8, hyphenate: false, text_align: 'left', spacing_em: 1.2 },
      special_blocks: { epigraph_italic: false },
      advanced_elements: { blockquote: { italic: false } },
    },
  ),
  Academic: preset(
    ['inter', 'jetbrainsmono', 18, 'small_caps', 'asterisks', 'arabic', 'decorative_numeral', ['#1a1a1a', '#f9f9f9', '#0d1b2a', '#2d5a8e'], 'inter'],
    clean,
    {
      small_caps: { word_count: 3, letter_spacing_em: 0.04 },
      heading_scale: { h2_scale: 0.8, h3_scale: 0.68, h2_space_above_em: 1.8, h3_space_above_em: 1.2 },
      special_pages: { toc: { heading_depth: 'level2' } },
    },
  ),
  Epic: preset(
    ['cardo', 'cinzel', 26, 'drop_cap', 'fleuron', 'roman', 'ornamental_rule', ['#1c1407', '#faf4e8', '#2b1800', '#8b6914'], 'cardo'],
    bookish,
    {
      drop_cap: { lines: 4, bold: false },
      chapter_header: { sink_pct: 33, typography: { number_size_pt: 14, number_tracking_em: 0.3, ornament_size_em: 1.8 } },
      scene_break: { ornament_size_em: 1.4 },
    },
  ),
};

// A written preset laid over a fresh default; a first paragraph in small capitals is written as a
// plain one with the small-capitals lead switched on.
function complete(written: StylePart): ProjectStyleConfig {
  const config = deepMerge(defaultStyleConfig(), written);
  if (config.first_para === 'small_caps') {
    config.first_para = 'plain';
    config.small_caps = { ...config.small_caps, enabled: true };
  }
  return config;
}

export const PRESETS: Readonly<Record<string, ProjectStyleConfig>> = Object.fromEntries(
  Object.entries(WRITTEN).map(([name, written]) => [name, complete(written)]),
);

// A preset with black text and headings on white, and a black drop cap.
export function presetInBlackAndWhite(preset: ProjectStyleConfig): ProjectStyleConfig {
  return {
    ...preset,
    colors: { ...preset.colors, text: '#000000', bg: '#ffffff', heading: '#000000', accent: '#000000' },
    drop_cap: { ...preset.drop_cap, color: '#000000' },
  };
}

// The values of the author's own book that a preset never replaces: pictures stored in this
// project, and the colour and strength chosen for the background cover.
const KEPT: readonly [group: string, key: string, kind: 'string' | 'number'][] = [
  ['scene_break', 'custom_path', 'string'],
  ['chapter_header', 'ornament_image', 'string'],
  ['chapter_header', 'bg_cover_text_color', 'string'],
  ['chapter_header', 'bg_cover_image_opacity', 'number'],
  ['page_background', 'image', 'string'],
  ['forced_edge', 'image', 'string'],
];

type Loose = Record<string, Record<string, unknown> | undefined>;

// The style that applying `preset` to `current` gives: every root key of the preset, with the
// book's metadata and the values above kept from the current style.
export function styleWithPreset(current: ProjectStyleConfig, preset: ProjectStyleConfig): ProjectStyleConfig {
  const kept = structuredClone(current);
  const next = { ...kept, ...structuredClone(preset), book_metadata: kept.book_metadata } as ProjectStyleConfig;
  const from = kept as unknown as Loose;
  const to = next as unknown as Loose;
  for (const [group, key, kind] of KEPT) {
    const value = from[group]?.[key];
    if (typeof value !== kind) continue;
    to[group] = { ...(to[group] ?? from[group]), [key]: value };
  }
  return next;
}
