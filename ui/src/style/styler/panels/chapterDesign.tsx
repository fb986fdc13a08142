// Chapter design: the chapter number and label, the title, the ornament above it, the opener's
// sizes and spacing, and the chapter pictures.
import type { ChapterHeaderConfig, ProjectStyleConfig } from '../../styleConfig';
import { ChapterPictureSize } from '../ChapterPictureSize';
import { ORNAMENT_PICTURES, type PanelSpec } from '../controls/fieldSpec';

const header = (c: ProjectStyleConfig): ChapterHeaderConfig => c.chapter_header;
const numbered = (c: ProjectStyleConfig) => header(c).number_format !== 'hidden';
const ornamental = (c: ProjectStyleConfig) => header(c).above === 'ornamental_rule';
const coverPicture = (c: ProjectStyleConfig) => header(c).chapter_image_position === 'Background Cover';

export const chapterDesignPanel: PanelSpec = {
  id: 'chapter-design',
  title: 'Chapter design',
  summary: 'How every chapter opens: its number, title, ornament and picture.',
  groups: [
    {
      title: 'Chapter number',
      fields: [
        {
          kind: 'choice',
          label: 'Number style',
          key: 'chapter_header.number_format',
          choices: [
            { value: 'hidden', label: 'Hidden' },
            { value: 'arabic', label: '1, 2, 3' },
            { value: 'spelled_out', label: 'One, Two, Three' },
            { value: 'roman', label: 'I, II, III' },
            { value: 'uppercase', label: 'ONE, TWO, THREE' },
          ],
        },
        {
          kind: 'text',
          label: 'Label',
          key: 'chapter_header.chapter_label',
          placeholder: 'Chapter',
          hint: 'Set in capitals with the number; leave empty for none.',
          when: numbered,
        },
        { kind: 'switch', label: 'Number above title', key: 'chapter_header.number_above_title', when: numbered },
        {
          kind: 'switch',
          label: 'Label and number on one line',
          key: 'chapter_header.label_number_one_line',
          when: (c) => numbered(c) && header(c).number_above_title,
        },
      ],
    },
    {
      title: 'Title',
      fields: [
        {
          kind: 'choice',
          label: 'Alignment',
          key: 'chapter_header.title_align',
          choices: [
            { value: 'left', label: 'Left' },
            { value: 'center', label: 'Center' },
            { value: 'right', label: 'Right' },
          ],
        },
        { kind: 'switch', label: 'Bold title', key: 'chapter_header.title_bold' },
        {
          kind: 'number',
          label: 'Drop from top (%)',
          key: 'chapter_header.sink_pct',
          min: 0,
          max: 60,
          step: 1,
          whole: true,
          hint: 'How far down the page the chapter opening starts.',
        },
      ],
    },
    {
      title: 'Ornament',
      fields: [
        {
          kind: 'choice',
          label: 'Above the title',
          key: 'chapter_header.above',
          choices: [
            { value: 'nothing', label: 'Nothing' },
            { value: 'chapter_label', label: 'Chapter label' },
            { value: 'ornamental_rule', label: 'Ornamental rule' },
            { value: 'decorative_numeral', label: 'Decorative numeral' },
          ],
        },
        {
          kind: 'text',
          label: 'Ornament glyph',
          key: 'chapter_header.ornament',
          placeholder: '❧',
          hint: 'Leave empty for a plain rule.',
          when: ornamental,
        },
        { kind: 'picture', label: 'Ornament picture', key: 'chapter_header.ornament_image', extensions: ORNAMENT_PICTURES, when: ornamental },
        { kind: 'number', label: 'Ornament size (em)', key: 'chapter_header.typography.ornament_size_em', min: 0.5, max: 4, step: 0.1, when: ornamental },
        {
          kind: 'number',
          label: 'Rule length (cm)',
          key: 'chapter_header.typography.ornament_rule_length_cm',
          min: 0.5,
          max: 10,
          step: 0.5,
          when: ornamental,
        },
      ],
    },
    {
      title: 'Sizes and spacing',
      fields: [
        { kind: 'number', label: 'Label size (pt)', key: 'chapter_header.typography.label_size_pt', min: 5, max: 16, step: 0.5 },
        { kind: 'number', label: 'Label tracking (em)', key: 'chapter_header.typography.label_tracking_em', min: 0, max: 0.6, step: 0.01 },
        { kind: 'number', label: 'Number size, PDF (pt)', key: 'chapter_header.typography.number_size_pt', min: 6, max: 48, step: 0.5 },
        { kind: 'number', label: 'Number size, ebook (em)', key: 'chapter_header.typography.number_size_em', min: 0.5, max: 4, step: 0.05 },
        { kind: 'number', label: 'Number tracking (em)', key: 'chapter_header.typography.number_tracking_em', min: 0, max: 0.6, step: 0.01 },
        { kind: 'number', label: 'Space after, PDF (pt)', key: 'chapter_header.typography.post_header_space_pt', min: 0, max: 96, step: 1 },
        { kind: 'number', label: 'Space after, ebook (em)', key: 'chapter_header.typography.post_header_space_em', min: 0, max: 6, step: 0.05 },
        { kind: 'number', label: 'Gap after picture or ornament (em)', key: 'chapter_header.typography.image_gap_em', min: 0, max: 3, step: 0.05 },
      ],
    },
    {
      title: 'Images',
      fields: [
        {
          kind: 'choice',
          label: 'Chapter picture',
          key: 'chapter_header.chapter_image_position',
          choices: [
            { value: 'Above Title', label: 'Above title' },
            { value: 'Below Title', label: 'Below title' },
            { value: 'Side-by-Side', label: 'Side by side' },
            { value: 'Background Cover', label: 'Background cover' },
          ],
        },
        {
          kind: 'custom',
          label: 'Chapter picture size',
          key: 'doc_image_size',
          hint: 'Width in per cent of the text width.',
          render: (c) => <ChapterPictureSize value={c.doc_image_size} />,
        },
        {
          kind: 'switch',
          label: 'Picture alone',
          key: 'chapter_header.hide_title_with_image',
          hint: 'For art that carries the title: a chapter with a picture shows no title line.',
        },
        {
          kind: 'number',
          label: 'Title from top (%)',
          key: 'chapter_header.bg_cover_title_padding_pct',
          min: 0,
          max: 60,
          step: 1,
          when: coverPicture,
        },
        {
          kind: 'number',
          label: 'Gap below picture (%)',
          key: 'chapter_header.bg_cover_content_gap_pct',
          min: 0,
          max: 30,
          step: 1,
          when: coverPicture,
        },
        { kind: 'colour', label: 'Title colour over picture', key: 'chapter_header.bg_cover_text_color', when: coverPicture },
        {
          kind: 'number',
          label: 'Picture opacity (%)',
          key: 'chapter_header.bg_cover_image_opacity',
          min: 0,
          max: 100,
          step: 5,
          whole: true,
          hint: 'Lower values fade the picture toward the page colour.',
          when: coverPicture,
        },
        { kind: 'switch', label: 'Show captions', key: 'show_captions' },
        { kind: 'number', label: 'Caption size (em)', key: 'image.figcaption_size_em', min: 0.6, max: 1.2, step: 0.05 },
        { kind: 'number', label: 'Max height (vh)', key: 'image.max_height_vh', min: 40, max: 100, step: 1 },
        { kind: 'number', label: 'Body image margin (em)', key: 'image.body_image_margin_em', min: 0, max: 4, step: 0.25 },
        { kind: 'number', label: 'Chapter sink min (em)', key: 'image.chapter_sink_min_em', min: 0, max: 10, step: 1, whole: true },
      ],
    },
  ],
};
