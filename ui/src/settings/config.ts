// The global settings record as the interface holds it: the keys of the back end's settings file,
// in the same order, and the interface's own defaults.
import type { CustomTheme } from './themes';

export interface Config {
  last_project_path: string | null;
  recent_projects?: string[]; // kept by the back end; the interface never sends a change
  theme: string; // a built-in theme id or "custom:" + a custom theme's id
  bg_image_path: string | null;
  editor_font: string; // the interface font: a built-in family's display name or "custom:" + stem
  writing_font: string; // empty: the interface font
  ui_font_scale: string;
  ui_zoom: number;
  editor_font_scale: string; // a size name or a number of pixels
  drag_threshold: number;
  autosave_interval_ms: number;
  custom_themes: CustomTheme[];
  typewriter_scrolling: boolean;
  auto_capitalise: boolean;
  setup_done: boolean | null;
  editor_line_height: number;
  editor_content_width: string; // "S", "N", "W" or "F"
  editor_text_align: string; // "left", "center", "right" or "justify"
  focus_width_pct: number;
  focus_dimming: string; // "off", "paragraph" or "sentence"
  focus_exit: string; // "both", "button" or "escape"
  custom_dictionary: string[];
  spellcheck_locales: string[];
  spellcheck_locale: string;
  spellcheck_enabled: boolean;
  show_invisibles: boolean;
  flag_whitespace_issues: boolean;
  codex_mentions: boolean;
  codex_at_link: boolean;
  world_suggestions: boolean;
  backup_dir: string | null;
  backup_max_count: number;
  backup_word_threshold: number;
  ui_density: string; // "comfortable" or "compact"
  binder_width: number;
  inspector_width: number;
}

// The back end's defaults, except that the first-run set-up counts as done until the settings
// have loaded, and the recent projects are not the interface's to hold.
export function interfaceDefaults(): Config {
  return {
    last_project_path: null,
    theme: 'ink-quill',
    bg_image_path: null,
    editor_font: 'Crimson Pro',
    writing_font: '',
    ui_font_scale: 'N',
    ui_zoom: 1.0,
    editor_font_scale: '17',
    drag_threshold: 6,
    autosave_interval_ms: 300,
    custom_themes: [],
    typewriter_scrolling: false,
    auto_capitalise: true,
    setup_done: true,
    editor_line_height: 1.85,
    editor_content_width: 'N',
    editor_text_align: 'left',
    focus_width_pct: 60,
    focus_dimming: 'off',
    focus_exit: 'both',
    custom_dictionary: [],
    spellcheck_locales: ['en-us'],
    spellcheck_locale: 'en-us',
    spellcheck_enabled: true,
    show_invisibles: false,
    flag_whitespace_issues: true,
    codex_mentions: true,
    codex_at_link: true,
    world_suggestions: true,
    backup_dir: null,
    backup_max_count: 20,
    backup_word_threshold: 500,
    ui_density: 'comfortable',
    binder_width: 0,
    inspector_width: 0,
  };
}

// The keys whose values the back end reads as whole numbers.
export const WHOLE_NUMBER_KEYS = [
  'drag_threshold',
  'autosave_interval_ms',
  'focus_width_pct',
  'backup_max_count',
  'backup_word_threshold',
  'binder_width',
  'inspector_width',
] as const;

// Text sizes of the writing area by size name.
export const TEXT_SIZE_NAMES: readonly [string, number][] = [
  ['S', 14],
  ['N', 17],
  ['L', 21],
  ['XL', 26],
  ['XXL', 32],
];

// The text size in pixels that an "editor_font_scale" value stands for: a number, a size name,
// or a text beginning with a number, brought to a whole number within 12..32; else 17.
export function editorTextSizePx(value: unknown): number {
  const clamp = (n: number) => Math.min(32, Math.max(12, Math.round(n)));
  if (typeof value === 'number') return Number.isFinite(value) ? clamp(value) : 17;
  if (typeof value !== 'string') return 17;
  const text = value.trim();
  const named = TEXT_SIZE_NAMES.find(([name]) => name === text.toUpperCase());
  if (named) return named[1];
  const leading = /^[+-]?(\d+(\.\d*)?|\.\d+)/.exec(text);
  return leading ? clamp(Number(leading[0])) : 17;
}
