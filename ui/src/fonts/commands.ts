// The back-end commands of the font catalogue: the built-in families and their folder.
import { callCommand } from '../app/commands';

// A built-in font family of the back end's font catalogue.
export interface FontMeta {
  id: string;
  display: string;
  asset_url: string | null;
  css_stack: string;
  variants?: string[];
}

// A font the author uploaded.
export interface CustomFontInfo {
  stem: string;
  display: string;
  variants: string[];
}

export const fontCommands = {
  getAvailableFonts: () => callCommand<FontMeta[]>('get_available_fonts'),
  getFontsDir: () => callCommand<string>('get_fonts_dir'),
};
