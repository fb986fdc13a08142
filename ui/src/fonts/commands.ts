// The back-end commands of the font catalogue: the built-in families, the author's own fonts and
// their folders.
import { callCommand } from '../app/commands';

// A built-in font family of the back end's font catalogue.
export interface FontMeta {
  id: string;
  display: string;
  asset_url: string | null;
  css_stack: string;
  variants?: string[];
}

// A font the author uploaded; its files are "{stem}-{variant}.ttf" in the custom-font folder.
export interface CustomFontInfo {
  stem: string;
  display: string;
  variants: string[];
  asset_url?: string | null;
}

export const fontCommands = {
  getAvailableFonts: () => callCommand<FontMeta[]>('get_available_fonts'),
  getFontsDir: () => callCommand<string>('get_fonts_dir'),
  getCustomFonts: () => callCommand<CustomFontInfo[]>('get_custom_fonts'),
  getCustomFontsDir: () => callCommand<string>('get_custom_fonts_dir'),
  uploadCustomFonts: (paths: string[]) => callCommand<null>('upload_custom_fonts', { paths }),
  uploadCustomFontVariant: (stem: string, display: string, variant: string, srcPath: string) =>
    callCommand<null>('upload_custom_font_variant', { stem, display, variant, srcPath }),
  readFontNameFromBinary: (path: string) => callCommand<string>('read_font_name_from_binary', { path }),
  deleteCustomFont: (stem: string) => callCommand<null>('delete_custom_font', { stem }),
};
