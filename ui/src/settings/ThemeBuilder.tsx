// The theme builder: makes or edits a custom theme from a chrome, a page and an accent colour,
// with per-slot colours, a live preview and a legibility check.
import { useEffect, useMemo, useState, type CSSProperties } from 'react';
import { ColourPicker } from '../app/ColourPicker';
import { isValidColour } from './colour';
import { errorText, newUuid } from './errorText';
import { settingsCommands } from './commands';
import { BUILDER_PRESETS, type BuilderPreset } from './themeBuilderPresets';
import { deriveThemeVariables, legibilityReport, normaliseCustomTheme } from './themeEngine';
import { COLOUR_SLOTS, type CustomTheme, type ThemeVariables } from './themes';
import { useDialogFocus } from '../app/dialogFocus';

type Mode = 'light' | 'dark';

interface BuilderState {
  name: string;
  chromeSeed: string;
  chromeMode: Mode;
  pageSeed: string;
  pageMode: Mode;
  accent: string;
  overrides: Record<string, string>;
  touched: boolean;
  individualOpen: boolean;
}

function fromPreset(preset: BuilderPreset) {
  return {
    chromeSeed: preset.chromeSeed,
    chromeMode: preset.chromeMode,
    pageSeed: preset.pageSeed,
    pageMode: preset.pageMode,
    accent: preset.accent,
    overrides: {},
    touched: true,
  };
}

// The builder's colours taken over from an existing theme (edited or imported).
function fromTheme(theme: CustomTheme) {
  const n = normaliseCustomTheme(theme);
  const v = deriveThemeVariables(theme);
  return {
    chromeSeed: n.chromeExplicit ? n.chrome.seed : v['--bg-panel'],
    chromeMode: n.chrome.mode,
    pageSeed: n.pageExplicit ? n.page.seed : v['--editor-bg'],
    pageMode: n.page.mode,
    accent: n.accent,
    overrides: n.overrides,
    touched: n.chromeExplicit || n.pageExplicit,
    individualOpen: Object.keys(n.overrides).length > 0,
  };
}

function initialState(theme: CustomTheme | undefined): BuilderState {
  if (!theme) return { name: '', individualOpen: false, ...fromPreset(BUILDER_PRESETS[0]) };
  return { name: theme.name, ...fromTheme(theme) };
}

// The theme the builder's state stands for.
export function builtTheme(state: BuilderState, editing: CustomTheme | undefined): CustomTheme {
  const theme: CustomTheme = {
    id: editing?.id ?? '',
    name: state.name.trim() || 'Untitled',
    seed: state.touched ? state.chromeSeed : (editing?.seed ?? state.chromeSeed),
    mode: state.touched ? state.chromeMode : (editing?.mode ?? state.chromeMode),
  };
  if (state.touched) {
    theme.chrome = { seed: state.chromeSeed, mode: state.chromeMode };
    theme.page = { seed: state.pageSeed, mode: state.pageMode };
  }
  theme.accent = state.accent;
  if (Object.keys(state.overrides).length > 0) theme.overrides = { ...state.overrides };
  return theme;
}

function ModePair({ value, onChange }: { value: Mode; onChange: (mode: Mode) => void }) {
  return (
    <span className="builder-mode" role="group">
      {(['light', 'dark'] as const).map((mode) => (
        <button key={mode} type="button" aria-pressed={value === mode} className={value === mode ? 'on' : ''} onClick={() => onChange(mode)}>
          {mode === 'light' ? 'Light' : 'Dark'}
        </button>
      ))}
    </span>
  );
}

function Preview({ variables }: { variables: ThemeVariables }) {
  return (
    <div className="builder-preview" style={variables as unknown as CSSProperties}>
      <div className="bp-titlebar">
        <span className="bp-logo" />
        <span className="bp-nav" />
        <span className="bp-nav" />
        <span className="bp-nav" />
      </div>
      <div className="bp-body">
        <div className="bp-binder">
          {[0, 1, 2, 3, 4].map((i) => (
            <div key={i} className={`bp-row${i === 0 ? ' active' : ''}`} />
          ))}
        </div>
        <div className="bp-editor">
          <div className="bp-toolbar" />
          <div className="bp-page">
            <h4>Chapter One</h4>
            <p>The lamp guttered once and steadied, and she wrote until the window went pale.</p>
            <p className="bp-placeholder">Placeholder text looks like this.</p>
            <span className="bp-button">Button</span>
          </div>
        </div>
        <div className="bp-inspector">
          {[0, 1, 2].map((i) => (
            <div key={i} className="bp-row" />
          ))}
        </div>
      </div>
    </div>
  );
}

