// Colors: the book's four colours and whether the print edition keeps them.
import type { PanelSpec } from '../controls/fieldSpec';

export const coloursPanel: PanelSpec = {
  id: 'colors',
  title: 'Colors',
  summary: 'The colours of text, page, headings and accents.',
  groups: [
    {
      title: 'Palette',
      fields: [
        { kind: 'colour', label: 'Body text', key: 'colors.text' },
        { kind: 'colour', label: 'Background', key: 'colors.bg' },
        { kind: 'colour', label: 'Headings', key: 'colors.heading' },
        { kind: 'colour', label: 'Accent', key: 'colors.accent', hint: 'Also the colour of element borders and backgrounds that name none.' },
      ],
    },
    {
      title: 'Print',
      fields: [
        {
          kind: 'switch',
          label: 'Print in colour',
          key: 'print_specs.print_in_colour',
          hint: 'Off, the PDF prints text, headings, accents and the initial in black on white paper. The ebook always keeps these colours.',
        },
      ],
    },
  ],
};
