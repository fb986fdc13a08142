// The font lists of the style views (the built-in families and the author's own fonts) and the
// font faces that the previews and the interface fonts need, added to the page once each.
import { convertFileSrc } from '../app/bridge';
import { cssString } from '../app/cssText';
import { type CustomFontInfo, type FontMeta, fontCommands } from '../fonts/commands';
import { styleState } from './styleStore';

export const FALLBACK_FONT_LIST = "Georgia, 'Times New Roman', Arial, serif";

const CUSTOM_PREFIX = 'custom:';
const VARIANT_ORDER = ['regular', 'bold', 'italic', 'bold-italic'];

let loadingFonts: Promise<void> | null = null;

// Reads the built-in list once; a failure leaves `fontsLoaded` false, so a later call tries again.
export function loadFonts(): Promise<void> {
  if (styleState.getState().fontsLoaded) return Promise.resolve();
  loadingFonts ??= fontCommands
    .getAvailableFonts()
    .then(
      (fonts) => styleState.setState({ fonts, fontsLoaded: true }),
      (error) => console.error('loadFonts:', error),
    )
    .finally(() => {
      loadingFonts = null;
    });
  return loadingFonts;
}

// Reads the author's fonts again (after an upload or a deletion too).
export async function loadCustomFonts(): Promise<void> {
  try {
    styleState.setState({ customFonts: await fontCommands.getCustomFonts() });
  } catch (error) {
    console.error('loadCustomFonts:', error);
  }
}

// What the font functions need of the font lists: the two lists and the font list for a
// reference (adding its face).
export interface FontCatalogue {
  fonts: readonly FontMeta[];
  customFonts: readonly CustomFontInfo[];
  ensureFontFaceLoaded(font: string): string;
}

export function fontCatalogue(): FontCatalogue {
  const { fonts, customFonts } = styleState.getState();
  return { fonts, customFonts, ensureFontFaceLoaded };
}

const facesAdded = new Set<string>();

// A face shows nothing until it has loaded rather than a stand-in: a font's name or sample drawn
// in another font would show the author the wrong face.
function addFontFace(family: string, address: string): void {
  const element = document.createElement('style');
  element.textContent = `@font-face { font-family: ${cssString(family)}; src: url(${cssString(address)}) format('truetype'); font-display: block; }`;
  document.head.appendChild(element);
}

async function addCustomFace(font: CustomFontInfo): Promise<void> {
  try {
    const dir = (await fontCommands.getCustomFontsDir()).replace(/\/+$/, '');
    const variant = VARIANT_ORDER.find((v) => font.variants?.includes(v)) ?? 'regular';
    addFontFace(font.display, convertFileSrc(`${dir}/${font.stem}-${variant}.ttf`));
  } catch (error) {
    console.error('[fonts] Could not inject preview font face for custom font:', font.stem, error);
  }
}

// The CSS font list for a font reference, after adding its face to the page the first time: a
// built-in family by id or display name, or "custom:" and the stem of one of the author's fonts.
// A reference that is not known answers the fallback list.
export function ensureFontFaceLoaded(id: string): string {
  const { fonts, customFonts } = styleState.getState();
  if (id.startsWith(CUSTOM_PREFIX)) {
    const stem = id.slice(CUSTOM_PREFIX.length);
    const font = customFonts.find((f) => f.stem === stem);
    if (!font) return FALLBACK_FONT_LIST;
    if (!facesAdded.has(id)) {
      facesAdded.add(id);
      void addCustomFace(font);
    }
    return `${cssString(font.display)}, ${FALLBACK_FONT_LIST}`;
  }
  const font = fonts.find((f) => f.id === id || f.display === id);
  if (!font) return FALLBACK_FONT_LIST;
  if (!facesAdded.has(font.id) && font.asset_url) {
    facesAdded.add(font.id);
    addFontFace(font.display, font.asset_url);
  }
  return font.css_stack;
}