export function ThemeBuilder({
  theme: editing,
  onSave,
  onClose,
}: {
  theme?: CustomTheme;
  onSave: (theme: CustomTheme) => void;
  onClose: () => void;
}) {
  const dialogRef = useDialogFocus();
  const [state, setState] = useState<BuilderState>(() => initialState(editing));
  const [error, setError] = useState<string | null>(null);
  const change = (patch: Partial<BuilderState>, touch = true) =>
    setState((s) => ({ ...s, ...patch, ...(touch ? { touched: true } : {}) }));

  const theme = useMemo(() => builtTheme(state, editing), [state, editing]);
  const variables = useMemo(() => deriveThemeVariables(theme), [theme]);
  const report = useMemo(() => legibilityReport(variables), [variables]);
  const below = report.filter((check) => check.level !== 'good');
  const overrideCount = Object.keys(state.overrides).length;
  const trimmedName = state.name.trim();

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const importFile = async () => {
    setError(null);
    try {
      const imported = await settingsCommands.importCustomTheme();
      if (!imported) return;
      const taken = fromTheme(imported);
      setState((s) => ({ ...s, ...taken, name: imported.name ? imported.name : s.name, individualOpen: taken.individualOpen || s.individualOpen }));
    } catch (e) {
      setError(errorText(e));
    }
  };
  const exportFile = async () => {
    setError(null);
    try {
      await settingsCommands.exportCustomTheme({ ...theme, id: theme.id || newUuid() });
    } catch (e) {
      setError(errorText(e));
    }
  };
  const removeOverride = (id: string) =>
    setState((s) => {
      const overrides = { ...s.overrides };
      delete overrides[id];
      return { ...s, overrides };
    });

  const groups = [...new Set(COLOUR_SLOTS.map((slot) => slot.group))];

  return (
    <div className="settings-backdrop builder-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="builder" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Theme Builder">
        <header className="builder-header">
          <h2>{editing ? 'Edit Theme' : 'Build a Theme'}</h2>
          <button type="button" className="settings-close" aria-label="Close" onClick={onClose}>
            ✕
          </button>
        </header>
        <div className="builder-body">
          <div className="builder-controls">
            <div className="builder-field">
              <span className="settings-row-label">Start from</span>
              <div className="builder-presets">
                {BUILDER_PRESETS.map((preset) => (
                  <button
                    key={preset.label}
                    type="button"
                    className="builder-preset"
                    title={preset.label}
                    onClick={() => change({ ...fromPreset(preset) })}
                  >
                    <span className="builder-preset-colours">
                      <span style={{ background: preset.chromeSeed }} />
                      <span style={{ background: preset.pageSeed }} />
                      <span className="dot" style={{ background: preset.accent }} />
                    </span>
                    {preset.label}
                  </button>
                ))}
              </div>
            </div>
            <div className="builder-field">
              <span className="settings-row-label">Sidebar &amp; window</span>
              <span className="settings-hint">Binder, toolbar, inspector</span>
              <span className="builder-colour-row">
                <ColourPicker value={state.chromeSeed} onChange={(c) => change({ chromeSeed: c })} />
                <ModePair value={state.chromeMode} onChange={(m) => change({ chromeMode: m })} />
              </span>
            </div>
            <div className="builder-field">
              <span className="settings-row-label">Writing page</span>
              <span className="settings-hint">The manuscript surface</span>
              <span className="builder-colour-row">
                <ColourPicker value={state.pageSeed} onChange={(c) => change({ pageSeed: c })} />
                <ModePair value={state.pageMode} onChange={(m) => change({ pageMode: m })} />
              </span>
            </div>
            <div className="builder-field">
              <span className="settings-row-label">Accent</span>
              <span className="settings-hint">Buttons, focus rings, active rows</span>
              <span className="builder-colour-row">
                <ColourPicker value={state.accent} onChange={(c) => change({ accent: c })} />
                <code>{state.accent}</code>
              </span>
            </div>
            <label className="builder-field">
              <span className="settings-row-label">Name</span>
              <input
                type="text"
                className="builder-name"
                placeholder="Theme name…"
                maxLength={32}
                value={state.name}
                onChange={(e) => change({ name: e.target.value }, false)}
              />
            </label>
            <div className="builder-individual">
              <button
                type="button"
                className="builder-toggle"
                aria-expanded={state.individualOpen}
                onClick={() => change({ individualOpen: !state.individualOpen }, false)}
              >
                Individual colours{overrideCount > 0 ? ` · ${overrideCount} set` : ''}
              </button>
              {state.individualOpen && (
                <div className="builder-slots">
                  <p className="settings-hint">
                    Anything left alone is derived from the three colours above, and keeps following them as they
                    change. Set one and it stays put, along with the hover and active states that hang off it.
                  </p>
                  {overrideCount > 0 && (
                    <button type="button" className="settings-link" onClick={() => change({ overrides: {} }, false)}>
                      Reset all
                    </button>
                  )}
                  {groups.map((group) => (
                    <div key={group} className="builder-slot-group">
                      <h4>{group}</h4>
                      {COLOUR_SLOTS.filter((slot) => slot.group === group).map((slot) => {
                        const set = state.overrides[slot.id];
                        const derived = variables[slot.base];
                        const shown = set ?? (isValidColour(derived) ? derived : variables['--accent']);
                        return (
                          <div key={slot.id} className="builder-slot" data-slot={slot.id}>
                            <ColourPicker
                              value={shown}
                              onChange={(c) => change({ overrides: { ...state.overrides, [slot.id]: c } })}
                            />
                            <span>
                              <span className="settings-row-label">{slot.label}</span>
                              {slot.hint && <span className="settings-hint">{slot.hint}</span>}
                            </span>
                            {set && (
                              <>
                                <span className="builder-slot-mark" aria-hidden="true">
                                  ●
                                </span>
                                <button
                                  type="button"
                                  title="Back to derived"
                                  aria-label={`Reset ${slot.label} to derived`}
                                  onClick={() => removeOverride(slot.id)}
                                >
                                  ↺
                                </button>
                              </>
                            )}
                          </div>
                        );
                      })}
                    </div>
                  ))}
                </div>
              )}
            </div>
          </div>
          <div className="builder-side">
            <span className="settings-row-label">Preview</span>
            <Preview variables={variables} />
            <div className="builder-legibility">
              {below.length === 0 ? (
                <p>Every text pairing meets its contrast target.</p>
              ) : (
                <>
                  <p>Readable, but below target:</p>
                  <ul>
                    {below.map((check) => (
                      <li key={check.label} className={check.level}>
                        {check.label} {check.ratio.toFixed(1)}:1 / {check.target}:1
                        {check.level === 'poor' ? ' (poor)' : ''}
                      </li>
                    ))}
                  </ul>
                </>
              )}
            </div>
          </div>
        </div>
        <footer className="builder-footer">
          <button type="button" className="settings-button" title="Load a .tavlentheme file" onClick={importFile}>
            Import
          </button>
          <button type="button" className="settings-button" title="Save as a .tavlentheme file to share" onClick={exportFile}>
            Export
          </button>
          <span className={`builder-footer-note${error ? ' settings-error' : ''}`} role={error ? 'alert' : undefined}>
            {error ?? (trimmedName ? '' : 'Enter a name to save your theme.')}
          </span>
          <button type="button" className="settings-button" onClick={onClose}>
            Cancel
          </button>
          <button
            type="button"
            className="settings-button primary"
            disabled={!trimmedName}
            onClick={() => onSave({ ...theme, id: editing?.id ?? newUuid(), name: trimmedName })}
          >
            {editing ? 'Update Theme' : 'Save Theme'}
          </button>
        </footer>
      </div>
    </div>
  );
}
