// @vitest-environment happy-dom
// The settings dialog around the store: a change shows in the store at once, a failed save is
// shown with the dialog left open and the change kept, Cancel brings the saved record back.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { interfaceDefaults } from './config';

const commands = vi.hoisted(() => ({
  getGlobalConfig: vi.fn(),
  updateGlobalConfig: vi.fn(),
  exportCustomTheme: vi.fn(),
  importCustomTheme: vi.fn(),
}));
const fontCommands = vi.hoisted(() => ({
  getAvailableFonts: vi.fn(async () => [
    { id: 'lora', display: 'Lora', asset_url: null, css_stack: "'Lora', serif" },
  ]),
}));
vi.mock('./commands', () => ({ settingsCommands: commands }));
vi.mock('../fonts/commands', () => ({ fontCommands }));
const { SettingsDialog } = await import('./SettingsDialog');
const { loadSettings, settingsStore } = await import('./settingsStore');

let view: TestRoot;
const onClose = vi.fn();

const button = (text: string) =>
  [...view.host.querySelectorAll('button')].find((b) => b.title === text || b.textContent?.replace(/^[+⤓]/, '') === text)!;
const click = (element: Element) => act(async () => element.dispatchEvent(new MouseEvent('click', { bubbles: true })));

beforeEach(async () => {
  commands.getGlobalConfig.mockResolvedValue({ ...interfaceDefaults(), theme: 'ink-quill' });
  commands.updateGlobalConfig.mockReset();
  onClose.mockReset();
  await loadSettings();
  view = mountTestRoot();
  await view.render(<SettingsDialog onClose={onClose} />);
});

afterEach(async () => {
  await view.unmount();
});

describe('SettingsDialog', () => {
  it('shows a failed save, stays open and keeps the change', async () => {
    await click(button('Midnight'));
    expect(settingsStore.getState().theme).toBe('midnight');
    commands.updateGlobalConfig.mockRejectedValue('Permission denied (os error 13)');
    await click(button('Save'));
    expect(view.host.querySelector('[role="alert"]')!.textContent).toContain('Permission denied (os error 13)');
    expect(onClose).not.toHaveBeenCalled();
    expect(settingsStore.getState().theme).toBe('midnight');
    expect(button('Save').disabled).toBe(false);

    commands.updateGlobalConfig.mockResolvedValue(null);
    await click(button('Save'));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(commands.updateGlobalConfig.mock.lastCall![0].theme).toBe('midnight');
  });

  it('cancels back to the saved settings', async () => {
    await click(button('Slate'));
    await click(button('Cancel'));
    expect(settingsStore.getState().theme).toBe('ink-quill');
    expect(onClose).toHaveBeenCalled();
    expect(commands.updateGlobalConfig).not.toHaveBeenCalled();
  });

  it('shows an import failure under the theme row, and a cancelled import changes nothing', async () => {
    commands.importCustomTheme.mockResolvedValueOnce(null);
    await click(button('Import'));
    expect(view.host.querySelector('.settings-error')).toBeNull();
    expect(settingsStore.getState().custom_themes).toEqual([]);
    commands.importCustomTheme.mockRejectedValueOnce("That file isn't a Tavlen theme.");
    await click(button('Import'));
    expect(view.host.querySelector('.settings-error')!.textContent).toBe("That file isn't a Tavlen theme.");
  });

  it('offers the built-in fonts it loads for the interface font', async () => {
    const options = [...view.host.querySelectorAll('.settings-font-picker option')].map((o) => o.textContent);
    expect(options).toEqual(['Lora']);
  });
});
