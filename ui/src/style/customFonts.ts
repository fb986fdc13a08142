// The author's own fonts as the styler manages them: uploading font files, adding a variant to a
// font, and deleting one, after which the custom fonts are read again and the interface settings
// that named the deleted font fall back. A failed command reaches the caller, which shows it.
import { openFileDialog, openFilesDialog } from '../app/bridge';
import { fontCommands } from '../fonts/commands';
import { loadCustomFonts } from './fontFaces';
import { editStyle } from './styleStore';
import type { CustomFontSpec, ProjectStyleConfig } from './styleConfig';

const FONT_FILE_FILTER = { name: 'Fonts', extensions: ['ttf', 'otf'] };

export const FONT_VARIANTS = [
  { id: 'regular', label: 'Regular' },
  { id: 'bold', label: 'Bold' },
  { id: 'italic', label: 'Italic' },
  { id: 'bold-italic', label: 'Bold Italic' },
] as const;

// Asks for one or more font files and installs them; false when the dialog was cancelled.
export async function uploadFontFiles(): Promise<boolean> {
  const paths = await openFilesDialog({ chooser: 'font', title: 'Upload font', filters: [FONT_FILE_FILTER] });
  if (paths.length === 0) return false;
  await fontCommands.uploadCustomFonts(paths);
  await loadCustomFonts();
  return true;
}

// Asks for the file of one variant; its path and the family name the file gives (null when it
// names none), or null when the dialog was cancelled.
export async function chooseVariantFile(): Promise<{ path: string; name: string | null } | null> {
  const path = await openFileDialog({ chooser: 'font', title: 'Add font variant', filters: [FONT_FILE_FILTER] });
  if (!path) return null;
  const name = await fontCommands.readFontNameFromBinary(path).catch(() => null);
  return { path, name: name && name.trim() !== '' ? name : null };
}

export async function addFontVariant(stem: string, display: string, variant: string, path: string): Promise<void> {
  await fontCommands.uploadCustomFontVariant(stem, display, variant, path);
  await loadCustomFonts();
}

// The book's design without a deleted font: the body and heading fonts fall back to the built-in
// family stored beside them (the running header's too), an element or subheading that named it to the body font.
export function forgetFontInStyle(config: ProjectStyleConfig, stem: string): void {
  const names = (font: CustomFontSpec | null) => font?.stem === stem;
  if (names(config.custom_body_font)) config.custom_body_font = null;
  if (names(config.custom_header_font)) config.custom_header_font = null;
  if (names(config.print_specs.running_header_custom_font)) config.print_specs.running_header_custom_font = null;
  const styles: { font_family: string; custom_font: CustomFontSpec | null }[] = [
    ...Object.values(config.advanced_elements),
    ...Object.values(config.special_pages).flatMap((page) => ('title_style' in page ? [page.title_style, page.body_style] : [])),
  ];
  for (const style of styles) {
    if (style.font_family === `custom:${stem}` || names(style.custom_font)) {
      style.font_family = 'body';
      style.custom_font = null;
    }
  }
}

// Who puts back the interface settings that named a deleted font (the settings, set at start).
let onFontDeleted: ((stem: string) => Promise<void>) | null = null;

export function whenCustomFontDeleted(handler: ((stem: string) => Promise<void>) | null): void {
  onFontDeleted = handler;
}

// Deletes a font; the list is read again, then the book's design and the interface settings that
// named it fall back.
export async function deleteFont(stem: string): Promise<void> {
  await fontCommands.deleteCustomFont(stem);
  await loadCustomFonts();
  editStyle((config) => forgetFontInStyle(config, stem));
  await onFontDeleted?.(stem);
}
