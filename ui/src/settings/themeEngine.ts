// Custom-theme derivation: from at most three seed colours to the 70 theme variables, each text
// colour meeting its contrast target, then the per-slot overrides; and the legibility checks the
// theme builder shows.
import {
  chromaOf,
  clampTone,
  contrastRatio,
  ensureContrast,
  firstToneMeeting,
  hoverShade,
  hueOf,
  isDarkColour,
  isValidColour,
  palette,
  paletteOf,
  rgba,
  shiftTone,
  tone,
  toneOf,
  triple,
  type Palette,
} from './colour';
import { BUILT_IN_THEMES, COLOUR_SLOTS, type CustomTheme, type ThemeVariables } from './themes';

const FALLBACK_SEED = '#6750a4';

export interface Surface {
  seed: string;
  mode: 'light' | 'dark';
}

export interface NormalisedTheme {
  chrome: Surface;
  page: Surface;
  chromeExplicit: boolean;
  pageExplicit: boolean;
  accent: string;
  overrides: Record<string, string>;
}

export function normaliseCustomTheme(theme: CustomTheme): NormalisedTheme {
  const seed = isValidColour(theme.seed) ? theme.seed : FALLBACK_SEED;
  const mode = theme.mode === 'light' ? 'light' : 'dark';
  const surface = (given: CustomTheme['chrome']) => {
    const explicit = isValidColour(given?.seed);
    const ownMode = given?.mode === 'light' || given?.mode === 'dark' ? given.mode : mode;
    return { surface: { seed: explicit ? given!.seed : seed, mode: ownMode } as Surface, explicit };
  };
  const chrome = surface(theme.chrome);
  const page = surface(theme.page);
  const accent = isValidColour(theme.accent)
    ? theme.accent
    : tone(palette(hueOf(seed), Math.max(chromaOf(seed), 24)), mode === 'dark' ? 80 : 40);
  const slotIds = new Set(COLOUR_SLOTS.map((slot) => slot.id));
  const overrides: Record<string, string> = {};
  for (const [key, value] of Object.entries(theme.overrides ?? {})) {
    if (slotIds.has(key) && isValidColour(value)) overrides[key] = value;
  }
  return {
    chrome: chrome.surface,
    page: page.surface,
    chromeExplicit: chrome.explicit,
    pageExplicit: page.explicit,
    accent,
    overrides,
  };
}

export interface SurfaceTones {
  isDark: boolean;
  literal: boolean;
  S: [string, string, string, string, string];
  neu: Palette;
  nv: Palette;
  oN: number;
  oNv: number;
  OL: number;
  OLv: number;
}

export function surfaceTones(surface: Surface, explicit: boolean): SurfaceTones {
  const h = hueOf(surface.seed);
  const c = chromaOf(surface.seed);
  const t = toneOf(surface.seed);
  const isDark = surface.mode === 'dark';
  const p = explicit ? palette(h, Math.min(c, 36)) : palette(h, 6);
  const base = explicit ? t : isDark ? 10 : 96;
  const offsets = isDark ? [-6, 0, 2, 7, 12] : [4, 0, -2, -4, -6];
  const S = offsets.map((offset) => tone(p, clampTone(base + offset))) as SurfaceTones['S'];
  if (explicit) S[1] = surface.seed.toLowerCase();
  return {
    isDark,
    literal: explicit,
    S,
    neu: palette(h, 6),
    nv: palette(h, 8),
    oN: isDark ? 90 : 10,
    oNv: isDark ? 80 : 30,
    OL: isDark ? 60 : 50,
    OLv: isDark ? 30 : 80,
  };
}

const LIGHT_CARD_SHADOW = '0 2px 8px rgba(0,0,0,0.08), 0 1px 3px rgba(0,0,0,0.05)';

