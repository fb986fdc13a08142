// The theme engine's derivation: contrast targets across seeds, modes and the built-in themes,
// the 70 variables, the normalisation's fallbacks and the per-slot overrides.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { chromaOf, contrastRatio, isValidColour, readableOn, toneOf } from './colour';
import {
  deriveThemeVariables,
  isDarkTheme,
  legibilityReport,
  normaliseCustomTheme,
} from './themeEngine';
import { BUILDER_PRESETS } from './themeBuilderPresets';
import {
  BUILT_IN_THEMES,
  THEME_SWATCHES,
  THEME_VARIABLES,
  type CustomTheme,
  type ThemeVariable,
  type ThemeVariables,
} from './themes';

const theme = (fields: Partial<CustomTheme>): CustomTheme => ({
  id: 't',
  name: 'T',
  seed: '#6750a4',
  mode: 'dark',
  ...fields,
});

// Every text-like pairing the derivation promises, with its target.
const CONTRAST_TARGETS: [ThemeVariable, ThemeVariable, number][] = [
  ['--editor-text', '--editor-bg', 7],
  ['--editor-h2', '--editor-bg', 7],
  ['--text-primary', '--bg-panel', 7],
  ['--chrome-text', '--chrome-bg', 7],
  ['--card-text', '--card-bg', 7],
  ['--text-secondary', '--bg-panel', 4.5],
  ['--text-muted', '--bg-panel', 4.5],
  ['--card-synopsis', '--card-bg', 4.5],
  ['--editor-heading', '--editor-bg', 4.5],
  ['--editor-placeholder', '--editor-bg', 4.5],
  ['--editor-quote-text', '--editor-bg', 4.5],
  ['--editor-code-text', '--editor-code-bg', 4.5],
  ['--danger', '--bg-panel', 4.5],
  ['--success', '--bg-panel', 4.5],
  ['--info', '--bg-panel', 4.5],
  ['--accent-text', '--accent', 4.5],
  ['--text-faint', '--bg-panel', 3],
  ['--border-strong', '--bg-app', 3],
  ['--accent', '--chrome-bg', 3],
  ['--editor-caret', '--editor-bg', 3],
  ['--editor-quote-bar', '--editor-bg', 3],
  ['--border-default', '--bg-app', 1.4],
];

