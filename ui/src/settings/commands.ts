// The back-end commands and shell services the settings views use, in one place: the global
// settings, themes, the backup folder, the personal dictionary and the picture chooser.
import { convertFileSrc, openFileDialog, openFolderDialog, saveFileDialog, setWebViewZoom } from '../app/bridge';
import { callCommand } from '../app/commands';
import type { Config } from './config';
import type { CustomTheme } from './themes';

// What the update service's verified answer says of the newest release.
export type UpdateAnswer = { status: 'up_to_date' } | { status: 'available'; version: string; page: string };

const THEME_FILTER = [{ name: 'Tavlen Theme', extensions: ['tavlentheme'] }];

export const settingsCommands = {
  getGlobalConfig: () => callCommand<Config>('get_global_config'),
  // `baseConfig`: the record the page last loaded or saved, against which the back end tells what
  // this page changed, so that what another window saved since stays.
  updateGlobalConfig: (newConfig: Config, baseConfig?: Config) =>
    callCommand<null>('update_global_config', { newConfig, baseConfig }),
  getEffectiveBackupDir: () => callCommand<string>('get_effective_backup_dir'),
  openPathInSystem: (path: string) => callCommand<null>('open_path_in_system', { path }),
  // The update check: whether this build names an update service, and the check itself.
  getUpdateService: () => callCommand<{ enabled: boolean }>('get_update_service'),
  checkForUpdates: () => callCommand<UpdateAnswer>('check_for_updates'),
  openUpdatePage: (url: string) => callCommand<null>('open_external_url', { url }),
  openWebLink: (url: string) => callCommand<null>('open_external_url', { url }),
  async exportCustomTheme(theme: CustomTheme): Promise<boolean> {
    const destPath = await saveFileDialog({
      chooser: 'theme',
      defaultName: `${theme.name || 'theme'}.tavlentheme`,
      filters: THEME_FILTER,
    });
    if (!destPath) return false;
    await callCommand<null>('export_custom_theme', { theme, destPath });
    return true;
  },
  async importCustomTheme(): Promise<CustomTheme | null> {
    const path = await openFileDialog({ chooser: 'theme', filters: THEME_FILTER });
    if (typeof path !== 'string' || !path) return null;
    return callCommand<CustomTheme>('import_custom_theme', { path });
  },
  addToDictionary: (word: string) => callCommand<string[]>('add_to_dictionary', { word }),
  addWordsToDictionary: (words: string[]) => callCommand<string[]>('add_words_to_dictionary', { words }),
  removeWordsFromDictionary: (words: string[]) => callCommand<string[]>('remove_words_from_dictionary', { words }),
  async importDictionaryFile(): Promise<string | null> {
    const path = await openFileDialog({ chooser: 'word-list', filters: [{ name: 'Word Lists', extensions: ['txt', 'dic'] }] });
    if (!path) return null;
    return callCommand<string>('read_dictionary_file', { path });
  },
  async exportDictionaryFile(words: string[]): Promise<boolean> {
    const path = await saveFileDialog({
      chooser: 'word-list',
      defaultName: 'tavlen-dictionary.txt',
      filters: [{ name: 'Word List', extensions: ['txt'] }],
    });
    if (!path) return false;
    await callCommand<null>('write_dictionary_file', { path, contents: words.map((w) => `${w}\n`).join('') });
    return true;
  },
  pickImageFile: () =>
    openFileDialog({
      chooser: 'picture',
      filters: [{ name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'avif', 'heic', 'heif'] }],
    }),
  pickFolder: () => openFolderDialog({ chooser: 'backup-folder' }),
  setWebViewZoom,
  localFileUrl: convertFileSrc,
};