export function deriveThemeVariables(theme: CustomTheme): ThemeVariables {
  const n = normaliseCustomTheme(theme);
  const C = surfaceTones(n.chrome, n.chromeExplicit);
  const P = surfaceTones(n.page, n.pageExplicit);
  const dark = C.isDark;

  const a0 = n.accent;
  const cA = Math.max(chromaOf(a0), 24);
  const Pi = palette((hueOf(a0) + 120) % 360, Math.max(0.75 * cA, 18));
  const Pd = palette(25, 84);
  const Ps = palette(145, 40);
  const statusTone = dark ? 80 : 40;
  const statusBgTone = dark ? 30 : 90;

  const app = C.S[2];
  const panel = C.S[1];
  const chrome = C.S[3];
  const raised = C.S[0];
  const page = P.literal ? P.S[1] : P.isDark ? P.S[2] : P.S[0];
  const card = dark ? C.S[3] : C.S[0];

  const A = ensureContrast(a0, chrome, 3);
  const V = palette(hueOf(A), cA);
  const accentText =
    contrastRatio(tone(V, 96), A) >= contrastRatio(tone(V, 8), A)
      ? firstToneMeeting(V, A, 4.5, 96)
      : firstToneMeeting(V, A, 4.5, 8);

  const textPrimary = firstToneMeeting(C.neu, panel, 7, C.oN);
  const outlineVariant = tone(C.nv, C.OLv);
  const danger = firstToneMeeting(Pd, panel, 4.5, statusTone);
  const success = firstToneMeeting(Ps, panel, 4.5, statusTone);
  const info = firstToneMeeting(Pi, panel, 4.5, statusTone);
  const editorText = firstToneMeeting(P.neu, page, 7, P.oN);
  const codeBg = hoverShade(page, 5);
  const pageInfoTone = P.isDark ? 80 : 40;

  const v: ThemeVariables = {
    '--bg-app': app,
    '--bg-panel': panel,
    '--bg-chrome': chrome,
    '--bg-chrome-hover': C.S[4],
    '--bg-raised': raised,
    '--bg-input': panel,
    '--bg-selection': rgba(ensureContrast(A, page, 1.6), 0.28),
    '--bg-raised-rgb': triple(raised),
    '--bg-panel-rgb': triple(panel),
    '--accent-rgb': triple(A),
    '--danger-rgb': triple(tone(Pd, statusTone)),
    '--text-primary-rgb': triple(textPrimary),
    '--info-rgb': triple(tone(Pi, statusTone)),
    '--border-subtle': outlineVariant,
    '--border-default': firstToneMeeting(C.nv, app, 1.4, dark ? 35 : 75),
    '--border-strong': firstToneMeeting(C.nv, app, 3, C.OL),
    '--border-focus': A,
    '--text-primary': textPrimary,
    '--text-secondary': firstToneMeeting(C.nv, panel, 4.5, C.oNv),
    '--text-muted': firstToneMeeting(C.nv, panel, 4.5, C.OL),
    '--text-faint': firstToneMeeting(C.nv, panel, 3, dark ? 50 : 58),
    '--text-disabled': outlineVariant,
    '--accent': A,
    '--accent-hover': tone(V, Math.min(100, Math.max(0, toneOf(A) + (dark ? 8 : -8)))),
    '--accent-dim': tone(V, dark ? 30 : 90),
    '--accent-text': accentText,
    '--accent-glow': rgba(A, 0.18),
    '--danger': danger,
    '--danger-bg': tone(Pd, statusBgTone),
    '--success': success,
    '--success-bg': tone(Ps, statusBgTone),
    '--info': info,
    '--info-bg': tone(Pi, statusBgTone),
    '--binder-bg': panel,
    '--binder-hover': hoverShade(panel, 6),
    '--binder-active': tone(V, dark ? 30 : 88),
    '--binder-sys-bg': dark ? C.S[0] : C.S[3],
    '--binder-sys-border': outlineVariant,
    '--chrome-bg': chrome,
    '--chrome-border': outlineVariant,
    '--chrome-text': firstToneMeeting(C.neu, chrome, 7, C.oN),
    '--chrome-btn-hover': C.S[4],
    '--editor-bg': page,
    '--editor-text': editorText,
    '--editor-caret': ensureContrast(A, page, 3),
    '--editor-placeholder': firstToneMeeting(P.nv, page, 4.5, P.OL),
    '--editor-heading': ensureContrast(A, page, 4.5),
    '--editor-h2': editorText,
    '--editor-border': tone(P.nv, P.OLv),
    '--editor-code-bg': codeBg,
    '--editor-code-text': firstToneMeeting(Pi, codeBg, 4.5, pageInfoTone),
    '--editor-quote-bar': ensureContrast(tone(Pi, pageInfoTone), page, 3),
    '--editor-quote-text': firstToneMeeting(P.nv, page, 4.5, P.oNv),
    '--toolbar-bg': chrome,
    '--toolbar-border': outlineVariant,
    '--toolbar-btn-on': tone(V, dark ? 30 : 88),
    '--card-bg': card,
    '--card-text': firstToneMeeting(C.neu, card, 7, C.oN),
    '--card-synopsis': firstToneMeeting(C.nv, card, 4.5, C.oNv),
    '--card-border': outlineVariant,
    '--card-shadow': dark ? `0 0 0 1px ${outlineVariant}` : LIGHT_CARD_SHADOW,
    '--scroll-thumb': outlineVariant,
    '--scroll-track': 'transparent',
    '--inspector-bg': panel,
    '--handle-bg': tone(C.nv, C.OL),
    '--handle-hover': A,
    '--shadow-sm': dark
      ? '0 1px 3px rgba(0,0,0,0.5)'
      : '0 1px 3px rgba(0,0,0,0.08), 0 1px 2px rgba(0,0,0,0.05)',
    '--shadow-md': dark
      ? '0 4px 16px rgba(0,0,0,0.65), 0 2px 4px rgba(0,0,0,0.45)'
      : '0 4px 14px rgba(0,0,0,0.1), 0 2px 4px rgba(0,0,0,0.07)',
    '--shadow-card': dark ? `0 0 0 1px ${outlineVariant}` : LIGHT_CARD_SHADOW,
    '--app-bg-image': 'none',
  };
  applySlotOverrides(v, n.overrides);
  return v;
}

