// The element-style editor: the settings of one block style (an advanced element, or the title or
// text of a special page), and of a subheading, as rows under the style's key path.
import type { Choice, FieldSpec, GroupSpec, KeyPath } from '../controls/fieldSpec';
import { readAt } from '../controls/keyPath';
import type { ProjectStyleConfig } from '../../styleConfig';

const at = (config: ProjectStyleConfig, path: KeyPath) => readAt(config, path);

const BACKGROUNDS: Choice[] = [
  { value: 'none', label: 'None' },
  { value: 'tinted', label: 'Tinted' },
  { value: 'filled', label: 'Filled' },
];

const BORDERS: Choice[] = [
  { value: 'none', label: 'None' },
  { value: 'left', label: 'Left bar' },
  { value: 'solid', label: 'Solid' },
  { value: 'dashed', label: 'Dashed' },
  { value: 'dotted', label: 'Dotted' },
];

const ALIGNMENTS: Choice[] = [
  { value: 'left', label: 'Left' },
  { value: 'center', label: 'Center' },
  { value: 'right', label: 'Right' },
  { value: 'justified', label: 'Justified' },
  { value: 'center_block', label: 'Centered block' },
];

const SUBHEADING_ALIGNMENTS: Choice[] = [
  { value: 'left', label: 'Left' },
  { value: 'center', label: 'Center' },
  { value: 'right', label: 'Right' },
];

const ACCENT_HINT = 'Empty uses the accent colour.';

// The settings of the block style stored at `base` (such as "advanced_elements.blockquote").
export function elementStyleFields(base: KeyPath): FieldSpec[] {
  const key = (name: string) => `${base}.${name}`;
  const hasBackground = (c: ProjectStyleConfig) => at(c, key('background_style')) !== 'none';
  const hasBorder = (c: ProjectStyleConfig) => at(c, key('border_style')) !== 'none';
  return [
    { kind: 'element-font', label: 'Font', key: key('font_family'), customKey: key('custom_font') },
    { kind: 'number', label: 'Size (×)', key: key('font_size_multiplier'), min: 0.5, max: 3, step: 0.05, hint: 'A multiple of the size of the text around it.' },
    { kind: 'switch', label: 'Italic', key: key('italic') },
    { kind: 'switch', label: 'Bold', key: key('bold') },
    { kind: 'switch', label: 'Small caps', key: key('small_caps') },
    { kind: 'number', label: 'Line height', key: key('line_height'), min: 0, max: 3, step: 0.05, hint: '0 keeps the line height of the text around it.' },
    { kind: 'choice', label: 'Background', key: key('background_style'), choices: BACKGROUNDS },
    { kind: 'colour', label: 'Background colour', key: key('background_color'), hint: ACCENT_HINT, when: hasBackground },
    { kind: 'choice', label: 'Border', key: key('border_style'), choices: BORDERS },
    { kind: 'number', label: 'Border width (pt)', key: key('border_width'), min: 0.25, max: 8, step: 0.25, when: hasBorder },
    { kind: 'colour', label: 'Border colour', key: key('border_color'), hint: ACCENT_HINT, when: hasBorder },
    { kind: 'number', label: 'Corner radius (pt)', key: key('border_radius'), min: 0, max: 24, step: 0.5 },
    { kind: 'choice', label: 'Alignment', key: key('alignment'), choices: ALIGNMENTS },
    {
      kind: 'number',
      label: 'Block width (%)',
      key: key('width_percent'),
      min: 20,
      max: 100,
      step: 5,
      when: (c) => at(c, key('alignment')) === 'center_block',
    },
    { kind: 'number', label: 'Space above (em)', key: key('margin_top'), min: 0, max: 5, step: 0.1 },
    { kind: 'number', label: 'Space below (em)', key: key('margin_bottom'), min: 0, max: 5, step: 0.1 },
    { kind: 'number', label: 'Inner padding (em)', key: key('padding_internal'), min: 0, max: 3, step: 0.1 },
    { kind: 'number', label: 'Left indent (em)', key: key('margin_left_em'), min: 0, max: 8, step: 0.1 },
    { kind: 'number', label: 'Right indent (em)', key: key('margin_right_em'), min: 0, max: 8, step: 0.1 },
  ];
}

// The settings of a subheading style at `base`: its font, size in points, spaces and two rules.
export function subheadingFields(base: KeyPath): FieldSpec[] {
  const key = (name: string) => `${base}.${name}`;
  return [
    { kind: 'element-font', label: 'Font', key: key('font_family'), customKey: key('custom_font') },
    { kind: 'number', label: 'Size (pt)', key: key('font_size_pt'), min: 8, max: 32, step: 0.5 },
    { kind: 'switch', label: 'Italic', key: key('italic') },
    { kind: 'switch', label: 'Bold', key: key('bold') },
    { kind: 'switch', label: 'Small caps', key: key('small_caps') },
    { kind: 'choice', label: 'Alignment', key: key('alignment'), choices: SUBHEADING_ALIGNMENTS },
    { kind: 'number', label: 'Space above (em)', key: key('space_above_em'), min: 0, max: 5, step: 0.1 },
    { kind: 'number', label: 'Space below (em)', key: key('space_below_em'), min: 0, max: 5, step: 0.1 },
    { kind: 'switch', label: 'Rule above', key: key('rule_above') },
    { kind: 'switch', label: 'Rule below', key: key('rule_below') },
    {
      kind: 'choice',
      label: 'Rule style',
      key: key('rule_style'),
      choices: [
        { value: 'solid', label: 'Solid' },
        { value: 'dashed', label: 'Dashed' },
      ],
      when: (c) => at(c, key('rule_above')) === true || at(c, key('rule_below')) === true,
    },
  ];
}

// A special page's block style as a group of its own, closed until opened.
export function styleGroup(title: string, base: KeyPath): GroupSpec {
  return { title, folded: true, fields: elementStyleFields(base) };
}
