// The back-end commands and shell services the settings views use, in one place: the two settings
// commands go straight through the bridge, the others are the command layer's methods.
import { api, callCommand } from '../app/api';
import { convertFileSrc, openFileDialog, openFolderDialog, setWebViewZoom } from '../app/bridge';
import type { Config } from './config';

export type { FontMeta } from '../app/api';

export const settingsCommands = {
  getGlobalConfig: () => callCommand<Config>('get_global_config'),
  updateGlobalConfig: (newConfig: Config) => callCommand<null>('update_global_config', { newConfig }),
  exportCustomTheme: api.exportCustomTheme,
  importCustomTheme: api.importCustomTheme,
  getAvailableFonts: api.getAvailableFonts,
  getEffectiveBackupDir: api.getEffectiveBackupDir,
  openPathInSystem: api.openPathInSystem,
  addWordsToDictionary: api.addWordsToDictionary,
  removeWordsFromDictionary: api.removeWordsFromDictionary,
  importDictionaryFile: api.importDictionaryFile,
  exportDictionaryFile: api.exportDictionaryFile,
  setProjectBgImage: api.setProjectBgImage,
  getProjectBgImage: api.getProjectBgImage,
  pickImageFile: () =>
    openFileDialog({
      filters: [{ name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'webp', 'gif', 'avif', 'heic', 'heif'] }],
    }),
  pickFolder: () => openFolderDialog(),
  setWebViewZoom,
  localFileUrl: convertFileSrc,
};
