// Typography: the trim, the body text and the headings.
import { PAGE_SIZES } from '../../trims';
import type { PageSize, ParaStyle } from '../../styleConfig';
import type { Choice, FieldSpec, PanelSpec } from '../controls/fieldSpec';
import { applyParaStyle, applyTrim, shownLanguage } from '../rules';

const TRIMS: Choice[] = Object.entries(PAGE_SIZES).map(([value, size]) => ({ value, label: size.label }));

const ALIGNMENTS: Choice[] = [
  { value: 'left', label: 'Left' },
  { value: 'justify', label: 'Justified' },
  { value: 'center', label: 'Center' },
  { value: 'right', label: 'Right' },
];

// The size and spacing of one level of headings inside chapters.
function headingLevel(name: string, key: 'h2' | 'h3', level: number): FieldSpec[] {
  return [
    {
      kind: 'number',
      label: `${name} heading scale`,
      key: `heading_scale.${key}_scale`,
      min: 0.4,
      max: 1.2,
      step: 0.01,
      hint: `Level-${level} headings, as a share of the chapter title size.`,
    },
    { kind: 'number', label: `Space above ${name.toLowerCase()} headings (em)`, key: `heading_scale.${key}_space_above_em`, min: 0, max: 4, step: 0.1 },
    { kind: 'number', label: `Space below ${name.toLowerCase()} headings (em)`, key: `heading_scale.${key}_space_below_em`, min: 0, max: 3, step: 0.1 },
  ];
}

export const typographyPanel: PanelSpec = {
  id: 'typography',
  title: 'Typography',
  summary: 'The trim of the printed book and how its text is set.',
  groups: [
    {
      title: 'Page',
      fields: [
        {
          kind: 'choice',
          label: 'Trim size',
          key: 'print_specs.page_size',
          choices: TRIMS,
          hint: 'Choosing a trim sets the type size, line height and margins recommended for it.',
          write: (config, size: PageSize) => applyTrim(config, size),
        },
      ],
    },
    {
      title: 'Body text',
      fields: [
        { kind: 'font', label: 'Body font', key: 'body_font', customKey: 'custom_body_font' },
        { kind: 'number', label: 'Font size (pt)', key: 'body_size_pt', min: 8, max: 16, step: 0.5 },
        { kind: 'number', label: 'Line height', key: 'body_text.line_height', min: 1, max: 2.5, step: 0.01 },
        {
          kind: 'choice',
          label: 'Paragraph style',
          key: 'body_text.para_style',
          choices: [
            { value: 'indented', label: 'Indented (fiction)' },
            { value: 'block', label: 'Block (non-fiction)' },
          ],
          write: (config, style: ParaStyle) => applyParaStyle(config, style),
        },
        {
          kind: 'number',
          label: 'Indent (em)',
          key: 'body_text.indent_em',
          min: 0,
          max: 4,
          step: 0.1,
          when: (c) => c.body_text.para_style !== 'block',
        },
        {
          kind: 'number',
          label: 'Paragraph spacing (em)',
          key: 'body_text.spacing_em',
          min: 0,
          max: 3,
          step: 0.1,
          hint: 'Never less than 0.6 em between block paragraphs.',
          when: (c) => c.body_text.para_style === 'block',
        },
        { kind: 'choice', label: 'Text alignment', key: 'body_text.text_align', choices: ALIGNMENTS },
        { kind: 'switch', label: 'Auto-hyphenation', key: 'body_text.hyphenate' },
        {
          kind: 'text',
          label: 'Language',
          key: 'book_metadata.language',
          placeholder: 'en',
          hint: 'The book’s language tag (en, de, fr-CA): hyphenation and quotation rules follow it.',
          read: shownLanguage,
        },
      ],
    },
    {
      title: 'Headings',
      fields: [
        {
          kind: 'font',
          label: 'Heading font',
          key: 'header_font',
          customKey: 'custom_header_font',
          none: { value: 'none', label: 'Same as body font' },
        },
        { kind: 'number', label: 'Chapter title size (pt)', key: 'header_font_size', min: 12, max: 40, step: 1 },
        ...headingLevel('Section', 'h2', 2),
        ...headingLevel('Subsection', 'h3', 3),
      ],
    },
  ],
};
