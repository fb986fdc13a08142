// @vitest-environment happy-dom
// The styler's second half over a stand-in for the shell: the element-style editor and the special
// pages storing what is chosen, the presets panel showing every failure with its lists unchanged,
// and the author's fonts (uploaded through the dialog, chosen, deleted with everything that named
// them falling back).
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, enterStylerView, initialAppState } from '../../app/appState';
import { forgetDeletedCustomFont } from '../../settings/interfaceFonts';
import { settingsStore } from '../../settings/settingsStore';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import type { StylePreset } from '../commands';
import { forgetFontInStyle, whenCustomFontDeleted } from '../customFonts';
import { defaultStyleConfig } from '../defaults';
import { styleProject, watchProjectStyle } from '../projectStyle';
import { styleState } from '../styleStore';
import { StylerView } from './StylerView';

const SERIF = { stem: 'dejavuserif', display: 'DejaVu Serif', variants: ['regular'] };

let shell: FakeShell;
let stopWatch: () => void;
let page: TestRoot;
// What the stand-in holds and how it answers.
let customFonts: (typeof SERIF)[];
let presets: StylePreset[];
let refuse: Record<string, string>;
let dialogAnswer: unknown;

function Host() {
  const mode = appState((s) => s.activeViewMode);
  return mode === 'styler' ? <StylerView /> : null;
}

beforeEach(() => {
  vi.useFakeTimers();
  customFonts = [];
  presets = [];
  refuse = {};
  dialogAnswer = null;
  shell = installFakeShell(({ cmd, args }) => {
    if (cmd === undefined) return dialogAnswer;
    if (refuse[cmd]) throw refuse[cmd];
    switch (cmd) {
      case 'get_project_style':
        return defaultStyleConfig();
      case 'get_available_fonts':
        return [{ id: 'lora', display: 'Lora', css_stack: "'Lora', serif", asset_url: null }];
      case 'get_custom_fonts':
        return customFonts;
      case 'get_custom_fonts_dir':
        return '/fonts';
      case 'get_style_presets':
        return presets;
      case 'create_style_preset':
        return { id: 'p1', name: args.name, config: args.config };
      case 'upload_custom_fonts':
        customFonts = [SERIF];
        return null;
      case 'delete_custom_font':
        customFonts = [];
        return null;
      default:
        return null;
    }
  });
  styleProject.reset('open');
  styleState.setState({ customPresetsLoaded: false, customPresets: [], customFonts: [] });
  appState.setState({ ...initialAppState(), projectOpen: true, activeViewMode: 'outliner' }, true);
  stopWatch = watchProjectStyle();
  whenCustomFontDeleted(forgetDeletedCustomFont);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  page = mountTestRoot();
});

