// What the editor toolbar reads and does without drawing anything: the formatting state at the
// selection, the block styles and how one is applied, link addresses, the preset colours, and
// which cells move into the overflow menu when the bar is narrow.
import type { Editor } from '@tiptap/core';

export interface ToolbarState {
  bold: boolean;
  italic: boolean;
  underline: boolean;
  strike: boolean;
  subheading: boolean;
  subheadingLevel: number;
  blockquote: boolean;
  attributionBlock: boolean;
  verseBlock: boolean;
  bulletList: boolean;
  orderedList: boolean;
  writtenNote: boolean;
  conversation: boolean;
  insetBlock: boolean;
  link: boolean;
  color: string | null;
  textAlign: string;
  dir: string | null;
  pictureSelected: boolean;
  sizeVariant: string;
}

export function readToolbarState(editor: Editor): ToolbarState {
  const is = (name: string) => editor.isActive(name);
  const { selection } = editor.state;
  const node = (selection as { node?: { type: { name: string }; attrs: Record<string, unknown> } }).node;
  const pictureSelected = !!node && node.type.name === 'image' && editor.isFocused;
  const block = selection.$from.parent;
  return {
    bold: is('bold'),
    italic: is('italic'),
    underline: is('underline'),
    strike: is('strike'),
    subheading: is('subheading'),
    subheadingLevel: Number(editor.getAttributes('subheading').level ?? 2),
    blockquote: is('blockquote'),
    attributionBlock: is('attributionBlock'),
    verseBlock: is('verseBlock'),
    bulletList: is('bulletList'),
    orderedList: is('orderedList'),
    writtenNote: is('writtenNote'),
    conversation: is('conversation'),
    insetBlock: is('insetBlock'),
    link: is('link'),
    color: is('color') ? (editor.getAttributes('color').color ?? null) : null,
    textAlign: (block.type.name === 'paragraph' && (block.attrs.textAlign as string)) || 'left',
    dir: (block.attrs.dir as string | null) ?? null,
    pictureSelected,
    sizeVariant: pictureSelected ? String(node!.attrs.sizeVariant ?? 'xl') : 'xl',
  };
}

export const BLOCK_STYLES = [
  'Normal text', 'Subheading', 'Sub-subheading', 'Blockquote', 'Attribution', 'Verse', 'Written Note',
  'Conversation', 'Inset Block',
] as const;

export type BlockStyle = (typeof BLOCK_STYLES)[number];

export function blockLabel(state: ToolbarState): BlockStyle {
  if (state.subheading && state.subheadingLevel === 3) return 'Sub-subheading';
  if (state.subheading) return 'Subheading';
  if (state.blockquote) return 'Blockquote';
  if (state.attributionBlock) return 'Attribution';
  if (state.verseBlock) return 'Verse';
  if (state.writtenNote) return 'Written Note';
  if (state.conversation) return 'Conversation';
  if (state.insetBlock) return 'Inset Block';
  return 'Normal text';
}

export const WRAPPERS: Partial<Record<BlockStyle, string>> = {
  Blockquote: 'blockquote',
  Verse: 'verseBlock',
  'Written Note': 'writtenNote',
  'Inset Block': 'insetBlock',
  Conversation: 'conversation',
};

// Applies a block style as the block style menu does.
export function applyBlockStyle(editor: Editor, style: BlockStyle): void {
  const wrapper = ['blockquote', 'verseBlock', 'writtenNote', 'insetBlock', 'conversation'].find((name) => editor.isActive(name));
  const blockType = ['subheading', 'attributionBlock'].find((name) => editor.isActive(name));
  const level = Number(editor.getAttributes('subheading').level ?? 2);
  if (style === 'Normal text') {
    const chain = editor.chain();
    if (wrapper) chain.lift(wrapper);
    chain.setNode('paragraph').run();
    return;
  }
  const targetWrapper = WRAPPERS[style];
  const active =
    (style === 'Subheading' && blockType === 'subheading' && level === 2) ||
    (style === 'Sub-subheading' && blockType === 'subheading' && level === 3) ||
    (style === 'Attribution' && blockType === 'attributionBlock') ||
    (!!targetWrapper && wrapper === targetWrapper);
  if (active) {
    if (targetWrapper) editor.chain().lift(targetWrapper).run();
    else editor.chain().setNode('paragraph').run();
    return;
  }
  const chain = editor.chain();
  if (wrapper) chain.lift(wrapper);
  if (blockType && targetWrapper) chain.setNode('paragraph');
  switch (style) {
    case 'Subheading':
      chain.setNode('subheading', { level: 2 });
      break;
    case 'Sub-subheading':
      chain.setNode('subheading', { level: 3 });
      break;
    case 'Attribution':
      chain.setNode('attributionBlock');
      break;
    case 'Conversation':
      chain.setNode('conversationMessage', { msgType: 'received', speakerName: '' }).wrapIn('conversation');
      break;
    default:
      chain.wrapIn(targetWrapper!);
  }
  chain.run();
}

// The trimmed address, with "https://" in front unless it already names a scheme the books can
// link to (http, https or mailto, in any case), which is kept as typed.
export function normaliseLinkAddress(address: string): string {
  const trimmed = address.trim();
  return /^(https?|mailto):/i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

export const PRESET_COLOURS = ['#e03131', '#e8590c', '#f08c00', '#2f9e44', '#1971c2', '#6741d9', '#c2255c', '#000000'];

// Movable cells in display order, and the order in which they move into the overflow menu.
export const CELLS = ['lists', 'link', 'comment', 'footnote', 'citation', 'sceneBreak', 'picture', 'find', 'invisibles', 'history'] as const;

export type Cell = (typeof CELLS)[number];

export const MOVE_ORDER: Cell[] = ['history', 'find', 'invisibles', 'citation', 'footnote', 'comment', 'link', 'picture', 'sceneBreak', 'lists'];

export interface FitInput {
  available: number;
  head: number;
  gap: number;
  overflowButton: number;
  widths: Partial<Record<Cell, number>>;
  present: Cell[];
}

// Which cells move into the overflow menu so that the row fits; `tight` when even that fails.
export function fitCells(input: FitInput): { moved: Cell[]; tight: boolean } {
  const moved: Cell[] = [];
  const fits = () => {
    const inRow = input.present.filter((cell) => !moved.includes(cell));
    const items = 1 + inRow.length + (moved.length ? 1 : 0);
    const width =
      input.head +
      inRow.reduce((sum, cell) => sum + (input.widths[cell] ?? 0), 0) +
      (moved.length ? input.overflowButton : 0) +
      input.gap * Math.max(0, items - 1);
    return width <= input.available;
  };
  for (const cell of MOVE_ORDER) {
    if (fits()) return { moved, tight: false };
    if (input.present.includes(cell)) moved.push(cell);
  }
  return { moved, tight: !fits() };
}
