// The settings store: loading with its theme rule, whole-number rounding on save, a failed save
// that keeps the user's change and the last saved record apart, and the record a save started from.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { editorTextSizePx, interfaceDefaults, type Config } from './config';

const commands = vi.hoisted(() => ({
  getGlobalConfig: vi.fn(),
  updateGlobalConfig: vi.fn(),
}));
vi.mock('./commands', () => ({ settingsCommands: commands }));

const { loadSettings, revertSettings, saveSettings, settingsStore, updateSettings } = await import(
  './settingsStore'
);

const stored = (change: Partial<Config> = {}): Config => ({
  ...interfaceDefaults(),
  recent_projects: ['/books/a'],
  setup_done: null,
  ...change,
});

beforeEach(async () => {
  commands.getGlobalConfig.mockReset().mockResolvedValue(stored());
  commands.updateGlobalConfig.mockReset().mockResolvedValue(null);
  await loadSettings();
});

describe('loadSettings', () => {
  it.each([
    ['nonexistent', 'ink-quill'],
    ['midnight', 'midnight'],
    ['custom:anything', 'custom:anything'],
  ])('reads a stored theme %s as %s', async (theme, shown) => {
    commands.getGlobalConfig.mockResolvedValue(stored({ theme }));
    await loadSettings();
    expect(settingsStore.getState().theme).toBe(shown);
    await saveSettings();
    expect(commands.updateGlobalConfig.mock.lastCall![0].theme).toBe(shown);
  });

  it('keeps the current settings when the back end cannot answer', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    updateSettings({ ui_density: 'compact' });
    commands.getGlobalConfig.mockRejectedValue('Cannot resolve config directory');
    await loadSettings();
    expect(settingsStore.getState().ui_density).toBe('compact');
    expect(log).toHaveBeenCalledWith('Could not load config, using defaults:', 'Cannot resolve config directory');
  });
});

describe('saveSettings', () => {
  it.each([
    [312.6, 313],
    [-4, 0],
    [7, 7],
  ])('sends a pane width of %s as %s', async (width, sent) => {
    updateSettings({ binder_width: width, inspector_width: width, backup_max_count: width });
    await saveSettings();
    const record = commands.updateGlobalConfig.mock.lastCall![0] as Config;
    expect([record.binder_width, record.inspector_width, record.backup_max_count]).toEqual([sent, sent, sent]);
    expect(record.ui_zoom).toBe(1);
  });

  it('keeps a change that could not be saved, and Cancel returns to the last saved record', async () => {
    updateSettings({ theme: 'slate' });
    await saveSettings();
    updateSettings({ theme: 'library', ui_zoom: 1.25 });
    commands.updateGlobalConfig.mockRejectedValue('Permission denied');
    await expect(saveSettings()).rejects.toBe('Permission denied');
    expect(settingsStore.getState()).toMatchObject({ theme: 'library', ui_zoom: 1.25 });
    revertSettings();
    expect(settingsStore.getState()).toMatchObject({ theme: 'slate', ui_zoom: 1 });
  });

  it('sends the record it started from, so that only its own changes are written', async () => {
    commands.getGlobalConfig.mockResolvedValue(stored({ theme: 'retired-theme' }));
    await loadSettings();
    updateSettings({ ui_zoom: 1.5 });
    await saveSettings();
    // As loaded, so that the theme the page put in place of an unknown one counts as a change.
    expect(commands.updateGlobalConfig.mock.lastCall![1]).toEqual(stored({ theme: 'retired-theme' }));
    updateSettings({ ui_density: 'compact' });
    await saveSettings();
    expect(commands.updateGlobalConfig.mock.lastCall![1]).toMatchObject({ theme: 'ink-quill', ui_zoom: 1.5 });
  });
});

describe('editorTextSizePx', () => {
  it.each([
    ['17', 17],
    ['xl', 26],
    [' XXL ', 32],
    ['40', 32],
    ['9', 12],
    ['15px', 15],
    ['huge', 17],
    [20.4, 20],
    [Number.NaN, 17],
  ])('%s gives %i px', (value, px) => {
    expect(editorTextSizePx(value)).toBe(px);
  });
});
