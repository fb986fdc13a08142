// The interface font and the writing font: apply the settings "editor_font" and "writing_font" to
// the page through the font catalogue (the built-in families and the user's custom fonts).
import type { FontCatalogue } from '../style/fontFaces';
import { saveSettings, settingsStore, updateSettings } from './settingsStore';

export type { FontCatalogue };

const DEFAULT_FONT_LIST = "'Crimson Pro', Georgia, serif";

function isKnownFont(font: string, catalogue: FontCatalogue): boolean {
  if (font.startsWith('custom:')) {
    const stem = font.slice('custom:'.length);
    return catalogue.customFonts.some((f) => f.stem === stem);
  }
  return catalogue.fonts.some((f) => f.id === font || f.display === font);
}

let interfaceFontApplied: string | null = null;
let writingFontApplied: string | null = null;

// An unknown font is not remembered, so that it is tried again once the catalogue has loaded.
export function applyInterfaceFont(font: string, catalogue: FontCatalogue): void {
  if (font === interfaceFontApplied) return;
  const style = document.documentElement.style;
  if (!isKnownFont(font, catalogue)) {
    style.setProperty('--font-main', DEFAULT_FONT_LIST);
    return;
  }
  interfaceFontApplied = font;
  style.setProperty('--font-main', catalogue.ensureFontFaceLoaded(font));
}

// The empty font is the interface font, which the style sheet's --editor-font already follows.
export function applyWritingFont(font: string, catalogue: FontCatalogue): void {
  if (font === writingFontApplied) return;
  const style = document.documentElement.style;
  if (font === '') {
    writingFontApplied = font;
    style.removeProperty('--editor-font');
  } else if (!isKnownFont(font, catalogue)) {
    style.removeProperty('--editor-font');
  } else {
    writingFontApplied = font;
    style.setProperty('--editor-font', catalogue.ensureFontFaceLoaded(font));
  }
}

// After a custom font was deleted: settings that named it fall back, and a change of the
// interface font is saved at once.
export async function forgetDeletedCustomFont(stem: string): Promise<void> {
  const settings = settingsStore.getState();
  const name = `custom:${stem}`;
  if (settings.writing_font === name) updateSettings({ writing_font: '' });
  if (settings.editor_font === name) {
    updateSettings({ editor_font: 'Crimson Pro' });
    await saveSettings();
  }
}

// The choices of the interface-font and writing-font pickers: the built-in families only.
export function interfaceFontOptions(catalogue: Pick<FontCatalogue, 'fonts'>): { value: string; label: string }[] {
  return catalogue.fonts.map((f) => ({ value: f.display, label: f.display }));
}
