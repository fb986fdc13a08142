// The styler preview's scene-break glyph and CSS variables.
import { describe, expect, it } from 'vitest';
import { defaultStyleConfig } from './defaults';
import { buildPreviewCssVars, sceneBreakGlyph } from './preview';

describe('the preview', () => {
  it.each([
    ['whitespace', ''],
    ['asterisks', '* * *'],
    ['asterism', '⁂'],
    ['fleuron', '❧'],
    ['em_dashes', '— — —'],
    ['custom', '~ o ~'],
    ['toString', '* * *'],
  ])('shows the scene break "%s" as %j', (style, glyph) => {
    const config = defaultStyleConfig();
    config.scene_break = { ...config.scene_break, style: style as never, custom_glyph: '~ o ~' };
    expect(sceneBreakGlyph(config)).toBe(glyph);
  });

  it('writes one variable a line, the drop cap tall from three lines on', () => {
    const config = defaultStyleConfig();
    config.body_text.line_height = 1.72;
    expect(buildPreviewCssVars(config, { css_stack: "'Lora', serif" }).split('\n')).toEqual([
      "--preview-body-font: 'Lora', serif;",
      '--preview-heading-color: #2b1800;',
      '--preview-accent-color: #7a3d00;',
      '--preview-para-indent: 1.5em;',
      '--preview-para-spacing: 0em;',
      '--preview-scene-spacing: 1.72em;',
      '--preview-line-height: 1.72;',
      '--preview-bq-margin-left: 2em;',
      '--preview-bq-margin-right: 2em;',
      '--preview-drop-cap-size: 3.6em;',
      '--preview-drop-cap-lh: 0.72;',
      '--preview-drop-cap-color: #000000ff;',
    ]);
    config.drop_cap.lines = 2;
    const short = buildPreviewCssVars(config, null);
    expect(short).toContain('--preview-body-font: serif;');
    expect(short).toContain('--preview-drop-cap-size: 2.4em;');
    expect(short).toContain('--preview-drop-cap-lh: 0.85;');
  });
});
