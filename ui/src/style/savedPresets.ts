// Presets as the author uses them: applying a built-in one (in colour or in black and white) or a
// saved one, and the library of saved presets (saving the style as a new one, renaming,
// overwriting, deleting, passing one on as a file). A failed command reaches the caller, which
// shows it; the lists then stay as they were.
import { openFileDialog, saveFileDialog } from '../app/bridge';
import { styleCommands, type StylePreset } from './commands';
import { PRESETS, presetInBlackAndWhite, styleWithPreset } from './presets';
import { editStyle, PRESET_COLOUR_KEY, styleState } from './styleStore';
import type { ProjectStyleConfig } from './styleConfig';

export const PRESET_RENAME_DELAY_MS = 500;

const PRESET_FILE_FILTER = { name: 'Tavlen Style Preset', extensions: ['tavlenpreset'] };

function builtIn(name: string, colour: boolean): ProjectStyleConfig | null {
  if (!Object.hasOwn(PRESETS, name)) return null;
  return colour ? PRESETS[name] : presetInBlackAndWhite(PRESETS[name]);
}

// Applies a built-in preset; a name that is not one does nothing.
export function applyPreset(name: string): void {
  const { presetColour, config } = styleState.getState();
  const preset = builtIn(name, presetColour);
  if (!preset) return;
  styleState.setState({ config: styleWithPreset(config, preset), activeCustomPresetId: null, activeBuiltInPreset: name });
}

// True when `held` holds every value of `wanted`: records key by key, lists item by item, numbers
// as the back end keeps them (32-bit floats).
function holdsValues(wanted: unknown, held: unknown): boolean {
  if (typeof wanted === 'number' && typeof held === 'number') return Math.fround(wanted) === Math.fround(held);
  if (Array.isArray(wanted)) return Array.isArray(held) && wanted.length === held.length && wanted.every((w, i) => holdsValues(w, held[i]));
  if (wanted && typeof wanted === 'object') {
    if (!held || typeof held !== 'object') return false;
    const record = held as Record<string, unknown>;
    return Object.entries(wanted).every(([key, value]) => holdsValues(value, record[key]));
  }
  return wanted === held;
}

// Whether the design still holds what applying the preset would give it.
function holdsPreset(config: ProjectStyleConfig, preset: ProjectStyleConfig): boolean {
  return holdsValues(styleWithPreset(config, preset), config);
}

// The preset whose values the design still holds: the saved one last applied, another saved one,
// or a built-in one in colour or in black and white; null when it holds none.
export function presetHeld(
  config: ProjectStyleConfig,
  saved: readonly StylePreset[],
  lastSavedId: string | null,
): { saved: string } | { builtIn: string } | null {
  const savedFirst = [...saved].sort((a, b) => Number(b.id === lastSavedId) - Number(a.id === lastSavedId));
  const savedHeld = savedFirst.find((preset) => holdsPreset(config, preset.config));
  if (savedHeld) return { saved: savedHeld.id };
  const name = Object.keys(PRESETS).find((n) => [true, false].some((colour) => holdsPreset(config, builtIn(n, colour)!)));
  return name ? { builtIn: name } : null;
}

// Chooses colour or black and white for built-in presets; with the name of the preset in use, its
// colours follow at once.
export function setPresetColour(on: boolean, name?: string): void {
  styleState.setState({ presetColour: on });
  try {
    globalThis.localStorage?.setItem(PRESET_COLOUR_KEY, on ? '1' : '0');
  } catch {
    // The choice holds for this session.
  }
  const preset = name ? builtIn(name, on) : null;
  if (!preset) return;
  editStyle((config) => {
    config.colors = { ...preset.colors };
    config.drop_cap.color = preset.drop_cap.color;
  });
}

let loadingPresets: Promise<void> | null = null;

// Reads the saved presets once; a failure gives an empty list.
export function loadCustomPresets(): Promise<void> {
  if (styleState.getState().customPresetsLoaded) return Promise.resolve();
  loadingPresets ??= styleCommands
    .getStylePresets()
    .catch((error) => {
      console.error('loadCustomPresets:', error);
      return [];
    })
    .then((customPresets) => styleState.setState({ customPresets, customPresetsLoaded: true }));
  return loadingPresets;
}

export function applyCustomPreset(preset: StylePreset): void {
  const { config } = styleState.getState();
  styleState.setState({ config: styleWithPreset(config, preset.config), activeCustomPresetId: preset.id, activeBuiltInPreset: null });
}