// Changes the map for each set slot, in slot order; a slot sees what earlier slots changed.
export function applySlotOverrides(v: ThemeVariables, overrides: Record<string, string>): void {
  const towards = (bg: string) => (isDarkColour(bg) ? -1 : 1);
  for (const slot of COLOUR_SLOTS) {
    const x = overrides[slot.id];
    if (x === undefined) continue;
    const xDark = isDarkColour(x);
    switch (slot.id) {
      case 'appBg':
        v['--bg-app'] = x;
        break;
      case 'sidebarBg':
        v['--bg-panel'] = v['--binder-bg'] = v['--inspector-bg'] = x;
        v['--bg-input'] = shiftTone(x, xDark ? -3 : 3);
        v['--bg-panel-rgb'] = triple(x);
        v['--binder-hover'] = hoverShade(x, 6);
        v['--binder-sys-bg'] = shiftTone(x, xDark ? -4 : 4);
        v['--text-primary'] = ensureContrast(v['--text-primary'], x, 7);
        v['--text-secondary'] = ensureContrast(v['--text-secondary'], x, 4.5);
        v['--text-muted'] = ensureContrast(v['--text-muted'], x, 4.5);
        v['--text-faint'] = ensureContrast(v['--text-faint'], x, 3);
        v['--text-primary-rgb'] = triple(v['--text-primary']);
        break;
      case 'chromeBg': {
        v['--bg-chrome'] = v['--chrome-bg'] = v['--toolbar-bg'] = x;
        v['--bg-chrome-hover'] = v['--chrome-btn-hover'] = hoverShade(x, 6);
        const text = v['--chrome-text'];
        v['--chrome-text'] = firstToneMeeting(paletteOf(text, 6), x, 7, toneOf(text));
        break;
      }
      case 'raisedBg':
        v['--bg-raised'] = x;
        v['--bg-raised-rgb'] = triple(x);
        break;
      case 'uiText': {
        const panel = v['--bg-panel'];
        const k = towards(panel);
        const t = toneOf(x);
        const p = paletteOf(x);
        v['--text-primary'] = ensureContrast(x, panel, 4.5);
        v['--text-primary-rgb'] = triple(v['--text-primary']);
        v['--chrome-text'] = ensureContrast(x, v['--chrome-bg'], 4.5);
        v['--text-secondary'] = firstToneMeeting(p, panel, 4.5, clampTone(t + 8 * k));
        v['--text-muted'] = firstToneMeeting(p, panel, 4.5, clampTone(t + 16 * k));
        v['--text-faint'] = firstToneMeeting(p, panel, 3, clampTone(t + 26 * k));
        v['--text-disabled'] = tone(p, clampTone(t + 38 * k));
        break;
      }
      case 'editorBg':
        v['--editor-bg'] = x;
        v['--editor-code-bg'] = hoverShade(x, 5);
        v['--editor-text'] = ensureContrast(v['--editor-text'], x, 7);
        v['--editor-h2'] = ensureContrast(v['--editor-h2'], x, 7);
        v['--editor-heading'] = ensureContrast(v['--editor-heading'], x, 4.5);
        v['--editor-placeholder'] = ensureContrast(v['--editor-placeholder'], x, 4.5);
        v['--editor-quote-text'] = ensureContrast(v['--editor-quote-text'], x, 4.5);
        v['--editor-code-text'] = ensureContrast(v['--editor-code-text'], x, 4.5);
        v['--editor-caret'] = ensureContrast(v['--editor-caret'], x, 3);
        v['--editor-quote-bar'] = ensureContrast(v['--editor-quote-bar'], x, 3);
        break;
      case 'editorText': {
        const page = v['--editor-bg'];
        const k = towards(page);
        const t = toneOf(x);
        const p = paletteOf(x);
        v['--editor-text'] = v['--editor-h2'] = ensureContrast(x, page, 4.5);
        v['--editor-placeholder'] = firstToneMeeting(p, page, 4.5, clampTone(t + 22 * k));
        v['--editor-quote-text'] = firstToneMeeting(p, page, 4.5, clampTone(t + 12 * k));
        break;
      }
      case 'editorHeading':
        v['--editor-heading'] = ensureContrast(x, v['--editor-bg'], 4.5);
        break;
      case 'caret':
        v['--editor-caret'] = ensureContrast(x, v['--editor-bg'], 3);
        break;
      case 'selection':
        v['--bg-selection'] = rgba(x, 0.28);
        break;
      case 'accent': {
        const chrome = v['--chrome-bg'];
        const d = isDarkColour(chrome);
        const A = ensureContrast(x, chrome, 3);
        const p = paletteOf(A);
        const t = toneOf(A);
        v['--accent'] = v['--border-focus'] = v['--handle-hover'] = A;
        v['--accent-rgb'] = triple(A);
        v['--accent-hover'] = tone(p, clampTone(d ? t + 8 : t - 8));
        v['--accent-dim'] = tone(p, d ? 30 : 90);
        v['--accent-text'] =
          contrastRatio(tone(p, 100), A) >= contrastRatio(tone(p, 0), A)
            ? firstToneMeeting(p, A, 4.5, 100)
            : firstToneMeeting(p, A, 4.5, 0);
        v['--accent-glow'] = rgba(A, 0.18);
        v['--binder-active'] = v['--toolbar-btn-on'] = tone(p, d ? 30 : 88);
        break;
      }
      case 'border': {
        const t = toneOf(x);
        const p = paletteOf(x);
        const k = towards(v['--bg-app']);
        v['--border-default'] = v['--chrome-border'] = v['--editor-border'] = x;
        v['--toolbar-border'] = v['--card-border'] = v['--binder-sys-border'] = x;
        v['--border-subtle'] = tone(p, clampTone(t + 12 * k));
        v['--border-strong'] = tone(p, clampTone(t - 12 * k));
        break;
      }
      case 'scrollThumb':
        v['--scroll-thumb'] = v['--handle-bg'] = x;
        break;
      case 'cardBg':
        v['--card-bg'] = x;
        v['--card-text'] = firstToneMeeting(paletteOf(x, 6), x, 7, xDark ? 90 : 10);
        v['--card-synopsis'] = firstToneMeeting(paletteOf(x, 8), x, 4.5, xDark ? 80 : 30);
        v['--card-border'] = hoverShade(x, 14);
        break;
      case 'success':
      case 'danger':
      case 'info': {
        const name = slot.id;
        const panel = v['--bg-panel'];
        v[`--${name}`] = ensureContrast(x, panel, 4.5);
        v[`--${name}-bg`] = tone(paletteOf(x), isDarkColour(panel) ? 30 : 90);
        if (name !== 'success') v[`--${name}-rgb`] = triple(v[`--${name}`]);
        break;
      }
    }
  }
}

