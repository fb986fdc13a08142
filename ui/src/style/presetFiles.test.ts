// @vitest-environment happy-dom
// Passing presets on as files: the dialogs proposed, a cancelled dialog, and an imported preset
// added to the list and applied; opening the styler at one of its pages.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, initialAppState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import type { StylePreset } from './commands';
import { defaultStyleConfig } from './defaults';
import { exportCustomPreset, importCustomPresetFromFile } from './savedPresets';
import { initialStyleState, openStyler, styleState } from './styleStore';

const dialogs = vi.hoisted(() => ({ save: vi.fn(), open: vi.fn() }));
vi.mock('../app/bridge', async (original) => ({
  ...(await original<typeof import('../app/bridge')>()),
  saveFileDialog: dialogs.save,
  openFileDialog: dialogs.open,
}));

const IMPORTED: StylePreset = { id: 'imp', name: 'Harbour', config: { ...defaultStyleConfig(), body_font: 'cardo' }, created_at: 'now' };
const FILTERS = [{ name: 'Tavlen Style Preset', extensions: ['tavlenpreset'] }];

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell(({ cmd }) => (cmd === 'import_style_preset_from_file' ? IMPORTED : null));
  styleState.setState(initialStyleState());
  dialogs.save.mockReset();
  dialogs.open.mockReset();
});

afterEach(() => shell.remove());

describe('preset files', () => {
  it('export under the name of the preset, or "preset", and not when the dialog is cancelled', async () => {
    dialogs.save.mockResolvedValueOnce('/out/Sea-Salt.tavlenpreset').mockResolvedValueOnce(null);
    expect(await exportCustomPreset({ ...IMPORTED, name: 'Sea/Salt' })).toBe(true);
    expect(await exportCustomPreset({ ...IMPORTED, name: '' })).toBe(false);
    expect(dialogs.save.mock.calls.map(([options]) => options)).toEqual([
      { chooser: 'style-preset', defaultName: 'Sea-Salt.tavlenpreset', filters: FILTERS },
      { chooser: 'style-preset', defaultName: 'preset.tavlenpreset', filters: FILTERS },
    ]);
    expect(shell.commands('export_style_preset').map((c) => c.args)).toEqual([{ id: 'imp', destPath: '/out/Sea-Salt.tavlenpreset' }]);
  });

  it('import one chosen file, adding it to the list and applying it', async () => {
    dialogs.open.mockResolvedValueOnce(null).mockResolvedValueOnce('/in/harbour.tavlenpreset');
    expect(await importCustomPresetFromFile()).toBe(false);
    expect(shell.calls).toEqual([]);
    expect(await importCustomPresetFromFile()).toBe(true);
    expect(dialogs.open).toHaveBeenLastCalledWith({ chooser: 'style-preset', filters: FILTERS });
    expect(shell.commands('import_style_preset_from_file')[0].args).toEqual({ zipPath: '/in/harbour.tavlenpreset' });
    expect(styleState.getState()).toMatchObject({ customPresets: [IMPORTED], activeCustomPresetId: 'imp', config: { body_font: 'cardo' } });
  });
});

describe('the styler', () => {
  it('opens at the page asked for, coming back to the view it left', () => {
    appState.setState({ ...initialAppState(), activeViewMode: 'outliner' });
    openStyler('citations');
    expect(styleState.getState().openAt).toBe('citations');
    expect(appState.getState()).toMatchObject({ activeViewMode: 'styler', preStylerView: 'outliner' });
  });
});
