// The built-in font families as the page uses them: the list the back end answers
// ("get_available_fonts"), loaded once, and a font face per family added the first time the
// family is named, from its regular file among the embedded interface files.
import { createStore } from 'zustand/vanilla';
import { type CustomFontInfo, type FontMeta, fontCommands } from './commands';

export const FALLBACK_FONT_LIST = "Georgia, 'Times New Roman', Arial, serif";

export const fontStore = createStore<{ fonts: readonly FontMeta[] }>()(() => ({ fonts: [] }));

let loading: Promise<void> | null = null;

// Reads the list once; a failure is logged and leaves it empty (a later call tries again).
export function loadFonts(): Promise<void> {
  if (fontStore.getState().fonts.length) return Promise.resolve();
  loading ??= fontCommands.getAvailableFonts().then(
    (fonts) => fontStore.setState({ fonts }),
    (error) => {
      console.error('Could not load the list of built-in fonts:', error);
      loading = null;
    },
  );
  return loading;
}

// What the font functions need of the font catalogue: the built-in families, the custom fonts,
// and the font list for a reference (installing its face).
export interface FontCatalogue {
  fonts: readonly FontMeta[];
  customFonts: readonly CustomFontInfo[];
  ensureFontFaceLoaded(font: string): string;
}

const facesAdded = new Set<string>();

function findFont(font: string): FontMeta | undefined {
  return fontStore.getState().fonts.find((f) => f.id === font || f.display === font);
}

// The CSS font-family list of a built-in family named by id or display name, after adding its face
// (once per family); the fallback list for any other name.
export function ensureFontFaceLoaded(font: string): string {
  const meta = findFont(font);
  if (!meta) return FALLBACK_FONT_LIST;
  if (meta.asset_url && !facesAdded.has(meta.id) && typeof FontFace !== 'undefined') {
    facesAdded.add(meta.id);
    const face = new FontFace(meta.display, `url("${meta.asset_url}")`);
    document.fonts.add(face);
    face.load().catch((error) => console.error(`Could not load the font ${meta.display}:`, error));
  }
  return meta.css_stack;
}

// The catalogue of the built-in families for the font functions of the settings.
export function builtInCatalogue(): FontCatalogue {
  return { fonts: fontStore.getState().fonts, customFonts: [], ensureFontFaceLoaded };
}
