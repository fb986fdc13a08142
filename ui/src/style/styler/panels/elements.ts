// The advanced elements: one panel for each kind of block an author sets apart in a chapter.
import type { GroupSpec, PanelSpec } from '../controls/fieldSpec';
import { elementStyleFields, subheadingFields } from './elementStyle';

function subheadingPanel(id: 'subheading' | 'heading3', title: string, summary: string): PanelSpec {
  return { id: `element-${id}`, title, summary, groups: [{ fields: subheadingFields(`advanced_elements.${id}`) }] };
}

type BlockKey = 'blockquote' | 'attribution' | 'verse' | 'written_note' | 'conversation' | 'inset_block';

function blockPanel(key: BlockKey, title: string, summary: string, more: GroupSpec[] = []): PanelSpec {
  return { id: `element-${key.replace('_', '-')}`, title, summary, groups: [{ fields: elementStyleFields(`advanced_elements.${key}`) }, ...more] };
}

// The chat bubbles of a conversation, in print and in the e-book alike.
const BUBBLES: GroupSpec = {
  title: 'Bubbles',
  fields: [
    { kind: 'colour', label: 'Received background', key: 'conversation.received_bg' },
    { kind: 'colour', label: 'Sent background', key: 'conversation.sent_bg' },
    { kind: 'number', label: 'Padding X (em)', key: 'conversation.bubble_padding_x_em', min: 0.2, max: 3, step: 0.05 },
    { kind: 'number', label: 'Padding Y (em)', key: 'conversation.bubble_padding_y_em', min: 0.1, max: 2, step: 0.05 },
    { kind: 'number', label: 'Border radius (pt)', key: 'conversation.bubble_radius_pt', min: 0, max: 24, step: 1 },
    { kind: 'number', label: 'Bubble width (%)', key: 'conversation.width_pct', min: 40, max: 100, step: 1 },
    { kind: 'number', label: 'Speaker name size (em)', key: 'conversation.name_font_size_em', min: 0.5, max: 1.2, step: 0.05 },
  ],
};

export const elementPanels: readonly PanelSpec[] = [
  subheadingPanel('subheading', 'Subheading', 'Headings inside a chapter, one level below the chapter title.'),
  subheadingPanel('heading3', 'Sub-subheading', 'Headings one level below a subheading.'),
  blockPanel('blockquote', 'Blockquote', 'Quoted passages set apart from the text.'),
  blockPanel('attribution', 'Attribution', 'The source line under a quotation or an epigraph.'),
  blockPanel('verse', 'Verse', 'Poems and songs, line by line.'),
  blockPanel('written_note', 'Written note', 'Letters, notes and messages written by a character.'),
  blockPanel('conversation', 'Conversation', 'The block around an exchange of messages, the font of the messages and their bubbles.', [BUBBLES]),
  blockPanel('inset_block', 'Inset block', 'Boxed asides: documents, signs, sidebars.'),
];
