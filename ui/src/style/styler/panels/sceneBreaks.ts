// Scene breaks: the mark between scenes, a glyph or a picture, and its spacing.
import type { SceneBreakStyle } from '../../styleConfig';
import { ORNAMENT_PICTURES, type PanelSpec } from '../controls/fieldSpec';
import { chooseSceneBreakStyle } from '../rules';

const isCustom = (c: { scene_break: { style: string } }) => c.scene_break.style === 'custom';

export const sceneBreaksPanel: PanelSpec = {
  id: 'scene-breaks',
  title: 'Scene breaks',
  summary: 'The mark set wherever one scene ends and the next begins.',
  groups: [
    {
      fields: [
        {
          kind: 'choice',
          label: 'Style',
          key: 'scene_break.style',
          choices: [
            { value: 'whitespace', label: 'Whitespace' },
            { value: 'asterisks', label: '* * *  Asterisks' },
            { value: 'asterism', label: '⁂  Asterism' },
            { value: 'fleuron', label: '❧  Fleuron' },
            { value: 'em_dashes', label: '— — —  Em dashes' },
            { value: 'custom', label: 'Custom' },
          ],
          write: (config, style: SceneBreakStyle) => chooseSceneBreakStyle(config, style),
        },
        { kind: 'picture', label: 'Custom image', key: 'scene_break.custom_path', hint: 'PNG, JPG, or SVG', extensions: ORNAMENT_PICTURES, when: isCustom },
        { kind: 'text', label: 'Fallback glyph', key: 'scene_break.custom_glyph', placeholder: '✦ or text', when: isCustom },
        { kind: 'number', label: 'Vertical spacing (em)', key: 'scene_break.spacing_em', min: 0.5, max: 4, step: 0.01 },
        { kind: 'number', label: 'Letter tracking (em)', key: 'scene_break.tracking_em', min: 0, max: 0.6, step: 0.01 },
        { kind: 'number', label: 'Ornament size (em)', key: 'scene_break.ornament_size_em', min: 0.5, max: 3, step: 0.05 },
      ],
    },
  ],
};
