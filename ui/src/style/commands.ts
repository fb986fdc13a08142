// The back-end commands of the book design: the project's style and the author's saved presets.
import { callCommand } from '../app/commands';
import type { ProjectStyleConfig } from './styleConfig';

// A saved preset of the preset library.
export interface StylePreset {
  id: string;
  name: string;
  config: ProjectStyleConfig;
  created_at: string;
}

export const styleCommands = {
  getProjectStyle: () => callCommand<ProjectStyleConfig>('get_project_style'),
  saveProjectStyle: (config: ProjectStyleConfig) => callCommand<null>('save_project_style', { config }),
  getStylePresets: () => callCommand<StylePreset[]>('get_style_presets'),
  createStylePreset: (name: string, config: ProjectStyleConfig) => callCommand<StylePreset>('create_style_preset', { name, config }),
  updateStylePreset: (id: string, name: string, config: ProjectStyleConfig) =>
    callCommand<null>('update_style_preset', { id, name, config }),
  deleteStylePreset: (id: string) => callCommand<null>('delete_style_preset', { id }),
  exportStylePreset: (id: string, destPath: string) => callCommand<null>('export_style_preset', { id, destPath }),
  importStylePresetFromFile: (zipPath: string) => callCommand<StylePreset>('import_style_preset_from_file', { zipPath }),
};