function missedTargets(v: ThemeVariables, skip: ThemeVariable[] = []): string[] {
  const missed = CONTRAST_TARGETS.filter(([fg]) => !skip.includes(fg))
    .filter(([fg, bg, target]) => contrastRatio(v[fg], v[bg]) < target)
    .map(([fg, bg, target]) => `${fg} on ${bg}: ${contrastRatio(v[fg], v[bg]).toFixed(2)} < ${target}`);
  // The accent must stay visible under the selection, whose colour is an rgba() of it.
  const [r, g, b] = v['--bg-selection'].match(/\d+/g)!.map(Number);
  const selection = '#' + [r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('');
  if (contrastRatio(selection, v['--editor-bg']) < 1.6) missed.push('selection under 1.6');
  return missed;
}

const SEEDS = [
  '#6750a4', '#ff0000', '#00ff00', '#0000ff', '#ffff00', '#00ffff', '#ff00ff', '#808080',
  '#000000', '#ffffff', '#e8a0b4', '#1d3025', '#f8f0de', '#8a5a2b', '#7aa2f7', '#C8A45A',
];

describe('colour derivation meets its contrast targets', () => {
  it.each(SEEDS.flatMap((seed) => [[seed, 'light'], [seed, 'dark']]))('seed %s, %s', (seed, mode) => {
    expect(missedTargets(deriveThemeVariables(theme({ seed, mode })))).toEqual([]);
  });

  it.each(BUILDER_PRESETS.map((p) => [p.label, p] as const))('preset %s', (_, p) => {
    const v = deriveThemeVariables(
      theme({
        seed: p.chromeSeed,
        mode: p.chromeMode,
        chrome: { seed: p.chromeSeed, mode: p.chromeMode },
        page: { seed: p.pageSeed, mode: p.pageMode },
        accent: p.accent,
      }),
    );
    expect(missedTargets(v)).toEqual([]);
    expect(legibilityReport(v).filter((check) => check.level !== 'good')).toEqual([]);
  });

  // The built-in themes live in the global style sheet; each sets all 70 variables, and their
  // colours meet the same targets, but for the default border, which some themes are given
  // fainter than the derivation would make it.
  const css = readFileSync(new URL('./themes.css', import.meta.url), 'utf8');
  it.each(BUILT_IN_THEMES.map((t) => [t.id]))('built-in theme %s', (id) => {
    const rule = css.match(new RegExp(`:root\\[data-theme='${id}'\\] \\{([^}]*)\\}`))![1];
    const values = Object.fromEntries(
      [...rule.matchAll(/(--[\w-]+): ([^;]+);/g)].map((m) => [m[1], m[2]]),
    ) as ThemeVariables;
    expect(Object.keys(values)).toEqual([...THEME_VARIABLES]);
    expect(missedTargets(values, ['--border-default'])).toEqual([]);
    expect(rule).toContain(`color-scheme: ${BUILT_IN_THEMES.find((t) => t.id === id)!.dark ? 'dark' : 'light'}`);
  });

  // The chosen theme card's tick, drawn on the theme's accent.
  it.each(Object.entries(THEME_SWATCHES))('the chosen card\'s tick of %s', (_, { page, accent }) => {
    expect(contrastRatio(readableOn(accent, page), accent)).toBeGreaterThanOrEqual(4.5);
  });
});

describe('deriveThemeVariables', () => {
  it('sets exactly the 70 variables, in their forms, from only a seed and a mode', () => {
    const v = deriveThemeVariables(theme({ seed: '#3a6ea5', mode: 'light' }));
    expect(Object.keys(v)).toEqual([...THEME_VARIABLES]);
    expect(THEME_VARIABLES).toHaveLength(70);
    for (const name of THEME_VARIABLES) {
      const value = v[name];
      if (name.endsWith('-rgb')) expect(value, name).toMatch(/^\d{1,3}, \d{1,3}, \d{1,3}$/);
      else if (name === '--bg-selection' || name === '--accent-glow') expect(value).toMatch(/^rgba\(\d+,\d+,\d+,0\.\d+\)$/);
      else if (name.startsWith('--shadow') || name === '--card-shadow') expect(value).toMatch(/^0 /);
      else if (name === '--scroll-track') expect(value).toBe('transparent');
      else if (name === '--app-bg-image') expect(value).toBe('none');
      else expect(value, name).toMatch(/^#[0-9a-f]{6}$/);
    }
  });

  it.each([
    ['dark', 10],
    ['light', 96],
  ])('derives a %s surface without a seed of its own at chroma 6 around tone %i', (mode, base) => {
    const v = deriveThemeVariables(theme({ seed: '#ff0000', mode }));
    expect(Math.abs(toneOf(v['--bg-panel']) - base)).toBeLessThan(1);
    expect(chromaOf(v['--bg-panel'])).toBeLessThan(8); // 8-bit rounding moves it a little
  });

  it('derives the same colours from seeds differing only in letter case', () => {
    const lower = deriveThemeVariables(theme({ seed: '#a1b2c3', chrome: { seed: '#d4e5f6', mode: 'light' } }));
    const upper = deriveThemeVariables(theme({ seed: '#A1B2C3', chrome: { seed: '#D4E5F6', mode: 'light' } }));
    expect(upper).toEqual(lower);
    expect(upper['--bg-panel']).toBe('#d4e5f6');
  });

  it('falls back to the default seed, the dark mode and a derived accent', () => {
    const fallback = deriveThemeVariables(theme({ seed: '#6750a4', mode: 'dark' }));
    expect(deriveThemeVariables(theme({ seed: 'purple', mode: 'dusk', accent: 'red' }))).toEqual(fallback);
  });

  it('moves a faint accent in tone until it reaches 3:1 against the chrome', () => {
    const v = deriveThemeVariables(theme({ seed: '#101010', mode: 'dark', accent: '#2a2a3a' }));
    expect(v['--accent']).not.toBe('#2a2a3a');
    expect(contrastRatio(v['--accent'], v['--chrome-bg'])).toBeGreaterThanOrEqual(3);
    expect(toneOf(v['--accent'])).toBeGreaterThan(toneOf('#2a2a3a'));
  });

  it('applies only the valid overrides, a selection touching nothing else', () => {
    const base = deriveThemeVariables(theme({}));
    const v = deriveThemeVariables(
      theme({ overrides: { selection: '#00ff00', nonsense: '#123456', danger: 'red', appBg: '#12345' } }),
    );
    const changed = THEME_VARIABLES.filter((name) => v[name] !== base[name]);
    expect(changed).toEqual(['--bg-selection']);
    expect(v['--bg-selection']).toBe('rgba(0,255,0,0.28)');
  });

  it('fits the interface-text override to the overridden panel colour', () => {
    const v = deriveThemeVariables(theme({ mode: 'dark', overrides: { sidebarBg: '#f0f0f0', uiText: '#dddddd' } }));
    expect(v['--bg-panel']).toBe('#f0f0f0');
    expect(contrastRatio(v['--text-primary'], '#f0f0f0')).toBeGreaterThanOrEqual(4.5);
    expect(contrastRatio(v['--text-muted'], '#f0f0f0')).toBeGreaterThanOrEqual(4.5);
    expect(v['--text-primary-rgb']).toBe(
      [1, 3, 5].map((i) => parseInt(v['--text-primary'].slice(i, i + 2), 16)).join(', '),
    );
  });

  it('keeps an override colour unchanged and refits the page colours to an overridden page', () => {
    const v = deriveThemeVariables(theme({ mode: 'dark', overrides: { editorBg: '#FAFAFA', appBg: '#ABCDEF' } }));
    expect(v['--editor-bg']).toBe('#FAFAFA');
    expect(v['--bg-app']).toBe('#ABCDEF');
    expect(missedTargets(v).filter((m) => m.includes('on --editor-bg'))).toEqual([]);
  });
});

describe('normaliseCustomTheme', () => {
  it('keeps a surface mode even when its seed is not a colour', () => {
    const n = normaliseCustomTheme(theme({ seed: '#112233', mode: 'dark', page: { seed: 'x', mode: 'light' } }));
    expect(n.page).toEqual({ seed: '#112233', mode: 'light' });
    expect(n.pageExplicit).toBe(false);
    expect(isValidColour(n.accent)).toBe(true);
  });
});

describe('legibilityReport', () => {
  it.each([
    ['#000000', 'good'],
    ['#6a6a6a', 'ok'], // 5.4:1 on white: above 4.5, below 7
    ['#9a9a9a', 'poor'],
  ])('rates body text %s on white as %s', (text, level) => {
    const v = { ...deriveThemeVariables(theme({ mode: 'light' })), '--editor-bg': '#ffffff', '--editor-text': text };
    expect(legibilityReport(v)[0]).toMatchObject({ label: 'Body text', target: 7, level });
  });
});

describe('isDarkTheme', () => {
  const custom = [
    theme({ id: 'a', mode: 'light', chrome: { seed: '#000000', mode: 'dark' } }),
    theme({ id: 'b', mode: 'dark' }),
    theme({ id: 'c', mode: 'Dark' }),
  ];
  it.each([
    ['tavlen-dark', true],
    ['ink-quill', false],
    ['studio', true],
    ['unknown', false],
    ['custom:a', true],
    ['custom:b', true],
    ['custom:c', false],
    ['custom:missing', false],
  ])('%s is dark: %s', (ref, dark) => {
    expect(isDarkTheme(ref, custom)).toBe(dark);
  });
});
