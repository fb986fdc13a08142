// Print & layout: margins, pagination, the running header, the page numbers and the text flow.
import { kdpGutterWarning } from '../../trims';
import type { ProjectStyleConfig } from '../../styleConfig';
import type { FontField, PanelSpec } from '../controls/fieldSpec';
import { bleedForced, bleedOn, shownHeaderContent } from '../rules';

// The page count the inner-margin warning assumes.
const WARNING_PAGES = 300;

const headers = (c: ProjectStyleConfig) => c.print_specs.running_headers;
const customHeader = (c: ProjectStyleConfig) => headers(c) && shownHeaderContent(c) === 'custom';
const folios = (c: ProjectStyleConfig) => c.print_specs.page_numbers;

const runningHeaderFont: FontField = {
  kind: 'font',
  label: 'Font',
  key: 'print_specs.running_header_font',
  customKey: 'print_specs.running_header_custom_font',
  none: { value: null, label: 'Body font (default)' },
  when: headers,
};

const margin = (label: string, side: string, min: number) =>
  ({ kind: 'number', label, key: `print_specs.margin_${side}_in`, min, max: 2, step: 0.0625 }) as const;

export const printLayoutPanel: PanelSpec = {
  id: 'print-layout',
  title: 'Print & layout',
  summary: 'The printed page: its margins, page numbers and running heads.',
  groups: [
    {
      title: 'Margins (inches)',
      fields: [
        margin('Top', 'top', 0.375),
        margin('Bottom', 'bottom', 0.375),
        {
          ...margin('Inner (spine)', 'inner', 0.25),
          warning: (c) => kdpGutterWarning(c.print_specs.margin_inner_in, WARNING_PAGES, c.print_specs.page_size),
        },
        margin('Outer', 'outer', 0.375),
      ],
    },
    {
      title: 'Pagination',
      fields: [
        { kind: 'switch', label: 'Start chapters on right-hand page', key: 'print_specs.force_odd_chapter_start' },
        {
          kind: 'switch',
          label: 'Restart page numbering at Chapter One',
          key: 'print_specs.restart_numbering_at_chapter_one',
          hint: 'Front matter is numbered i, ii, iii.',
        },
        {
          kind: 'switch',
          label: 'Enable bleed',
          key: 'print_specs.has_bleed',
          forcedOn: bleedForced,
          hint: (c) =>
            bleedForced(c) ? 'On while a page background, fore-edge art or a coloured page runs to the edge.' : 'For art that runs off the edge of the page.',
        },
        { kind: 'number', label: 'Bleed size (in)', key: 'print_specs.bleed_size_in', min: 0.0625, max: 0.25, step: 0.0625, when: bleedOn },
      ],
    },
    {
      title: 'Running header',
      fields: [
        { kind: 'switch', label: 'Show running header', key: 'print_specs.running_headers' },
        {
          kind: 'choice',
          label: 'Content',
          key: 'print_specs.running_header_content',
          choices: [
            { value: 'title_chapter', label: 'Verso: book title · Recto: chapter title' },
            { value: 'both_title', label: 'Every page: book title' },
            { value: 'author_title', label: 'Verso: author · Recto: book title' },
            { value: 'custom', label: 'Custom text' },
          ],
          read: shownHeaderContent,
          when: headers,
        },
        { kind: 'text', label: 'Verso text', key: 'print_specs.header_verso_text', when: customHeader },
        { kind: 'text', label: 'Recto text', key: 'print_specs.header_recto_text', when: customHeader },
        {
          kind: 'text',
          label: 'Every page',
          key: 'print_specs.header_center_text',
          hint: 'When set, replaces the verso and recto texts.',
          when: customHeader,
        },
        {
          kind: 'choice',
          label: 'Alignment',
          key: 'print_specs.running_header_align',
          choices: [
            { value: 'auto', label: 'Standard' },
            { value: 'center', label: 'Centered' },
            { value: 'outside', label: 'Outside edges' },
            { value: 'inside', label: 'Inside edges' },
          ],
          when: headers,
        },
        runningHeaderFont,
        { kind: 'number', label: 'Font size (pt)', key: 'print_specs.header_font_size_pt', min: 6, max: 12, step: 0.5, when: headers },
        { kind: 'switch', label: 'Italic', key: 'print_specs.header_italic', when: headers },
        { kind: 'switch', label: 'Small caps', key: 'print_specs.header_small_caps', when: headers },
        { kind: 'switch', label: 'Separator rule', key: 'print_specs.header_separator', when: headers },
      ],
    },
    {
      title: 'Footer',
      fields: [
        { kind: 'switch', label: 'Show page numbers', key: 'print_specs.page_numbers' },
        {
          kind: 'choice',
          label: 'Position',
          key: 'print_specs.page_number_position',
          choices: [
            { value: 'outer', label: 'Outside (left verso, right recto)' },
            { value: 'center', label: 'Center' },
            { value: 'inner', label: 'Inside (right verso, left recto)' },
          ],
          when: folios,
        },
        {
          kind: 'number',
          label: 'Page number size (pt)',
          key: 'print_specs.header_font_size_pt',
          min: 6,
          max: 12,
          step: 0.5,
          hint: 'The same size as the running header.',
          when: folios,
        },
        { kind: 'switch', label: 'Number chapter opening pages', key: 'print_specs.chapter_opener_page_numbers', when: folios },
        { kind: 'switch', label: 'Number back matter pages', key: 'print_specs.backmatter_page_numbers', when: folios },
      ],
    },
    {
      title: 'Text flow',
      fields: [
        { kind: 'switch', label: 'Widow & orphan control', key: 'print_specs.widow_orphan_control' },
        {
          kind: 'number',
          label: 'Minimum lines',
          key: 'print_specs.widow_orphan_lines',
          min: 2,
          max: 4,
          step: 1,
          whole: true,
          hint: 'Lines kept together at the foot and head of an ebook page.',
          when: (c) => c.print_specs.widow_orphan_control,
        },
      ],
    },
  ],
};
