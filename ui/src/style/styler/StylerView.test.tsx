// @vitest-environment happy-dom
// The styler over a stand-in for the shell: what it loads on opening, a change saved 400 ms later,
// Done saving at once, Cancel putting back the design it opened with, the reset, the chapter
// picture size dialog, the inner-margin warning, presets, and a design it could not read.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, enterStylerView, initialAppState } from '../../app/appState';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { mountTestRoot, typeInto, type TestRoot } from '../../testing/render';
import { defaultStyleConfig } from '../defaults';
import { styleProject, watchProjectStyle } from '../projectStyle';
import { PRESETS } from '../presets';
import { styleState } from '../styleStore';
import type { ProjectStyleConfig } from '../styleConfig';
import { readAt } from './controls/keyPath';
import { PANELS } from './panels';
import { RESET_QUESTION, StylerView } from './StylerView';

// The book's stored design: not the interface default, so a reset or a put-back shows.
const stored = (): ProjectStyleConfig => {
  const config = defaultStyleConfig();
  config.body_font = 'lora';
  config.body_size_pt = 10.5;
  config.chapter_header.number_format = 'roman';
  config.book_metadata.title = 'Lanterns';
  return config;
};

const FONTS = [
  { id: 'ebgaramond', display: 'EB Garamond', css_stack: "'EB Garamond', serif", asset_url: null },
  { id: 'lora', display: 'Lora', css_stack: "'Lora', serif", asset_url: null },
];

let shell: FakeShell;
let stopWatch: () => void;
let failLoad: boolean;
let page: TestRoot;

// The styler as the workspace shows it: only while the view is the styler.
function Host() {
  const mode = appState((s) => s.activeViewMode);
  return mode === 'styler' ? <StylerView /> : null;
}

beforeEach(() => {
  vi.useFakeTimers();
  failLoad = false;
  shell = installFakeShell(({ cmd }) => {
    switch (cmd) {
      case 'get_project_style':
        if (failLoad) throw 'invalid type: string "x", expected f32';
        return stored();
      case 'get_available_fonts':
        return FONTS;
      case 'get_custom_fonts':
      case 'get_style_presets':
        return [];
      default:
        return null;
    }
  });
  styleProject.reset('open');
  styleState.setState({ customPresetsLoaded: false, customPresets: [] });
  appState.setState({ ...initialAppState(), projectOpen: true, activeViewMode: 'outliner' }, true);
  stopWatch = watchProjectStyle();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  page = mountTestRoot();
});

