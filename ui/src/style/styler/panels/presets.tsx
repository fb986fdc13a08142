// Presets: whole designs to start from, built in or saved by the author.
import type { PanelSpec } from '../controls/fieldSpec';
import { BuiltInPresets, SavedPresets } from '../PresetLibrary';

export const presetsPanel: PanelSpec = {
  id: 'presets',
  title: 'Presets',
  summary: 'Whole designs to start from: Tavlen’s own, or ones you saved.',
  groups: [
    { title: 'Built-in', fields: [{ kind: 'custom', bare: true, label: 'Built-in presets', key: 'presets.builtin', render: () => <BuiltInPresets /> }] },
    { title: 'Your presets', fields: [{ kind: 'custom', bare: true, label: 'Saved presets', key: 'presets.saved', render: () => <SavedPresets /> }] },
  ],
};
