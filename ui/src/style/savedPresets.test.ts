// @vitest-environment happy-dom
// Presets as the author uses them, over a stand-in for the shell: colour or black and white
// remembered in local storage, one rename sent for a burst of renames, and failed commands that
// leave the lists as they were.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import type { StylePreset } from './commands';
import { defaultStyleConfig } from './defaults';
import { PRESETS } from './presets';
import {
  applyCustomPreset,
  applyPreset,
  deleteCustomPreset,
  flushPresetRenames,
  loadCustomPresets,
  renameCustomPreset,
  saveAsNewPreset,
  setPresetColour,
  updateActiveCustomPreset,
} from './savedPresets';
import { initialStyleState, PRESET_COLOUR_KEY, storedPresetColour, styleState } from './styleStore';

const saved = (id: string, name: string, bodySize = 11): StylePreset => ({
  id,
  name,
  config: { ...defaultStyleConfig(), body_size_pt: bodySize },
  created_at: '2026-01-01T00:00:00Z',
});

let shell: FakeShell;
let failing: Set<string>;

beforeEach(() => {
  vi.useFakeTimers();
  failing = new Set();
  shell = installFakeShell(({ cmd, args }) => {
    if (failing.has(cmd)) throw 'Preset not found.';
    if (cmd === 'create_style_preset') return { id: 'new', name: args.name, config: args.config, created_at: 'now' };
    return null;
  });
  styleState.setState({ ...initialStyleState(), customPresets: [saved('a', 'Quiet'), saved('b', 'Loud', 14)], customPresetsLoaded: true });
  localStorage.clear();
});

afterEach(() => {
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('built-in presets', () => {
  it('apply in black and white unless colour was chosen, and forget the saved preset in use', () => {
    styleState.setState({ presetColour: false, activeCustomPresetId: 'a' });
    applyPreset('Noir');
    const { config, activeCustomPresetId } = styleState.getState();
    expect(config.colors).toEqual({ text: '#000000', bg: '#ffffff', heading: '#000000', accent: '#000000' });
    expect(config.drop_cap.color).toBe('#000000');
    expect(config.body_font).toBe('tinos');
    expect(activeCustomPresetId).toBeNull();

    setPresetColour(true, 'Noir');
    expect(styleState.getState().config.colors).toEqual(PRESETS.Noir.colors);
    expect(styleState.getState().config.drop_cap.color).toBe(PRESETS.Noir.drop_cap.color);
    expect(localStorage.getItem(PRESET_COLOUR_KEY)).toBe('1');
  });

  it('do nothing for a name that is not one of them', () => {
    const before = styleState.getState().config;
    for (const name of ['Nonesuch', 'toString', 'constructor']) applyPreset(name);
    setPresetColour(true, 'hasOwnProperty');
    expect(styleState.getState().config).toBe(before);
  });

  it.each([
    ['1', true],
    ['0', false],
    ['true', false],
    [null, false],
  ])('read the stored choice %j as colour %s', (value, colour) => {
    if (value !== null) localStorage.setItem(PRESET_COLOUR_KEY, value);
    expect(storedPresetColour()).toBe(colour);
  });

  it('keep the choice for the session when the storage refuses it', () => {
    vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    setPresetColour(true);
    expect(styleState.getState().presetColour).toBe(true);
    expect(storedPresetColour()).toBe(false);
  });
});

describe('saved presets', () => {
  it('send two renames within 500 ms as one update with the last name and the preset\u2019s own style', async () => {
    const first = renameCustomPreset('b', 'Louder');
    await vi.advanceTimersByTimeAsync(300);
    const second = renameCustomPreset('b', 'Loudest');
    expect(styleState.getState().customPresets.map((p) => p.name)).toEqual(['Quiet', 'Loudest']);
    await vi.advanceTimersByTimeAsync(499);
    expect(shell.commands('update_style_preset')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await Promise.all([first, second]);
    expect(shell.commands('update_style_preset').map((c) => c.args)).toEqual([
      { id: 'b', name: 'Loudest', config: saved('b', 'Loud', 14).config },
    ]);
  });

  it('send a waiting rename at once when asked, and give back the old name when it fails', async () => {
    failing.add('update_style_preset');
    const rename = renameCustomPreset('a', 'Hushed');
    const outcome = rename.then(() => 'renamed', (error) => error);
    await flushPresetRenames();
    expect(await outcome).toBe('Preset not found.');
    expect(shell.commands('update_style_preset')).toHaveLength(1);
    expect(styleState.getState().customPresets[0].name).toBe('Quiet');
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.commands('update_style_preset')).toHaveLength(1);
  });

  it('rename nothing for an id that is not in the list', async () => {
    await renameCustomPreset('zz', 'Ghost');
    await vi.advanceTimersByTimeAsync(1000);
    expect(shell.calls).toEqual([]);
  });

  it('are applied, saved anew, overwritten and deleted, following the one in use', async () => {
    styleState.setState({ config: { ...defaultStyleConfig(), book_metadata: { ...defaultStyleConfig().book_metadata, title: 'Mine' } } });
    applyCustomPreset(styleState.getState().customPresets[1]);
    expect(styleState.getState()).toMatchObject({ activeCustomPresetId: 'b', config: { body_size_pt: 14, book_metadata: { title: 'Mine' } } });

    styleState.setState((s) => ({ config: { ...s.config, body_size_pt: 15 } }));
    await updateActiveCustomPreset();
    expect(shell.commands('update_style_preset')[0].args).toMatchObject({ id: 'b', name: 'Loud', config: { body_size_pt: 15 } });
    expect(styleState.getState().customPresets[1].config.body_size_pt).toBe(15);

    const created = await saveAsNewPreset('Mine too');
    expect(created.id).toBe('new');
    expect(styleState.getState().activeCustomPresetId).toBe('new');
    expect(styleState.getState().customPresets.map((p) => p.id)).toEqual(['a', 'b', 'new']);

    await deleteCustomPreset('new');
    expect(styleState.getState().activeCustomPresetId).toBeNull();
    expect(styleState.getState().customPresets.map((p) => p.id)).toEqual(['a', 'b']);
  });

  it('pass a failed command on to the caller and keep the lists as they were', async () => {
    failing = new Set(['create_style_preset', 'delete_style_preset', 'update_style_preset']);
    styleState.setState({ activeCustomPresetId: 'a' });
    const before = styleState.getState().customPresets;
    await expect(saveAsNewPreset('X')).rejects.toBe('Preset not found.');
    await expect(deleteCustomPreset('a')).rejects.toBe('Preset not found.');
    await expect(updateActiveCustomPreset()).rejects.toBe('Preset not found.');
    expect(styleState.getState().customPresets).toBe(before);
    expect(styleState.getState().activeCustomPresetId).toBe('a');
  });

  it('are read once, and an empty list when the library cannot be read', async () => {
    styleState.setState({ customPresets: [], customPresetsLoaded: false });
    vi.spyOn(console, 'error').mockImplementation(() => {});
    failing.add('get_style_presets');
    await Promise.all([loadCustomPresets(), loadCustomPresets()]);
    await loadCustomPresets();
    expect(shell.commands('get_style_presets')).toHaveLength(1);
    expect(styleState.getState()).toMatchObject({ customPresets: [], customPresetsLoaded: true });
  });
});
