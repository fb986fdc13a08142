// `applyTheme`: puts the appearance settings on the page's root element: the theme (built-in by
// data-theme, custom as the 70 inline variables), the colour scheme, the writing area's size,
// line height, width and alignment, the focus width, the density, the background picture and the
// web view's zoom.
import { editorTextSizePx, type Config } from './config';
import { settingsCommands } from './commands';
import { deriveThemeVariables, isDarkTheme } from './themeEngine';
import { THEME_VARIABLES } from './themes';

const CONTENT_WIDTHS: Record<string, string> = { S: '520px', N: '720px', W: '900px', F: '100%' };

let zoomApplied = false;
let globalBackground: string | null = null;
let projectBackground: string | null = null;

export type AppearanceSettings = Pick<
  Config,
  | 'theme'
  | 'custom_themes'
  | 'editor_font_scale'
  | 'ui_zoom'
  | 'editor_line_height'
  | 'editor_content_width'
  | 'editor_text_align'
  | 'focus_width_pct'
  | 'ui_density'
  | 'bg_image_path'
>;

export function applyTheme(settings: AppearanceSettings): void {
  const root = document.documentElement;
  const style = root.style;

  if (settings.theme.startsWith('custom:')) {
    const id = settings.theme.slice('custom:'.length);
    const theme = settings.custom_themes.find((t) => t.id === id);
    if (theme) {
      root.setAttribute('data-theme', 'custom');
      for (const [name, value] of Object.entries(deriveThemeVariables(theme))) style.setProperty(name, value);
    }
  } else {
    for (const name of THEME_VARIABLES) style.removeProperty(name);
    root.setAttribute('data-theme', settings.theme);
  }

  const scheme = isDarkTheme(settings.theme, settings.custom_themes) ? 'dark' : 'light';
  style.setProperty('color-scheme', scheme);
  document.querySelector('meta[name="color-scheme"]')?.setAttribute('content', scheme);

  style.setProperty('--editor-size', `${editorTextSizePx(settings.editor_font_scale)}px`);

  // At start-up a zoom of 1 is left alone; afterwards every value is sent, so a return to 1 is.
  const zoom = settings.ui_zoom ?? 1;
  if (zoomApplied || Math.abs(zoom - 1) > 0.001) {
    settingsCommands.setWebViewZoom(zoom).catch(() => {});
  }
  zoomApplied = true;

  style.setProperty('--editor-line-height', String(settings.editor_line_height ?? 1.85));
  style.setProperty(
    '--editor-content-max-width',
    CONTENT_WIDTHS[settings.editor_content_width ?? 'N'] ?? '720px',
  );
  const align = settings.editor_text_align;
  style.setProperty('--editor-text-align', !align || align === 'left' ? 'start' : align);
  style.setProperty('--focus-width-pct', `${settings.focus_width_pct ?? 60}%`);
  root.setAttribute('data-density', settings.ui_density || 'comfortable');

  globalBackground = settings.bg_image_path ?? null;
  applyBackground();
}

// The workspace sets the open project's own background picture (an address the page can load),
// or clears it with null; it takes precedence over the application-wide one.
export function setProjectBackground(url: string | null): void {
  projectBackground = url;
  applyBackground();
}

function applyBackground(): void {
  const url =
    projectBackground ?? (globalBackground ? settingsCommands.localFileUrl(globalBackground) : null);
  const style = document.documentElement.style;
  if (url) style.setProperty('--app-bg-image', `url("${url.replace(/["\\]/g, '\\$&')}")`);
  else style.removeProperty('--app-bg-image');
}
