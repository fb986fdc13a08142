// `settingsStore`: the interface's live copy of the global settings, with the last record loaded
// or saved beside it; changes stay in memory until `saveSettings` writes the whole record.
import { useStore } from 'zustand';
import { createStore } from 'zustand/vanilla';
import { interfaceDefaults, WHOLE_NUMBER_KEYS, type Config } from './config';
import { settingsCommands } from './commands';
import { DEFAULT_THEME, isBuiltInTheme } from './themes';

export const settingsStore = createStore<Config>()(() => interfaceDefaults());

let lastSaved: Config = structuredClone(settingsStore.getState());
// The record as the back end last had it from this page or gave it to this page: a save sends it
// along, so that only what this page changed is written over what another window saved since.
let base: Config | undefined;

// React views read the store through this hook and re-render when what they read changes.
export function useSettings<T>(select: (settings: Config) => T): T {
  return useStore(settingsStore, select);
}

// Changes settings in memory; the look follows at once, the file only on `saveSettings`.
export function updateSettings(change: Partial<Config>): void {
  settingsStore.setState(change);
}

// Reads the settings from the back end once, when the page starts. A theme that is neither built
// in nor custom becomes the default theme (written with the next save).
export async function loadSettings(): Promise<void> {
  let loaded: Config;
  try {
    loaded = await settingsCommands.getGlobalConfig();
  } catch (error) {
    console.error('Could not load config, using defaults:', error);
    return;
  }
  base = structuredClone(loaded);
  if (!isBuiltInTheme(loaded.theme) && !loaded.theme.startsWith('custom:')) {
    loaded = { ...loaded, theme: DEFAULT_THEME };
  }
  settingsStore.setState(structuredClone(loaded), true);
  lastSaved = structuredClone(loaded);
}

// Writes the whole record. A failure is thrown to the caller, and the store keeps the unsaved
// values so that nothing the user changed is lost.
export async function saveSettings(): Promise<void> {
  const record = structuredClone(settingsStore.getState());
  for (const key of WHOLE_NUMBER_KEYS) {
    const value = record[key];
    if (typeof value === 'number' && Number.isFinite(value)) record[key] = Math.max(0, Math.round(value));
  }
  await settingsCommands.updateGlobalConfig(record, base);
  lastSaved = record;
  base = structuredClone(record);
}

// Brings back the last record loaded or saved.
export function revertSettings(): void {
  settingsStore.setState(structuredClone(lastSaved), true);
}
