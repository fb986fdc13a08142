// The special pages: how each front- and back-matter page is set, its title and text styles, the
// part pages and where the book's notes go.
import type { FieldSpec, PanelSpec } from '../controls/fieldSpec';
import { styleGroup } from './elementStyle';

const POSITIONS = [
  { value: 'top', label: 'Top' },
  { value: 'center', label: 'Center' },
  { value: 'bottom', label: 'Bottom' },
];

// A page's own settings, then its title style and text style (`bodyLabel` names the latter).
function pagePanel(
  key: string,
  title: string,
  summary: string,
  fields: FieldSpec[],
  styles: { title?: boolean; bodyLabel?: string } = {},
): PanelSpec {
  const base = `special_pages.${key}`;
  return {
    id: `page-${key.replace('_', '-')}`,
    title,
    summary,
    groups: [
      ...(fields.length > 0 ? [{ fields }] : []),
      ...(styles.title === false ? [] : [styleGroup('Title style', `${base}.title_style`)]),
      styleGroup(styles.bodyLabel ?? 'Body text style', `${base}.body_style`),
    ],
  };
}

export const specialPagePanels: readonly PanelSpec[] = [
  pagePanel('title_page', 'Title page', 'The book’s title, subtitle and author, or its title picture.', [
    {
      kind: 'choice',
      label: 'Title picture',
      key: 'special_pages.title_page.image_fit',
      choices: [
        { value: 'fill', label: 'Fill the page' },
        { value: 'fit', label: 'Fit the page' },
        { value: 'margins', label: 'Within the margins' },
      ],
      hint: 'How a title picture meets the printed page.',
      read: (c) => c.special_pages.title_page.image_fit || 'fill',
    },
  ]),
  pagePanel('copyright', 'Copyright', 'The notice and the page’s own text.', [
    {
      kind: 'choice',
      label: 'Notice',
      key: 'special_pages.copyright.preset',
      choices: [
        { value: 'simple', label: 'Simple' },
        { value: 'full_legal', label: 'Full legal' },
        { value: 'creative_commons', label: 'Creative Commons' },
        { value: 'none', label: 'None' },
      ],
    },
    { kind: 'switch', label: 'Include year', key: 'special_pages.copyright.include_year', when: (c) => c.special_pages.copyright.preset !== 'none' },
    { kind: 'choice', label: 'Position', key: 'special_pages.copyright.position', choices: POSITIONS },
    { kind: 'number', label: 'Font size (pt)', key: 'special_pages.copyright.font_size_pt', min: 6, max: 14, step: 0.5 },
  ]),
  pagePanel(
    'dedication',
    'Dedication',
    'Where the dedication stands and how it is set.',
    [
      {
        kind: 'choice',
        label: 'Vertical position',
        key: 'special_pages.dedication.vertical_position',
        choices: [
          { value: 'center', label: 'Center' },
          { value: 'upper_third', label: 'Upper third' },
          { value: 'lower_third', label: 'Lower third' },
        ],
      },
    ],
    { title: false },
  ),
  pagePanel(
    'epigraph',
    'Epigraph',
    'The quotation that opens the book.',
    [
      { kind: 'number', label: 'Quote width (%)', key: 'special_pages.epigraph.quote_width_pct', min: 40, max: 90, step: 5, whole: true },
      { kind: 'switch', label: 'Rule above attribution', key: 'special_pages.epigraph.show_rule_above_attribution' },
    ],
    { title: false },
  ),
  pagePanel(
    'toc',
    'Contents',
    'The title and entries of the table of contents.',
    [
      { kind: 'text', label: 'Title text', key: 'special_pages.toc.title_text', placeholder: 'Contents' },
      {
        kind: 'choice',
        label: 'Style',
        key: 'special_pages.toc.style',
        choices: [
          { value: 'plain', label: 'Plain' },
          { value: 'with_dots', label: 'With dots' },
          { value: 'minimal', label: 'Minimal' },
        ],
      },
      { kind: 'switch', label: 'Show page numbers', key: 'special_pages.toc.show_page_numbers' },
      { kind: 'switch', label: 'Show chapter numbers', key: 'special_pages.toc.show_chapter_numbers' },
      {
        kind: 'choice',
        label: 'Include down to',
        key: 'special_pages.toc.heading_depth',
        choices: [
          { value: 'none', label: 'Chapters' },
          { value: 'level2', label: 'Subheadings' },
          { value: 'level3', label: 'Sub-subheadings' },
        ],
      },
    ],
    { bodyLabel: 'Entry list style' },
  ),
  pagePanel('foreword', 'Foreword / Preface', 'The foreword or preface and its byline.', [
    { kind: 'switch', label: 'Show byline', key: 'special_pages.foreword.show_author_line' },
    { kind: 'text', label: 'Byline name', key: 'special_pages.foreword.byline_name', when: (c) => c.special_pages.foreword.show_author_line },
    { kind: 'switch', label: 'Include in TOC', key: 'special_pages.foreword.include_in_toc' },
  ]),
  pagePanel('about_author', 'About the author', 'The page about the author, with or without the photo.', [
    {
      kind: 'choice',
      label: 'Layout',
      key: 'special_pages.about_author.layout',
      choices: [
        { value: 'prose', label: 'Prose' },
        { value: 'with_photo', label: 'With photo' },
      ],
    },
    {
      kind: 'choice',
      label: 'Photo position',
      key: 'special_pages.about_author.photo_position',
      choices: [
        { value: 'left', label: 'Left' },
        { value: 'right', label: 'Right' },
        { value: 'above', label: 'Above' },
      ],
      when: (c) => c.special_pages.about_author.layout === 'with_photo',
    },
    {
      kind: 'number',
      label: 'Photo size (%)',
      key: 'special_pages.about_author.photo_size_pct',
      min: 10,
      max: 100,
      step: 1,
      whole: true,
      when: (c) => c.special_pages.about_author.layout === 'with_photo',
    },
  ]),
  pagePanel('also_by', 'Also by', 'The author’s other books, as a list or as running text.', [
    {
      kind: 'choice',
      label: 'Layout',
      key: 'special_pages.also_by.layout',
      choices: [
        { value: 'prose', label: 'Prose' },
        { value: 'list', label: 'List' },
      ],
    },
  ]),
  pagePanel('glossary', 'Glossary', 'Terms and their meanings.', [
    { kind: 'switch', label: 'Bold terms', key: 'special_pages.glossary.term_bold' },
    { kind: 'switch', label: 'Alphabetical headers', key: 'special_pages.glossary.alphabetical_headers' },
  ]),
  {
    id: 'page-part',
    title: 'Part pages',
    summary: 'The page that opens each part of the book.',
    groups: [
      {
        fields: [
          { kind: 'switch', label: 'Title over image', key: 'special_pages.part.title_over_image' },
          { kind: 'colour', label: 'Title colour', key: 'special_pages.part.text_color' },
          { kind: 'number', label: 'Image opacity (%)', key: 'special_pages.part.image_opacity', min: 0, max: 100, step: 1, whole: true },
          { kind: 'number', label: 'Title size (×)', key: 'special_pages.part.title_scale', min: 0.5, max: 3, step: 0.1 },
          { kind: 'choice', label: 'Title position', key: 'special_pages.part.title_position', choices: POSITIONS },
        ],
      },
    ],
  },
  {
    id: 'page-notes',
    title: 'Footnotes / Endnotes',
    summary: 'Where the book’s notes are set.',
    groups: [
      {
        fields: [
          {
            kind: 'choice',
            label: 'Style',
            key: 'notes.style',
            choices: [
              { value: 'footnote', label: 'Footnotes' },
              { value: 'endnote', label: 'Endnotes' },
            ],
          },
        ],
      },
    ],
  },
];
