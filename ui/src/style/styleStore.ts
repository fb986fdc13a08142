// The open book's design as the whole interface shares it: the style being edited, the font
// lists, the state of loading and saving, the styler's own view state and the saved presets.
import { create } from 'zustand';
import { enterStylerView } from '../app/appState';
import type { CustomFontInfo, FontMeta } from '../fonts/commands';
import type { StylePreset } from './commands';
import { deepMerge } from './deepMerge';
import { defaultStyleConfig } from './defaults';
import type { ProjectStyleConfig } from './styleConfig';

// The page of the styler to show when it opens.
export type StylerPage = 'pages' | 'citations' | 'print-layout';

export interface StyleStateFields {
  config: ProjectStyleConfig;
  fonts: readonly FontMeta[];
  fontsLoaded: boolean;
  customFonts: readonly CustomFontInfo[];
  // True once a load has finished, whether it succeeded or not.
  loaded: boolean;
  saving: boolean;
  // The last load failed: nothing is saved, so the stored design this version cannot read stays.
  loadFailed: boolean;
  uiMode: 'simple' | 'advanced';
  openAt: StylerPage | null;
  proofDismissed: boolean;
  bookFilter: string;
  expandedPages: string[];
  customPresets: StylePreset[];
  customPresetsLoaded: boolean;
  // The saved preset the style came from; null after a built-in one.
  activeCustomPresetId: string | null;
  // The built-in preset the style came from, whose colours follow the colour switch; null after a
  // saved one or any reset.
  activeBuiltInPreset: string | null;
  // Whether built-in presets are applied in colour.
  presetColour: boolean;
}

export const PRESET_COLOUR_KEY = 'tavlen.presets.colour';

// Only a stored "1" means colour; anything else, or storage that cannot be read, means black and
// white.
export function storedPresetColour(): boolean {
  try {
    return globalThis.localStorage?.getItem(PRESET_COLOUR_KEY) === '1';
  } catch {
    return false;
  }
}

export function initialStyleState(): StyleStateFields {
  return {
    config: defaultStyleConfig(),
    fonts: [],
    fontsLoaded: false,
    customFonts: [],
    loaded: false,
    saving: false,
    loadFailed: false,
    uiMode: 'simple',
    openAt: null,
    proofDismissed: false,
    bookFilter: 'all',
    expandedPages: [],
    customPresets: [],
    customPresetsLoaded: false,
    activeCustomPresetId: null,
    activeBuiltInPreset: null,
    presetColour: storedPresetColour(),
  };
}

export const styleState = create<StyleStateFields>()(() => initialStyleState());

// Changes the style being edited: `change` works on a copy, which then replaces the style.
export function editStyle(change: (config: ProjectStyleConfig) => void): void {
  const config = structuredClone(styleState.getState().config);
  change(config);
  styleState.setState({ config });
}

// Opens the styler, at one of its pages when given.
export function openStyler(page: StylerPage | null = null): void {
  styleState.setState({ openAt: page });
  enterStylerView();
}

declare global {
  interface Window {
    __tavlenStyle?: { loaded(): boolean; config(): ProjectStyleConfig; change(part: unknown): void };
  }
}

// Under automation only: the end-to-end tests read the style and change it as the styler would.
export function installStyleHookForTests(): void {
  if (typeof window === 'undefined' || !window.__TAVLEN_SHELL__?.automation) return;
  window.__tavlenStyle = {
    loaded: () => styleState.getState().loaded,
    config: () => styleState.getState().config,
    change: (part) => styleState.setState({ config: deepMerge(styleState.getState().config, part) }),
  };
}
