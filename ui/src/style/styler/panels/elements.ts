// The advanced elements: one panel for each kind of block an author sets apart in a chapter.
import type { PanelSpec } from '../controls/fieldSpec';
import { elementStyleFields, subheadingFields } from './elementStyle';

function subheadingPanel(id: 'subheading' | 'heading3', title: string, summary: string): PanelSpec {
  return { id: `element-${id}`, title, summary, groups: [{ fields: subheadingFields(`advanced_elements.${id}`) }] };
}

type BlockKey = 'blockquote' | 'attribution' | 'verse' | 'written_note' | 'conversation' | 'inset_block';

function blockPanel(key: BlockKey, title: string, summary: string): PanelSpec {
  return { id: `element-${key.replace('_', '-')}`, title, summary, groups: [{ fields: elementStyleFields(`advanced_elements.${key}`) }] };
}

export const elementPanels: readonly PanelSpec[] = [
  subheadingPanel('subheading', 'Subheading', 'Headings inside a chapter, one level below the chapter title.'),
  subheadingPanel('heading3', 'Sub-subheading', 'Headings one level below a subheading.'),
  blockPanel('blockquote', 'Blockquote', 'Quoted passages set apart from the text.'),
  blockPanel('attribution', 'Attribution', 'The source line under a quotation or an epigraph.'),
  blockPanel('verse', 'Verse', 'Poems and songs, line by line.'),
  blockPanel('written_note', 'Written note', 'Letters, notes and messages written by a character.'),
  blockPanel('conversation', 'Conversation', 'The block around an exchange of messages and the font of the messages.'),
  blockPanel('inset_block', 'Inset block', 'Boxed asides: documents, signs, sidebars.'),
];
