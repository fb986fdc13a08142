// The Theme section of the settings dialog: a card per built-in and custom theme, the custom
// themes' edit, share and delete buttons, and the cards that build and import a theme.
import { useMemo, useState } from 'react';
import { readableOn } from './colour';
import { addImportedTheme, deleteCustomTheme, saveBuiltTheme } from './customThemes';
import { errorText, newUuid } from './errorText';
import { settingsCommands } from './commands';
import { settingsStore, updateSettings, useSettings } from './settingsStore';
import { ThemeBuilder } from './ThemeBuilder';
import { deriveThemeVariables } from './themeEngine';
import { BUILT_IN_THEMES, THEME_SWATCHES, type CustomTheme } from './themes';

function Swatch({ page, panel, accent }: { page: string; panel: string; accent: string }) {
  return (
    <span className="theme-swatch" style={{ background: page }}>
      <span className="theme-swatch-strip" style={{ background: panel }} />
      <span className="theme-swatch-dot" style={{ background: accent }} />
    </span>
  );
}

// The tick in the theme's page colour on its accent, or in black or white where the page colour
// does not read on it (a pale accent on a white page).
function SelectedBadge({ page, accent }: { page: string; accent: string }) {
  return (
    <span className="theme-card-badge" style={{ background: accent, color: readableOn(accent, page) }} aria-hidden="true">
      ✓
    </span>
  );
}

function CustomThemeCard({
  theme,
  selected,
  onSelect,
  onEdit,
  onShare,
  onDelete,
}: {
  theme: CustomTheme;
  selected: boolean;
  onSelect: () => void;
  onEdit: () => void;
  onShare: () => void;
  onDelete: () => void;
}) {
  const v = useMemo(() => deriveThemeVariables(theme), [theme]);
  const page = v['--editor-bg'];
  const accent = v['--accent'];
  const stop = (action: () => void) => (event: React.MouseEvent) => {
    event.stopPropagation();
    action();
  };
  return (
    <div
      role="button"
      tabIndex={0}
      aria-pressed={selected}
      className={`theme-card custom${selected ? ' selected' : ''}`}
      title={theme.name}
      data-custom-theme={theme.id}
      onClick={onSelect}
      onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && e.target === e.currentTarget && onSelect()}
    >
      <Swatch page={page} panel={v['--binder-bg']} accent={accent} />
      <span className="theme-card-name">
        {theme.mode === 'dark' ? '☾' : '☀'} {theme.name}
      </span>
      {selected && <SelectedBadge page={page} accent={accent} />}
      <span className="theme-card-actions">
        <button type="button" onClick={stop(onEdit)}>
          Edit
        </button>
        <button type="button" title="Share as a .tavlentheme file" aria-label="Share as a .tavlentheme file" onClick={stop(onShare)}>
          Share
        </button>
        <button type="button" onClick={stop(onDelete)}>
          Delete
        </button>
      </span>
    </div>
  );
}

export function ThemeSection() {
  const theme = useSettings((s) => s.theme);
  const customThemes = useSettings((s) => s.custom_themes);
  const [fileError, setFileError] = useState<string | null>(null);
  // undefined: the builder is closed; null: building a new theme.
  const [building, setBuilding] = useState<CustomTheme | null | undefined>(undefined);

  const share = async (t: CustomTheme) => {
    setFileError(null);
    try {
      await settingsCommands.exportCustomTheme(t);
    } catch (error) {
      setFileError(errorText(error));
    }
  };
  const importTheme = async () => {
    setFileError(null);
    try {
      const imported = await settingsCommands.importCustomTheme();
      if (imported) updateSettings(addImportedTheme(settingsStore.getState(), imported, newUuid()));
    } catch (error) {
      setFileError(errorText(error));
    }
  };

  return (
    <div className="theme-section">
      <div className="theme-cards">
        {BUILT_IN_THEMES.map((t) => {
          const swatch = THEME_SWATCHES[t.id];
          const selected = theme === t.id;
          return (
            <button
              key={t.id}
              type="button"
              aria-pressed={selected}
              className={`theme-card${selected ? ' selected' : ''}`}
              title={t.label}
              data-theme-id={t.id}
              onClick={() => updateSettings({ theme: t.id })}
            >
              <Swatch {...swatch} />
              <span className="theme-card-name">{t.label}</span>
              {selected && <SelectedBadge page={swatch.page} accent={swatch.accent} />}
            </button>
          );
        })}
      </div>
      <div className="theme-cards">
        {customThemes.map((t) => (
          <CustomThemeCard
            key={t.id}
            theme={t}
            selected={theme === `custom:${t.id}`}
            onSelect={() => updateSettings({ theme: `custom:${t.id}` })}
            onEdit={() => setBuilding(t)}
            onShare={() => share(t)}
            onDelete={() => updateSettings(deleteCustomTheme(settingsStore.getState(), t.id))}
          />
        ))}
        <button type="button" className="theme-card action" onClick={() => setBuilding(null)}>
          <span className="theme-card-icon">+</span>
          <span className="theme-card-name">Build a theme</span>
        </button>
        <button type="button" className="theme-card action" onClick={importTheme}>
          <span className="theme-card-icon">⤓</span>
          <span className="theme-card-name">Import</span>
        </button>
      </div>
      {fileError && (
        <p className="settings-error" role="alert">
          {fileError}
        </p>
      )}
      {building !== undefined && (
        <ThemeBuilder
          theme={building ?? undefined}
          onSave={(saved) => {
            updateSettings(saveBuiltTheme(settingsStore.getState(), saved));
            setBuilding(undefined);
          }}
          onClose={() => setBuilding(undefined)}
        />
      )}
    </div>
  );
}
