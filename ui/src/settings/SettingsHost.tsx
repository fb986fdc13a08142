// The root page's side of the settings: loading them at start, applying the look whenever an
// appearance setting changes, and the settings dialog that the menu's "Settings…" opens.
import { useEffect, useState } from 'react';
import { appState } from '../app/appState';
import { listen } from '../app/bridge';
import { applyTheme, type AppearanceSettings } from './applyTheme';
import type { Config } from './config';
import { SettingsDialog, type SettingsTab } from './SettingsDialog';
import { loadSettings, settingsStore } from './settingsStore';
import { emit } from '../app/events';
import { ACTIONS } from '../app/actions';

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

let appearance: Promise<void> | null = null;

// Loads the settings and applies the look, once per page; afterwards every change of an
// appearance setting is applied at once. The shell shows the main window when this has settled,
// so that it never shows in the wrong colours.
export function startAppearance(): Promise<void> {
  appearance ??= (async () => {
    await loadSettings();
    applyTheme(settingsStore.getState());
    settingsStore.subscribe((now, before) => {
      if (appearanceChanged(now, before)) applyTheme(now);
    });
  })();
  return appearance;
}

// The workspace's loader of the project background listens to this event and reads the
// project's background again.
const reloadProjectBackground = async () => {
  emit('project-background-changed', undefined, window);
};

export function SettingsHost() {
  const [tab, setTab] = useState<SettingsTab | null>(null);
  const projectOpen = appState((s) => s.projectOpen);
  const projectBgImage = appState((s) => s.projectBgImage);
  useEffect(() => listen(ACTIONS.settings.menu, () => setTab('appearance')), []);
  if (!tab) return null;
  const project = projectOpen ? { imageUrl: projectBgImage, reload: reloadProjectBackground } : undefined;
  return <SettingsDialog key={tab} tab={tab} project={project} onClose={() => setTab(null)} />;
}
