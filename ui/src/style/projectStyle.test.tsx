// @vitest-environment happy-dom
// Loading and saving the book's design over a stand-in for the shell: one save 400 ms after the
// last change, nothing saved back by a load, nothing saved at all after a failed load, and what
// waits is sent at once when the workspace leaves the book.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, initialAppState } from '../app/appState';
import { failingSavesStore, forgetFailingSaves } from '../app/failingSaves';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot } from '../testing/render';
import { defaultStyleConfig } from './defaults';
import { flushProjectStyleSave, loadProjectStyle, styleProject, watchProjectStyle } from './projectStyle';
import { PRESETS } from './presets';
import { applyPreset } from './savedPresets';
import { STYLE_NOT_SAVED_NOTICE, StyleNotice } from './StyleNotice';
import { editStyle, styleState } from './styleStore';

// The book's stored design, as the back end writes it.
const stored = () => ({ ...defaultStyleConfig(), body_font: 'lora', body_text: { ...defaultStyleConfig().body_text, line_height: 1.72 } });

let shell: FakeShell;
let stopWatch: () => void;
let failLoad: boolean;
let failSave: string | null;

beforeEach(() => {
  vi.useFakeTimers();
  failLoad = false;
  failSave = null;
  shell = installFakeShell(({ cmd }) => {
    if (cmd === 'get_project_style') {
      if (failLoad) throw 'database is locked';
      return stored();
    }
    if (cmd === 'save_project_style' && failSave) throw failSave;
    if (cmd === 'get_style_presets') return [];
    return null;
  });
  styleProject.reset('open');
  appState.setState(initialAppState(), true);
  stopWatch = watchProjectStyle();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  forgetFailingSaves();
  stopWatch();
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const saves = () => shell.commands('save_project_style');

describe('saving the book design', () => {
  it('sends nothing before a load, and never saves back what a load brought in', async () => {
    editStyle((c) => void (c.body_size_pt = 12));
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);

    await loadProjectStyle();
    expect(styleState.getState()).toMatchObject({ loaded: true, loadFailed: false });
    expect(styleState.getState().config.body_font).toBe('lora');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);
  });

  it('sends three edits made within 400 ms as one save of the whole style, 400 ms after the last', async () => {
    await loadProjectStyle();
    editStyle((c) => void (c.body_size_pt = 12));
    await vi.advanceTimersByTimeAsync(150);
    editStyle((c) => void (c.colors.text = '#111111'));
    await vi.advanceTimersByTimeAsync(150);
    applyPreset('Scribe');
    await vi.advanceTimersByTimeAsync(399);
    expect(saves()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves()).toHaveLength(1);
    const sent = saves()[0].args.config;
    expect(sent).toEqual(JSON.parse(JSON.stringify(styleState.getState().config)));
    expect(sent.body_font).toBe(PRESETS.Scribe.body_font);
    // The numbers go back as they came.
    expect(sent.body_text.line_height).toBe(PRESETS.Scribe.body_text.line_height);
  });

  it('saves nothing after a failed load, shows why, and starts saving again after a good load', async () => {
    failLoad = true;
    await loadProjectStyle();
    expect(styleState.getState()).toMatchObject({ loaded: true, loadFailed: true });
    expect(styleState.getState().config).toEqual(defaultStyleConfig());
    expect(console.error).toHaveBeenCalledWith('loadProjectStyle:', 'database is locked');
    const page = mountTestRoot();
    await page.render(<StyleNotice />);
    expect(page.host.querySelector('[role=alert]')?.textContent).toBe(STYLE_NOT_SAVED_NOTICE);

    editStyle((c) => void (c.body_size_pt = 14));
    applyPreset('Noir');
    await vi.advanceTimersByTimeAsync(1000);
    await flushProjectStyleSave();
    expect(saves()).toEqual([]);

    failLoad = false;
    await act(loadProjectStyle);
    expect(page.host.querySelector('[role=alert]')).toBeNull();
    await page.unmount();
    editStyle((c) => void (c.body_size_pt = 14));
    await vi.advanceTimersByTimeAsync(400);
    expect(saves()).toHaveLength(1);
  });

  it('tells the author when a save fails, and sends the change again when the book is left', async () => {
    await loadProjectStyle();
    failSave = 'disk I/O error';
    editStyle((c) => void (c.body_size_pt = 12));
    await vi.advanceTimersByTimeAsync(400);
    expect(saves()).toHaveLength(1);
    expect(failingSavesStore.getState().shown).toMatchObject({ what: "the book's design", cause: 'the disk reports an error' });
    expect(styleState.getState().saving).toBe(false);

    failSave = null;
    await flushProjectStyleSave();
    expect(saves()).toHaveLength(2);
    expect(saves()[1].args.config.body_size_pt).toBe(12);
    expect(failingSavesStore.getState().shown).toBeNull();
    // Nothing waits any more.
    await flushProjectStyleSave();
    expect(saves()).toHaveLength(2);
  });

  it('sends a pending change at once on leaving the book, and not again when its timer would have run', async () => {
    await loadProjectStyle();
    editStyle((c) => void (c.body_size_pt = 12.5));
    await vi.advanceTimersByTimeAsync(100);
    await flushProjectStyleSave();
    expect(saves().map((call) => call.args.config.body_size_pt)).toEqual([12.5]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toHaveLength(1);
  });

  it('drops a pending change and the loaded design when the book closes', async () => {
    await loadProjectStyle();
    editStyle((c) => void (c.body_size_pt = 12));
    styleProject.reset('close');
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);
    expect(styleState.getState()).toMatchObject({ loaded: false, loadFailed: false, config: defaultStyleConfig() });
  });
});
