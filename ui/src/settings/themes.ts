// The interface's themes as data: the 70 theme variables, the built-in themes with their
// swatches, the colour slots a custom theme may set one by one, and the custom-theme records.

// The seed and mode of one surface of a custom theme.
export interface SurfaceSpec {
  seed: string; // "#rrggbb"
  mode: string; // "light" or "dark"
}

// A custom interface theme as the settings file and theme files carry it; the settings name it
// as "custom:" + id. Colours are validated only when the theme is derived.
export interface CustomTheme {
  id: string;
  name: string;
  seed: string; // main seed colour, for a surface without a seed of its own
  mode: string; // "light" or "dark", for a surface without a mode of its own
  chrome?: SurfaceSpec | null; // binder, toolbar, inspector
  page?: SurfaceSpec | null; // the writing page
  accent?: string | null;
  overrides?: Record<string, string> | null; // colour-slot identifier to "#rrggbb"
}

// Every colour of the interface, in this order. A custom theme sets exactly these on the root
// element; a built-in theme takes them from the global style sheet.
export const THEME_VARIABLES = [
  '--bg-app', '--bg-panel', '--bg-chrome', '--bg-chrome-hover', '--bg-raised', '--bg-input',
  '--bg-selection',
  '--bg-raised-rgb', '--bg-panel-rgb', '--accent-rgb', '--danger-rgb', '--text-primary-rgb',
  '--info-rgb',
  '--border-subtle', '--border-default', '--border-strong', '--border-focus',
  '--text-primary', '--text-secondary', '--text-muted', '--text-faint', '--text-disabled',
  '--accent', '--accent-hover', '--accent-dim', '--accent-text', '--accent-glow',
  '--danger', '--danger-bg', '--success', '--success-bg', '--info', '--info-bg',
  '--binder-bg', '--binder-hover', '--binder-active', '--binder-sys-bg', '--binder-sys-border',
  '--chrome-bg', '--chrome-border', '--chrome-text', '--chrome-btn-hover',
  '--editor-bg', '--editor-text', '--editor-caret', '--editor-placeholder', '--editor-heading',
  '--editor-h2', '--editor-border', '--editor-code-bg', '--editor-code-text',
  '--editor-quote-bar', '--editor-quote-text',
  '--toolbar-bg', '--toolbar-border', '--toolbar-btn-on',
  '--card-bg', '--card-text', '--card-synopsis', '--card-border', '--card-shadow',
  '--scroll-thumb', '--scroll-track', '--inspector-bg', '--handle-bg', '--handle-hover',
  '--shadow-sm', '--shadow-md', '--shadow-card', '--app-bg-image',
] as const;

export type ThemeVariable = (typeof THEME_VARIABLES)[number];
export type ThemeVariables = Record<ThemeVariable, string>;

export interface BuiltInTheme {
  id: string;
  label: string;
  dark: boolean;
}

// In the order in which every theme list shows them; "ink-quill" is the default.
export const BUILT_IN_THEMES: readonly BuiltInTheme[] = [
  { id: 'tavlen-dark', label: 'Tavlen · Dark', dark: true },
  { id: 'tavlen-light', label: 'Tavlen · Light', dark: false },
  { id: 'ink-quill', label: 'Ink & Quill', dark: false },
  { id: 'midnight', label: 'Midnight', dark: true },
  { id: 'library', label: 'Library', dark: false },
  { id: 'sanctuary', label: 'Sanctuary', dark: true },
  { id: 'studio', label: 'Studio', dark: true },
  { id: 'atelier', label: 'Atelier', dark: true },
  { id: 'slate', label: 'Slate', dark: true },
];

export const DEFAULT_THEME = 'ink-quill';

export function isBuiltInTheme(id: string): boolean {
  return BUILT_IN_THEMES.some((theme) => theme.id === id);
}

// The colours that stand for a built-in theme in theme lists: its --bg-panel, --editor-bg and
// --accent.
export const THEME_SWATCHES: Readonly<Record<string, { panel: string; page: string; accent: string }>> = {
  'tavlen-dark': { panel: '#231f17', page: '#18140e', accent: '#d4896a' },
  'tavlen-light': { panel: '#e8d4b8', page: '#f2e3cf', accent: '#8a3418' },
  'ink-quill': { panel: '#efecea', page: '#ffffff', accent: '#051125' },
  midnight: { panel: '#0f1d2d', page: '#05111e', accent: '#cbc7b5' },
  library: { panel: '#f5ecd2', page: '#fff9ed', accent: '#775a19' },
  sanctuary: { panel: '#201c15', page: '#14100b', accent: '#e9c349' },
  studio: { panel: '#151616', page: '#ffffff', accent: '#e8a0b4' },
  atelier: { panel: '#1d3025', page: '#f8f0de', accent: '#c8a45a' },
  slate: { panel: '#17202c', page: '#fcf9f4', accent: '#e0a458' },
};

export interface ColourSlot {
  id: string; // the key in a custom theme's overrides
  group: string;
  label: string;
  base: ThemeVariable; // the variable whose derived value stands for the slot while unset
  hint?: string;
}

export const COLOUR_SLOTS: readonly ColourSlot[] = [
  { id: 'appBg', group: 'Window', label: 'App background', base: '--bg-app', hint: 'Behind everything else' },
  { id: 'sidebarBg', group: 'Window', label: 'Sidebar & panels', base: '--bg-panel', hint: 'Binder, inspector, input wells' },
  { id: 'chromeBg', group: 'Window', label: 'Toolbar & title bar', base: '--chrome-bg' },
  { id: 'raisedBg', group: 'Window', label: 'Popovers & dialogs', base: '--bg-raised' },
  { id: 'uiText', group: 'Window', label: 'Interface text', base: '--text-primary', hint: 'Secondary and muted tones follow' },
  { id: 'editorBg', group: 'Writing area', label: 'Page background', base: '--editor-bg' },
  { id: 'editorText', group: 'Writing area', label: 'Body text', base: '--editor-text' },
  { id: 'editorHeading', group: 'Writing area', label: 'Headings', base: '--editor-heading' },
  { id: 'caret', group: 'Writing area', label: 'Cursor', base: '--editor-caret' },
  { id: 'selection', group: 'Writing area', label: 'Text selection', base: '--bg-selection' },
  { id: 'accent', group: 'Accents & lines', label: 'Accent', base: '--accent', hint: 'Buttons, focus rings, active rows' },
  { id: 'border', group: 'Accents & lines', label: 'Borders & dividers', base: '--border-default' },
  { id: 'scrollThumb', group: 'Accents & lines', label: 'Scrollbars & handles', base: '--scroll-thumb' },
  { id: 'cardBg', group: 'Cards & status', label: 'Index cards', base: '--card-bg', hint: 'Corkboard and outliner' },
  { id: 'success', group: 'Cards & status', label: 'Success', base: '--success' },
  { id: 'danger', group: 'Cards & status', label: 'Warnings', base: '--danger' },
  { id: 'info', group: 'Cards & status', label: 'Info', base: '--info' },
];