afterEach(async () => {
  await page.unmount();
  stopWatch();
  whenCustomFontDeleted(null);
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const settle = () => act(() => vi.advanceTimersByTimeAsync(0));
const config = () => styleState.getState().config;
const row = (key: string) => page.host.querySelector<HTMLElement>(`[data-key="${key}"]`);
const toast = () => appState.getState().toast?.message;

async function openStyler(): Promise<void> {
  await page.render(<Host />);
  await act(async () => enterStylerView());
  await settle();
}

async function choose(key: string, value: string): Promise<void> {
  const select = row(key)!.querySelector('select')!;
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

async function press(label: string, within: ParentNode = page.host): Promise<void> {
  const button = [...within.querySelectorAll('button')].find((b) => b.textContent?.trim() === label && !b.disabled);
  if (!button) throw new Error(`no button "${label}"`);
  await act(async () => button.click());
  await settle();
}

const dialog = () => page.host.querySelector('[role=dialog]')!;

describe('the element-style editor and the special pages', () => {
  it('stores a blockquote border and shows the border settings only while there is a border', async () => {
    await openStyler();
    await press('Blockquote');
    await choose('advanced_elements.blockquote.border_style', 'dashed');
    expect(config().advanced_elements.blockquote.border_style).toBe('dashed');
    expect(row('advanced_elements.blockquote.border_color')).not.toBeNull();
    await choose('advanced_elements.blockquote.border_style', 'none');
    expect(row('advanced_elements.blockquote.border_width')).toBeNull();
    expect(row('advanced_elements.blockquote.width_percent')).toBeNull();
    await choose('advanced_elements.blockquote.alignment', 'center_block');
    expect(row('advanced_elements.blockquote.width_percent')).not.toBeNull();
  });

  it('stores a custom font of an element with its stem and name, and a built-in one without', async () => {
    customFonts = [SERIF];
    await openStyler();
    await press('Sub-subheading');
    const font = 'advanced_elements.heading3.font_family';
    expect([...row(font)!.querySelectorAll('option')].map((o) => o.value)).toEqual(['body', 'display', 'sans', 'lora', 'custom:dejavuserif']);
    await choose(font, 'custom:dejavuserif');
    expect(config().advanced_elements.heading3).toMatchObject({ font_family: 'custom:dejavuserif', custom_font: { stem: 'dejavuserif', display: 'DejaVu Serif' } });
    await choose(font, 'sans');
    expect(config().advanced_elements.heading3).toMatchObject({ font_family: 'sans', custom_font: null });
  });

  it('follows the pages’ own rules: picture fit, the year switch, the photo settings', async () => {
    await openStyler();
    await press('Title page');
    await act(async () => styleState.setState({ config: { ...config(), special_pages: { ...config().special_pages, title_page: { ...config().special_pages.title_page, image_fit: '' } } } }));
    expect(row('special_pages.title_page.image_fit')!.querySelector('select')!.value).toBe('fill');

    await press('Copyright');
    expect(row('special_pages.copyright.include_year')).not.toBeNull();
    await choose('special_pages.copyright.preset', 'none');
    expect(row('special_pages.copyright.include_year')).toBeNull();

    await press('About the author');
    expect(row('special_pages.about_author.photo_size_pct')).toBeNull();
    await choose('special_pages.about_author.layout', 'with_photo');
    expect(row('special_pages.about_author.photo_position')).not.toBeNull();

    await press('Dedication');
    await choose('special_pages.dedication.vertical_position', 'lower_third');
    expect(config().special_pages.dedication.vertical_position).toBe('lower_third');
    // The dedication's text style is there, folded; its page has no title style.
    const groups = [...page.host.querySelectorAll('details > summary')].map((s) => s.textContent);
    expect(groups).toEqual(['Body text style']);
  });
});

describe('the presets panel', () => {
  it('saves the style as a new preset, and shows a refusal leaving the list as it was', async () => {
    await openStyler();
    await press('Presets');
    const name = page.host.querySelector<HTMLInputElement>('[aria-label="New preset name"]')!;
    const type = async (text: string) =>
      act(async () => {
        const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
        setter.call(name, text);
        name.dispatchEvent(new Event('input', { bubbles: true }));
      });
    await type('Mine');
    await press('Save as new');
    expect(styleState.getState().customPresets.map((p) => p.name)).toEqual(['Mine']);

    refuse.create_style_preset = 'A preset named "Mine" already exists.';
    await type('Mine');
    await press('Save as new');
    expect(toast()).toBe('A preset named "Mine" already exists.');
    expect(styleState.getState().customPresets.map((p) => p.name)).toEqual(['Mine']);

    refuse.delete_style_preset = 'The preset library could not be written.';
    await press('Delete', page.host.querySelector('.styler-saved-list')!);
    await press('Delete', dialog());
    expect(toast()).toBe('The preset library could not be written.');
    expect(styleState.getState().customPresets).toHaveLength(1);
  });

  it('shows a preset file the back end refused and adds nothing', async () => {
    await openStyler();
    await press('Presets');
    dialogAnswer = '/tmp/theirs.tavlenpreset';
    refuse.import_style_preset_from_file = 'This file is not a Tavlen style preset.';
    await press('Import…');
    expect(toast()).toBe('This file is not a Tavlen style preset.');
    expect(styleState.getState().customPresets).toEqual([]);
  });
});

describe('the author’s fonts', () => {
  it('uploads the chosen files, offers the font, and on deletion puts back every setting that named it', async () => {
    settingsStore.setState({ writing_font: 'custom:dejavuserif' });
    await openStyler();
    await press('Your fonts');
    dialogAnswer = ['/usr/share/fonts/DejaVuSerif.ttf'];
    await press('Upload font…');
    expect(shell.commands('upload_custom_fonts').map((c) => c.args)).toEqual([{ paths: ['/usr/share/fonts/DejaVuSerif.ttf'] }]);
    expect(styleState.getState().customFonts).toEqual([SERIF]);

    await press('Typography');
    await choose('body_font', 'custom:dejavuserif');
    expect(config().custom_body_font).toEqual({ stem: 'dejavuserif', display: 'DejaVu Serif' });

    await press('Your fonts');
    await press('Delete', page.host.querySelector('.styler-custom-font-list')!);
    await press('Delete', dialog());
    expect(shell.commands('delete_custom_font').map((c) => c.args)).toEqual([{ stem: 'dejavuserif' }]);
    expect(styleState.getState().customFonts).toEqual([]);
    expect(config().custom_body_font).toBeNull();
    expect(settingsStore.getState().writing_font).toBe('');
  });

  it('shows a refused upload', async () => {
    await openStyler();
    await press('Your fonts');
    dialogAnswer = ['/tmp/notes.txt'];
    refuse.upload_custom_fonts = '"notes.txt" is not a font file.';
    await press('Upload font…');
    expect(toast()).toBe('"notes.txt" is not a font file.');
  });

  it('takes a deleted font out of every place of the design that named it, and only that one', () => {
    const design = defaultStyleConfig();
    const serif = { stem: 'dejavuserif', display: 'DejaVu Serif' };
    const other = { stem: 'other', display: 'Other' };
    design.custom_header_font = serif;
    design.custom_body_font = other;
    design.print_specs.running_header_custom_font = serif;
    design.advanced_elements.blockquote = { ...design.advanced_elements.blockquote, font_family: 'custom:dejavuserif', custom_font: serif };
    design.special_pages.toc.title_style = { ...design.special_pages.toc.title_style, font_family: 'custom:dejavuserif', custom_font: serif };
    forgetFontInStyle(design, 'dejavuserif');
    expect(design.custom_header_font).toBeNull();
    expect(design.custom_body_font).toEqual(other);
    expect(design.print_specs.running_header_custom_font).toBeNull();
    expect(design.advanced_elements.blockquote).toMatchObject({ font_family: 'body', custom_font: null });
    expect(design.special_pages.toc.title_style).toMatchObject({ font_family: 'body', custom_font: null });
  });
});
