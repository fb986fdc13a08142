// What the styler's preview shows of a style: its CSS variables and the scene-break glyph.
import type { FontMeta } from '../fonts/commands';
import type { ProjectStyleConfig } from './styleConfig';

const GLYPHS: Record<string, string> = {
  whitespace: '',
  asterisks: '* * *',
  asterism: '\u2042',
  fleuron: '\u2767',
  em_dashes: '\u2014 \u2014 \u2014',
};

export function sceneBreakGlyph(config: ProjectStyleConfig): string {
  const { style, custom_glyph } = config.scene_break;
  if (style === 'custom') return custom_glyph;
  return Object.hasOwn(GLYPHS, style) ? GLYPHS[style] : '* * *';
}

// The preview's custom properties, one a line, for the body font `font` (the default serif
// without one).
export function buildPreviewCssVars(config: ProjectStyleConfig, font?: Pick<FontMeta, 'css_stack'> | null): string {
  const tallCap = config.drop_cap.lines > 2;
  const vars: [string, string | number][] = [
    ['--preview-body-font', font?.css_stack ?? 'serif'],
    ['--preview-heading-color', config.colors.heading],
    ['--preview-accent-color', config.colors.accent],
    ['--preview-para-indent', `${config.body_text.indent_em}em`],
    ['--preview-para-spacing', `${config.body_text.spacing_em}em`],
    ['--preview-scene-spacing', `${config.scene_break.spacing_em}em`],
    ['--preview-line-height', config.body_text.line_height],
    ['--preview-bq-margin-left', `${config.special_blocks.blockquote_margin_left_em}em`],
    ['--preview-bq-margin-right', `${config.special_blocks.blockquote_margin_right_em}em`],
    ['--preview-drop-cap-size', tallCap ? '3.6em' : '2.4em'],
    ['--preview-drop-cap-lh', tallCap ? '0.72' : '0.85'],
    ['--preview-drop-cap-color', config.drop_cap.color],
  ];
  return vars.map(([name, value]) => `${name}: ${value};`).join('\n');
}
