// The root page's side of the settings: loading them at start, applying the look whenever an
// appearance setting changes, and the settings dialog that the menu's "Settings…" opens.
import { useEffect, useState } from 'react';
import { invoke, listen } from '../app/bridge';
import { applyTheme, type AppearanceSettings } from './applyTheme';
import type { Config } from './config';
import { SettingsDialog, type SettingsTab } from './SettingsDialog';
import { loadSettings, settingsStore } from './settingsStore';

const APPEARANCE_KEYS: readonly (keyof AppearanceSettings)[] = [
  'theme',
  'custom_themes',
  'editor_font_scale',
  'ui_zoom',
  'editor_line_height',
  'editor_content_width',
  'editor_text_align',
  'focus_width_pct',
  'ui_density',
  'bg_image_path',
];

const appearanceChanged = (a: Config, b: Config) => APPEARANCE_KEYS.some((key) => a[key] !== b[key]);

// Loads the settings, applies the look, then lets the main window show, so that it never shows
// in the wrong colours; afterwards every change of an appearance setting is applied at once.
export async function startAppearance(): Promise<void> {
  await loadSettings();
  applyTheme(settingsStore.getState());
  settingsStore.subscribe((now, before) => {
    if (appearanceChanged(now, before)) applyTheme(now);
  });
  await new Promise((done) => setTimeout(done, 50));
  await invoke('show_main_window').catch(() => {});
}

export function SettingsHost() {
  const [tab, setTab] = useState<SettingsTab | null>(null);
  useEffect(() => listen('menu:settings', () => setTab('appearance')), []);
  if (!tab) return null;
  return <SettingsDialog key={tab} tab={tab} onClose={() => setTab(null)} />;
}
