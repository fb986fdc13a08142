// The starting points the theme builder offers under "Start from": the chrome, page and accent of
// a theme. The first three are the surfaces of the built-in themes of the same names.

export interface BuilderPreset {
  label: string;
  chromeSeed: string;
  chromeMode: 'light' | 'dark';
  pageSeed: string;
  pageMode: 'light' | 'dark';
  accent: string;
}

export const BUILDER_PRESETS: readonly BuilderPreset[] = [
  { label: 'Studio', chromeSeed: '#151616', chromeMode: 'dark', pageSeed: '#ffffff', pageMode: 'light', accent: '#e8a0b4' },
  { label: 'Atelier', chromeSeed: '#1d3025', chromeMode: 'dark', pageSeed: '#f8f0de', pageMode: 'light', accent: '#c8a45a' },
  { label: 'Slate', chromeSeed: '#17202c', chromeMode: 'dark', pageSeed: '#fcf9f4', pageMode: 'light', accent: '#e0a458' },
  { label: 'Rose', chromeSeed: '#241a1e', chromeMode: 'dark', pageSeed: '#fff8f9', pageMode: 'light', accent: '#e0748f' },
  { label: 'Parchment', chromeSeed: '#efe6d4', chromeMode: 'light', pageSeed: '#fffaf0', pageMode: 'light', accent: '#8a5a2b' },
  { label: 'Nocturne', chromeSeed: '#14161c', chromeMode: 'dark', pageSeed: '#1a1d24', pageMode: 'dark', accent: '#7aa2f7' },
];
