// Changes of the settings' custom-theme list: adding an imported theme, saving a built one and
// deleting one, each with its effect on the active theme.
import type { Config } from './config';
import type { CustomTheme } from './themes';

type ThemeSettings = Pick<Config, 'theme' | 'custom_themes'>;

// The name itself when no custom theme has it, else the name with the first free " (n)", n ≥ 2.
export function uniqueThemeName(name: string, themes: readonly CustomTheme[]): string {
  const taken = new Set(themes.map((t) => t.name));
  if (!taken.has(name)) return name;
  let n = 2;
  while (taken.has(`${name} (${n})`)) n++;
  return `${name} (${n})`;
}

// An imported theme gets a new identifier and a name of its own, is appended and becomes active.
export function addImportedTheme(settings: ThemeSettings, theme: CustomTheme, id: string): ThemeSettings {
  const added = { ...theme, id, name: uniqueThemeName(theme.name, settings.custom_themes) };
  return { custom_themes: [...settings.custom_themes, added], theme: `custom:${id}` };
}

// A saved theme replaces the one with its identifier in place, or is appended; it becomes active.
export function saveBuiltTheme(settings: ThemeSettings, theme: CustomTheme): ThemeSettings {
  const index = settings.custom_themes.findIndex((t) => t.id === theme.id);
  const custom_themes =
    index >= 0
      ? settings.custom_themes.map((t, i) => (i === index ? theme : t))
      : [...settings.custom_themes, theme];
  return { custom_themes, theme: `custom:${theme.id}` };
}

// Deleting the active theme falls back to the dark built-in theme.
export function deleteCustomTheme(settings: ThemeSettings, id: string): ThemeSettings {
  return {
    custom_themes: settings.custom_themes.filter((t) => t.id !== id),
    theme: settings.theme === `custom:${id}` ? 'tavlen-dark' : settings.theme,
  };
}
