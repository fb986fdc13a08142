// @vitest-environment happy-dom
// applyTheme on a real document: the theme's variables and attributes, the writing-area
// properties, the zoom rule and the background picture.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { interfaceDefaults } from './config';
import { THEME_VARIABLES, type CustomTheme } from './themes';

const commands = vi.hoisted(() => ({
  setWebViewZoom: vi.fn(async (_factor: number) => null),
  localFileUrl: (path: string) => `tavlen-asset://localhost/${encodeURIComponent(path)}`,
}));
vi.mock('./commands', () => ({ settingsCommands: commands }));
const { applyTheme, setProjectBackground } = await import('./applyTheme');

const dusk: CustomTheme = { id: 'dusk', name: 'Dusk', seed: '#334455', mode: 'dark' };
const settings = (change = {}) => ({ ...interfaceDefaults(), custom_themes: [dusk], ...change });
const root = document.documentElement;
const inline = (name: string) => root.style.getPropertyValue(name);

beforeEach(() => {
  document.head.innerHTML = '<meta name="color-scheme" content="dark light">';
});

describe('applyTheme', () => {
  it('sets a custom theme inline and removes all of it for a built-in theme', () => {
    applyTheme(settings({ theme: 'custom:dusk' }));
    expect(root.getAttribute('data-theme')).toBe('custom');
    // Without a background picture the last step removes --app-bg-image again.
    expect(THEME_VARIABLES.filter((name) => inline(name) === '')).toEqual(['--app-bg-image']);
    expect(inline('color-scheme')).toBe('dark');
    expect(document.querySelector('meta')!.getAttribute('content')).toBe('dark');

    applyTheme(settings({ theme: 'library', bg_image_path: '/pictures/sky "1".png' }));
    expect(root.getAttribute('data-theme')).toBe('library');
    expect(THEME_VARIABLES.filter((name) => inline(name) !== '')).toEqual(['--app-bg-image']);
    expect(inline('--app-bg-image')).toBe(
      'url("tavlen-asset://localhost/%2Fpictures%2Fsky%20%221%22.png")',
    );
    expect(inline('color-scheme')).toBe('light');
  });

  it('keeps the colours in place for a custom theme that does not exist', () => {
    applyTheme(settings({ theme: 'midnight' }));
    applyTheme(settings({ theme: 'custom:gone' }));
    expect(root.getAttribute('data-theme')).toBe('midnight');
    expect(inline('color-scheme')).toBe('light');
  });

  it.each([
    [{ editor_font_scale: 'xl' }, '--editor-size', '26px'],
    [{ editor_font_scale: 'abc' }, '--editor-size', '17px'],
    [{ editor_text_align: 'justify' }, '--editor-text-align', 'justify'],
    [{ editor_text_align: 'left' }, '--editor-text-align', 'start'],
    [{ editor_content_width: 'F' }, '--editor-content-max-width', '100%'],
    [{ editor_content_width: 'Q' }, '--editor-content-max-width', '720px'],
    [{ focus_width_pct: 75 }, '--focus-width-pct', '75%'],
    [{ editor_line_height: 2.1 }, '--editor-line-height', '2.1'],
  ])('%o sets %s to %s', (change, name, value) => {
    applyTheme(settings(change));
    expect(inline(name)).toBe(value);
  });

  it('sets the density', () => {
    applyTheme(settings({ ui_density: 'compact' }));
    expect(root.getAttribute('data-density')).toBe('compact');
  });

  it('leaves a zoom of 1 alone at start-up but sends a later return to 1', () => {
    // This test's module is fresh: the first applyTheme of this file ran above with zoom 1.
    commands.setWebViewZoom.mockClear();
    applyTheme(settings({ ui_zoom: 1.25 }));
    applyTheme(settings({ ui_zoom: 1 }));
    expect(commands.setWebViewZoom.mock.calls).toEqual([[1.25], [1]]);
  });

  it('prefers the project background to the global one', () => {
    applyTheme(settings({ bg_image_path: '/a.png' }));
    setProjectBackground('tavlen-asset://localhost/project.png');
    expect(inline('--app-bg-image')).toBe('url("tavlen-asset://localhost/project.png")');
    setProjectBackground(null);
    expect(inline('--app-bg-image')).toContain('%2Fa.png');
    applyTheme(settings({ bg_image_path: null }));
    expect(inline('--app-bg-image')).toBe('');
  });
});