export type LegibilityLevel = 'good' | 'ok' | 'poor';

export interface LegibilityCheck {
  label: string;
  ratio: number;
  target: number;
  level: LegibilityLevel;
}

const LEGIBILITY_PAIRS: readonly [string, keyof ThemeVariables, keyof ThemeVariables, number][] = [
  ['Body text', '--editor-text', '--editor-bg', 7],
  ['Headings', '--editor-heading', '--editor-bg', 4.5],
  ['Interface text', '--text-primary', '--bg-panel', 7],
  ['Toolbar text', '--chrome-text', '--chrome-bg', 7],
  ['Muted text', '--text-muted', '--bg-panel', 4.5],
  ['Placeholder', '--editor-placeholder', '--editor-bg', 4.5],
  ['Index cards', '--card-text', '--card-bg', 7],
  ['Accent', '--accent', '--chrome-bg', 3],
  ['Cursor', '--editor-caret', '--editor-bg', 3],
];

export function legibilityReport(v: ThemeVariables): LegibilityCheck[] {
  return LEGIBILITY_PAIRS.map(([label, fg, bg, target]) => {
    const ratio = contrastRatio(v[fg], v[bg]);
    const floor = target > 3 ? 4.5 : 3;
    const level: LegibilityLevel = ratio >= target ? 'good' : ratio >= floor ? 'ok' : 'poor';
    return { label, ratio, target, level };
  });
}

// Whether the theme a `theme` setting names is dark: a custom theme by its chrome's mode (or its
// own mode without a chrome surface), a built-in one by its table entry; unknown ones are light.
export function isDarkTheme(themeRef: string, customThemes: readonly CustomTheme[]): boolean {
  if (themeRef.startsWith('custom:')) {
    const theme = customThemes.find((t) => t.id === themeRef.slice('custom:'.length));
    if (!theme) return false;
    return (theme.chrome ? theme.chrome.mode : theme.mode) === 'dark';
  }
  return BUILT_IN_THEMES.find((t) => t.id === themeRef)?.dark ?? false;
}