export async function saveAsNewPreset(name: string): Promise<StylePreset> {
  const created = await styleCommands.createStylePreset(name, styleState.getState().config);
  styleState.setState((s) => ({ customPresets: [...s.customPresets, created], activeCustomPresetId: created.id, activeBuiltInPreset: null }));
  return created;
}

function replacePreset(id: string, change: (preset: StylePreset) => StylePreset): void {
  styleState.setState((s) => ({ customPresets: s.customPresets.map((p) => (p.id === id ? change(p) : p)) }));
}

// A rename waiting to be sent: the name before the first of them, and who waits for the answer.
interface PendingRename {
  timer: ReturnType<typeof setTimeout>;
  before: string;
  waiters: { done(): void; failed(error: unknown): void }[];
}

const pendingRenames = new Map<string, PendingRename>();

async function sendRename(id: string): Promise<void> {
  const pending = pendingRenames.get(id);
  if (!pending) return;
  clearTimeout(pending.timer);
  pendingRenames.delete(id);
  const preset = styleState.getState().customPresets.find((p) => p.id === id);
  if (!preset) {
    pending.waiters.forEach((w) => w.done());
    return;
  }
  try {
    await styleCommands.updateStylePreset(id, preset.name, preset.config);
    pending.waiters.forEach((w) => w.done());
  } catch (error) {
    // The list shows the name the library still has.
    replacePreset(id, (p) => ({ ...p, name: pending.before }));
    pending.waiters.forEach((w) => w.failed(error));
  }
}

// Renames a saved preset in the list at once and in the library 500 ms after its last rename; the
// answer settles when the library has it.
export function renameCustomPreset(id: string, name: string): Promise<void> {
  const preset = styleState.getState().customPresets.find((p) => p.id === id);
  if (!preset) return Promise.resolve();
  const earlier = pendingRenames.get(id);
  if (earlier) clearTimeout(earlier.timer);
  const pending: PendingRename = {
    timer: setTimeout(() => void sendRename(id), PRESET_RENAME_DELAY_MS),
    before: earlier?.before ?? preset.name,
    waiters: earlier?.waiters ?? [],
  };
  pendingRenames.set(id, pending);
  replacePreset(id, (p) => ({ ...p, name }));
  return new Promise((done, failed) => pending.waiters.push({ done, failed }));
}

// Sends every rename that waits; a failure reaches the rename's own caller.
export async function flushPresetRenames(): Promise<void> {
  await Promise.allSettled([...pendingRenames.keys()].map(sendRename));
}

// Overwrites the active saved preset with the current style.
export async function updateActiveCustomPreset(): Promise<void> {
  const { activeCustomPresetId: id, customPresets, config } = styleState.getState();
  const preset = customPresets.find((p) => p.id === id);
  if (!preset) return;
  const saved = structuredClone(config);
  await styleCommands.updateStylePreset(preset.id, preset.name, saved);
  replacePreset(preset.id, (p) => ({ ...p, config: saved }));
}

export async function deleteCustomPreset(id: string): Promise<void> {
  await styleCommands.deleteStylePreset(id);
  styleState.setState((s) => ({
    customPresets: s.customPresets.filter((p) => p.id !== id),
    activeCustomPresetId: s.activeCustomPresetId === id ? null : s.activeCustomPresetId,
  }));
}

// Writes a preset file where the author chooses; false when the dialog was cancelled.
export async function exportCustomPreset(preset: StylePreset): Promise<boolean> {
  const base = (preset.name || 'preset').replace(/[/\\]/g, '-');
  const path = await saveFileDialog({ chooser: 'style-preset', defaultName: `${base}.tavlenpreset`, filters: [PRESET_FILE_FILTER] });
  if (!path) return false;
  await styleCommands.exportStylePreset(preset.id, path);
  return true;
}

// Adds a preset from a file the author chooses and applies it; false when the dialog was cancelled.
export async function importCustomPresetFromFile(): Promise<boolean> {
  const path = await openFileDialog({ chooser: 'style-preset', filters: [PRESET_FILE_FILTER] });
  if (!path) return false;
  const imported = await styleCommands.importStylePresetFromFile(path);
  styleState.setState((s) => ({ customPresets: [...s.customPresets, imported] }));
  applyCustomPreset(imported);
  return true;
}
