// The root page's side of the settings: loading them at start, applying the look whenever an
// appearance setting changes, and the settings dialog that the menu's "Settings…" opens.
import { useEffect, useState } from 'react';
import { appState } from '../app/appState';
import { listen } from '../app/bridge';
import { ensureFontFaceLoaded, fontCatalogue, loadCustomFonts, loadFonts } from '../style/fontFaces';
import { styleState } from '../style/styleStore';
import { applyTheme, type AppearanceSettings } from './applyTheme';
import type { Config } from './config';
import { applyInterfaceFont, applyWritingFont } from './interfaceFonts';
import { SettingsDialog, type SettingsTab, type TourControl } from './SettingsDialog';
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

function applyFonts(settings: Config): void {
  const catalogue = fontCatalogue();
  applyInterfaceFont(settings.editor_font, catalogue);
  applyWritingFont(settings.writing_font, catalogue);
}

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
      if (now.editor_font !== before.editor_font || now.writing_font !== before.writing_font) applyFonts(now);
    });
    // The fonts follow their lists as they come in; the window need not wait for them.
    styleState.subscribe((now, before) => {
      if (now.fonts !== before.fonts || now.customFonts !== before.customFonts) applyFonts(settingsStore.getState());
    });
    void loadFonts();
    void loadCustomFonts();
  })();
  return appearance;
}

// The workspace's loader of the project background listens to this event and reads the
// project's background again.
const reloadProjectBackground = async () => {
  emit('project-background-changed', undefined, window);
};

// `failedDictionaries`: the locales whose dictionary could not be loaded, named by the Spelling
// section's warning.
// `tour`: whether a guided tour is paused, and how to start or resume it.
export function SettingsHost({ failedDictionaries = [], tour }: { failedDictionaries?: readonly string[]; tour?: TourControl }) {
  const [tab, setTab] = useState<SettingsTab | null>(null);
  const projectOpen = appState((s) => s.projectOpen);
  const projectBgImage = appState((s) => s.projectBgImage);
  const fonts = styleState((s) => s.fonts);
  const customFonts = styleState((s) => s.customFonts);
  useEffect(() => {
    // The dialog opens on the workspace: focus mode is left first, as for every other menu item.
    const open = (at: SettingsTab) => () => {
      if (appState.getState().focusMode) appState.setState({ focusMode: false });
      setTab(at);
    };
    const stops = [listen(ACTIONS.settings.menu, open('appearance')), listen(ACTIONS.reportBug.menu, open('report'))];
    return () => stops.forEach((stop) => stop());
  }, []);
  if (!tab) return null;
  const project = projectOpen ? { imageUrl: projectBgImage, reload: reloadProjectBackground } : undefined;
  const catalogue = fonts.length ? { fonts, customFonts, ensureFontFaceLoaded } : undefined;
  return (
    <SettingsDialog
      key={tab}
      tab={tab}
      project={project}
      catalogue={catalogue}
      failedDictionaries={failedDictionaries}
      tour={tour}
      onClose={() => setTab(null)}
    />
  );
}
