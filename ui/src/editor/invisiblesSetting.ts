// Flipping the formatting marks (Mod-Shift-8, the toolbar button, the menu): the setting changes,
// the editors hear of it at once, and the settings are saved (a failed save is ignored).
import { saveSettings, settingsStore, updateSettings } from '../settings/settingsStore';
import { emit } from '../app/events';

export function toggleShowInvisibles(): void {
  updateSettings({ show_invisibles: settingsStore.getState().show_invisibles !== true });
  emit('invisibles-changed', undefined, window);
  saveSettings().catch(() => undefined);
}