afterEach(async () => {
  await page.unmount();
  stopWatch();
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const saves = () => shell.commands('save_project_style').map((call) => call.args.config as ProjectStyleConfig);
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

async function openStyler(): Promise<void> {
  await page.render(<Host />);
  await act(async () => enterStylerView());
  await settle();
}

const row = (key: string) => page.host.querySelector<HTMLElement>(`[data-key="${key}"]`);

async function choose(key: string, value: string): Promise<void> {
  const select = row(key)!.querySelector('select')!;
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

// Presses the button labelled `label`, in the open dialog when `inDialog`.
async function press(label: string, inDialog = false): Promise<void> {
  const within = inDialog ? page.host.querySelector('[role=dialog]')! : page.host;
  const button = [...within.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
  if (!button) throw new Error(`no button "${label}"`);
  await act(async () => button.click());
}

const numberField = (key: string) => row(key)!.querySelector<HTMLInputElement>('input[type=text]')!;

describe('the styler', () => {
  it('loads the design, the fonts and the presets on opening, and saves a trim with its type and margins 400 ms later', async () => {
    await openStyler();
    expect(shell.commands('get_project_style')).toHaveLength(1);
    expect(shell.commands('get_available_fonts')).toHaveLength(1);
    expect(shell.commands('get_style_presets')).toHaveLength(1);
    expect(page.host.querySelector('[data-panel=typography]')).not.toBeNull();
    // The stored body font shows in its list.
    expect(row('body_font')!.querySelector('select')!.value).toBe('lora');

    await choose('print_specs.page_size', 'kdp6_14x9_21');
    await act(() => vi.advanceTimersByTimeAsync(399));
    expect(saves()).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(saves()).toHaveLength(1);
    expect(saves()[0].print_specs).toMatchObject({
      page_size: 'kdp6_14x9_21',
      margin_top_in: 0.875,
      margin_bottom_in: 1.25,
      margin_inner_in: 1.25,
      margin_outer_in: 0.75,
    });
    expect(saves()[0].body_size_pt).toBe(11.5);
    expect(saves()[0].body_font).toBe('lora');
  });

  it('warns while the inner margin is below what a print shop needs at 300 pages', async () => {
    await openStyler();
    await press('Print & layout');
    await typeInto(numberField('print_specs.margin_inner_in'), '0.45');
    expect(styleState.getState().config.print_specs.margin_inner_in).toBe(0.45);
    const warning = row('print_specs.margin_inner_in')!.querySelector('[role=status]');
    expect(warning?.textContent).toBe('KDP Warning: Spine margin (0.450") is below minimum (0.500") for 300 pages.');
    await typeInto(numberField('print_specs.margin_inner_in'), '0.5');
    expect(row('print_specs.margin_inner_in')!.querySelector('[role=status]')).toBeNull();
    // Typed beyond its range, a number is kept inside it.
    await typeInto(numberField('print_specs.margin_inner_in'), '9');
    expect(styleState.getState().config.print_specs.margin_inner_in).toBe(2);
  });

  it('saves a change at once when closed with Done, and goes back to the view before', async () => {
    await openStyler();
    await typeInto(numberField('body_size_pt'), '12');
    await press('Done');
    await settle();
    expect(appState.getState().activeViewMode).toBe('outliner');
    expect(saves().map((c) => c.body_size_pt)).toEqual([12]);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(saves()).toHaveLength(1);
  });

  it('puts back the design it opened with on Cancel, after changes already saved, and saves that', async () => {
    await openStyler();
    await typeInto(numberField('body_size_pt'), '13');
    await act(() => vi.advanceTimersByTimeAsync(400));
    await choose('print_specs.page_size', 'us5x8');
    expect(saves()).toHaveLength(1);
    await press('Cancel');
    await settle();
    expect(appState.getState().activeViewMode).toBe('outliner');
    expect(styleState.getState().config).toEqual(stored());
    expect(saves().at(-1)).toEqual(stored());
  });

  it('saves nothing when closed without a change', async () => {
    await openStyler();
    await press('Cancel');
    await openStyler();
    await press('Done');
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(saves()).toEqual([]);
    // The design was loaded once: the second opening found it loaded.
    expect(shell.commands('get_project_style')).toHaveLength(1);
  });

  it('resets every style to the interface default only once the author confirms', async () => {
    await openStyler();
    await press('Reset…');
    expect(page.host.querySelector('[role=dialog]')?.getAttribute('aria-label')).toBe(RESET_QUESTION);
    await press('Cancel', true);
    expect(page.host.querySelector('[role=dialog]')).toBeNull();
    expect(styleState.getState().config).toEqual(stored());

    await press('Reset…');
    await press('Reset', true);
    expect(styleState.getState().config).toEqual(defaultStyleConfig());
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(saves()).toHaveLength(1);
    expect(saves()[0].chapter_header.number_format).toBe('spelled_out');
  });

  it('stores the chapter picture size from its dialog as a whole number from 10 to 100 and saves at once', async () => {
    await openStyler();
    await press('Chapter design');
    expect(row('doc_image_size')!.textContent).toContain('20%');
    await press('Change…');
    const field = page.host.querySelector<HTMLInputElement>('[role=dialog] input')!;
    await typeInto(field, '55');
    await press('Apply', true);
    await settle();
    expect(saves().map((c) => c.doc_image_size)).toEqual([55]);
    expect(row('doc_image_size')!.textContent).toContain('55%');

    await press('Change…');
    await typeInto(page.host.querySelector<HTMLInputElement>('[role=dialog] input')!, '400');
    await press('Apply', true);
    await settle();
    expect(saves().map((c) => c.doc_image_size)).toEqual([55, 100]);
  });

  it('applies a built-in preset, keeping the book metadata', async () => {
    await openStyler();
    const select = page.host.querySelector<HTMLSelectElement>('select[aria-label=Preset]')!;
    await act(async () => {
      select.value = 'builtin:Scribe';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const config = styleState.getState().config;
    expect(config.body_font).toBe(PRESETS.Scribe.body_font);
    expect(config.book_metadata.title).toBe('Lanterns');
    await act(() => vi.advanceTimersByTimeAsync(400));
    expect(saves()).toHaveLength(1);
  });

  it('opens at the panel it was asked to open at', async () => {
    styleState.setState({ openAt: 'colors' as never });
    await openStyler();
    expect(page.host.querySelector('[data-panel=colors]')).not.toBeNull();
    expect(styleState.getState().openAt).toBeNull();
  });

  it('shows the interface default of a design it could not read, says changes are not saved, and saves none', async () => {
    failLoad = true;
    await openStyler();
    expect(styleState.getState().config).toEqual(defaultStyleConfig());
    expect(page.host.querySelector('.styler-save-state')?.textContent).toBe('Changes not saved');
    await choose('print_specs.page_size', 'kdp6_14x9_21');
    await press('Reset…');
    await press('Reset', true);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await press('Done');
    await settle();
    expect(saves()).toEqual([]);
  });
});

describe('the panels', () => {
  // Rows of their own drawing (the preset library, the font list) store through their commands.
  it('name only keys the style has', () => {
    const config = defaultStyleConfig();
    const missing = PANELS.flatMap((panel) =>
      panel.groups.flatMap((group) =>
        group.fields
          .filter((field) => field.kind !== 'custom')
          .flatMap((field) => [field.key, ...(field.kind === 'font' || field.kind === 'element-font' ? [field.customKey] : [])])
          .filter((key) => readAt(config, key) === undefined),
      ),
    );
    expect(missing).toEqual([]);
  });

  it('each draw their title and settings', async () => {
    await openStyler();
    for (const panel of PANELS) {
      await press(panel.title);
      const shown = page.host.querySelector(`[data-panel="${panel.id}"]`);
      expect(shown?.querySelector('h2')?.textContent).toBe(panel.title);
      expect(shown!.querySelectorAll('.styler-row').length).toBeGreaterThan(0);
    }
    // Every panel in turn: slow on a busy machine.
  }, 30000);

  it('show the lead-in of a stored "small_caps" switched on, under no initial, and store "plain" when switched off', async () => {
    shell.answer = ({ cmd }) => {
      if (cmd !== 'get_project_style') return cmd === 'get_available_fonts' ? FONTS : cmd === 'save_project_style' ? null : [];
      const config = stored();
      config.first_para = 'small_caps';
      return config;
    };
    await openStyler();
    await press('First paragraph');
    expect(row('first_para')!.querySelector('select')!.value).toBe('plain');
    const leadIn = row('small_caps.enabled')!.querySelector<HTMLInputElement>('input')!;
    expect(leadIn.checked).toBe(true);
    expect(row('small_caps.word_count')).not.toBeNull();
    await act(async () => leadIn.click());
    expect(styleState.getState().config).toMatchObject({ first_para: 'plain', small_caps: { enabled: false } });
    expect(row('small_caps.word_count')).toBeNull();
  });

  it('show bleed on and fixed while a page colour forces it, with its size', async () => {
    await openStyler();
    await press('Colors');
    await act(async () => row('print_specs.print_in_colour')!.querySelector<HTMLInputElement>('input')!.click());
    await press('Print & layout');
    const bleed = row('print_specs.has_bleed')!.querySelector<HTMLInputElement>('input')!;
    expect(bleed.checked).toBe(true);
    expect(bleed.disabled).toBe(true);
    expect(styleState.getState().config.print_specs.has_bleed).toBe(false);
    expect(row('print_specs.bleed_size_in')).not.toBeNull();
  });
});
