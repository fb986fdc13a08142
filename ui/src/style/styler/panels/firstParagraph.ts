// First paragraph: the initial that opens each chapter and the small-caps lead-in.
import type { PanelSpec } from '../controls/fieldSpec';
import { chooseInitial, hasInitial, leadInOn, setLeadIn, shownInitial, type Initial } from '../rules';

export const firstParagraphPanel: PanelSpec = {
  id: 'first-paragraph',
  title: 'First paragraph',
  summary: 'How the opening paragraph of every chapter begins.',
  groups: [
    {
      title: 'Initial',
      fields: [
        {
          kind: 'choice',
          label: 'Initial',
          key: 'first_para',
          choices: [
            { value: 'plain', label: 'None' },
            { value: 'drop_cap', label: 'Drop cap' },
            { value: 'raised_cap', label: 'Raised cap' },
          ],
          read: shownInitial,
          write: (config, initial: Initial) => chooseInitial(config, initial),
        },
        { kind: 'number', label: 'Lines', key: 'drop_cap.lines', min: 2, max: 5, step: 1, whole: true, when: hasInitial },
        {
          kind: 'colour',
          label: 'Color',
          key: 'drop_cap.color',
          hint: 'Shows in the ebook. The PDF prints it black unless Colors ▸ Print in colour is on.',
          when: hasInitial,
        },
        { kind: 'switch', label: 'Use heading font', key: 'drop_cap.use_heading_font', when: hasInitial },
        { kind: 'switch', label: 'Bold', key: 'drop_cap.bold', when: hasInitial },
        {
          kind: 'number',
          label: 'Letter spacing multiplier',
          key: 'drop_cap.letter_spacing_multiplier',
          min: 0,
          max: 1,
          step: 0.05,
          when: hasInitial,
        },
        { kind: 'number', label: 'Right margin, PDF (em)', key: 'drop_cap.right_margin_em', min: 0, max: 1, step: 0.05, when: hasInitial },
      ],
    },
    {
      title: 'Lead-in',
      fields: [
        {
          kind: 'switch',
          label: 'Small caps lead-in',
          key: 'small_caps.enabled',
          hint: 'The first words of each chapter in small caps — beside a drop or raised cap, or on their own.',
          read: leadInOn,
          write: (config, on: boolean) => setLeadIn(config, on),
        },
        { kind: 'number', label: 'Word count', key: 'small_caps.word_count', min: 1, max: 10, step: 1, whole: true, when: leadInOn },
        { kind: 'number', label: 'Font size (em)', key: 'small_caps.font_size_em', min: 0.6, max: 1.2, step: 0.01, when: leadInOn },
        { kind: 'number', label: 'Letter spacing (em)', key: 'small_caps.letter_spacing_em', min: 0, max: 0.3, step: 0.01, when: leadInOn },
      ],
    },
  ],
};
