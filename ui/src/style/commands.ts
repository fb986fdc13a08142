// The back-end commands of the book design: the project's style, the author's saved presets and the
// check of a chosen citation style file, with the file dialog it starts from.
import { openFileDialog } from '../app/bridge';
import { callCommand } from '../app/commands';
import type { ProjectStyleConfig } from './styleConfig';

// A saved preset of the preset library.
export interface StylePreset {
  id: string;
  name: string;
  config: ProjectStyleConfig;
  created_at: string;
}

export const CSL_FILTER = { name: 'CSL style', extensions: ['csl'] };

export const styleCommands = {
  // Copies a chosen picture into the book's picture store; answers its stored name.
  uploadImage: (sourcePath: string) => callCommand<string>('upload_image', { sourcePath }),
  getProjectStyle: () => callCommand<ProjectStyleConfig>('get_project_style'),
  saveProjectStyle: (config: ProjectStyleConfig) => callCommand<null>('save_project_style', { config }),
  getStylePresets: () => callCommand<StylePreset[]>('get_style_presets'),
  createStylePreset: (name: string, config: ProjectStyleConfig) => callCommand<StylePreset>('create_style_preset', { name, config }),
  updateStylePreset: (id: string, name: string, config: ProjectStyleConfig) =>
    callCommand<null>('update_style_preset', { id, name, config }),
  deleteStylePreset: (id: string) => callCommand<null>('delete_style_preset', { id }),
  exportStylePreset: (id: string, destPath: string) => callCommand<null>('export_style_preset', { id, destPath }),
  importStylePresetFromFile: (zipPath: string) => callCommand<StylePreset>('import_style_preset_from_file', { zipPath }),
  // The style's title, or the sentence that says why the file cannot be used.
  validateCslFile: (path: string) => callCommand<string>('validate_csl_file', { path }),
  pickCslFile: () => openFileDialog({ chooser: 'csl-style', filters: [CSL_FILTER] }),
};
