// The back-end commands and shell services the settings views use, in one place: the two settings
// commands go straight through the bridge, the others are the command layer's methods.
import {
  convertFileSrc,
  invoke,
  openFileDialog,
  openFolderDialog,
  saveFileDialog,
  setWebViewZoom,
} from '../app/bridge';
import type { Config } from './config';
import type { CustomTheme } from './themes';

const THEME_FILTER = { name: 'Tavlen Theme', extensions: ['tavlentheme'] };

export const settingsCommands = {
  getGlobalConfig: () => invoke<Config>('get_global_config'),
  updateGlobalConfig: (newConfig: Config) => invoke<null>('update_global_config', { newConfig }),

  // Asks where to save the theme file; false when the user cancels.
  async exportCustomTheme(theme: CustomTheme): Promise<boolean> {
    const destPath = await saveFileDialog({
      defaultName: `${theme.name || 'theme'}.tavlentheme`,
      filters: [THEME_FILTER],
    });
    if (!destPath) return false;
    await invoke('export_custom_theme', { theme, destPath });
    return true;
  },
  // Asks for one theme file and reads it; null when the user cancels.
  async importCustomTheme(): Promise<CustomTheme | null> {
    const path = await openFileDialog({ filters: [THEME_FILTER] });
    if (typeof path !== 'string' || !path) return null;
    return invoke<CustomTheme>('import_custom_theme', { path });
  },

  getAvailableFonts: () => invoke<FontMeta[]>('get_available_fonts'),
  getEffectiveBackupDir: () => invoke<string>('get_effective_backup_dir'),
  openPathInSystem: (path: string) => invoke<null>('open_path_in_system', { path }),
  addWordsToDictionary: (words: string[]) => invoke<string[]>('add_words_to_dictionary', { words }),
  removeWordsFromDictionary: (words: string[]) =>
    invoke<string[]>('remove_words_from_dictionary', { words }),
  // Asks for a word list and reads it; null when the user cancels.
  async importDictionaryFile(): Promise<string | null> {
    const path = await openFileDialog({ filters: [{ name: 'Word Lists', extensions: ['txt', 'dic'] }] });
    if (!path) return null;
    return invoke<string>('read_dictionary_file', { path });
  },
  // Asks where to save the word list; false when the user cancels.
  async exportDictionaryFile(words: string[]): Promise<boolean> {
    const path = await saveFileDialog({
      defaultName: 'tavlen-dictionary.txt',
      filters: [{ name: 'Word List', extensions: ['txt'] }],
    });
    if (!path) return false;
    await invoke('write_dictionary_file', { path, contents: words.join('\n') + '\n' });
    return true;
  },
  setProjectBgImage: (sourcePath: string | null) => invoke<null>('set_project_bg_image', { sourcePath }),
  getProjectBgImage: () => invoke<string | null>('get_project_bg_image'),

  pickImageFile: () =>
    openFileDialog({
      filters: [
        { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'avif', 'heic', 'heif'] },
      ],
    }),
  pickFolder: () => openFolderDialog(),
  setWebViewZoom,
  localFileUrl: convertFileSrc,
};

// A built-in font family as the back end's font catalogue lists it.
export interface FontMeta {
  id: string;
  display: string;
  asset_url: string | null;
  css_stack: string;
  variants?: string[];
}
