// The citation popover of a window: which editor it belongs to, where it stands, whether it cites
// anew at the cursor or edits a clicked citation node, and how its answer reaches the text.
import type { Editor } from '@tiptap/core';
import { create } from 'zustand';
import { emit } from '../app/events';
import { placeUnder, type PopoverPlace } from '../editor/popoverPlace';

export interface ClickedCitation {
  pos: number;
  sourceId: string;
  locator: string;
}

export interface CitationPopoverState {
  // Counts the openings, so that each opening shows a fresh popover.
  serial: number;
  editor: Editor;
  // The cursor position remembered at opening, where a new citation goes.
  insertAt: number;
  clicked: ClickedCitation | null;
  place: PopoverPlace;
}

export const citationPopover = create<{ open: CitationPopoverState | null }>()(() => ({ open: null }));

let openings = 0;

const text = (value: unknown) => (typeof value === 'string' ? value : '');

// Opens the popover for a new citation at the cursor, or for the clicked node.
export function openCitationPopover(editor: Editor, clicked?: { pos: number; sourceId: unknown; locator: unknown }): void {
  const insertAt = editor.state.selection.to;
  const node = clicked ? { pos: clicked.pos, sourceId: text(clicked.sourceId), locator: text(clicked.locator) } : null;
  citationPopover.setState({ open: { serial: ++openings, editor, insertAt, clicked: node, place: placeUnder(editor, node?.pos ?? insertAt) } });
}

export function closeCitationPopover(refocus = false): void {
  const open = citationPopover.getState().open;
  if (!open) return;
  citationPopover.setState({ open: null });
  if (refocus && !open.editor.isDestroyed) open.editor.view.focus();
}

export interface CitationAttrs {
  sourceId: string;
  locator: string;
  label: string;
}

function citationNodeAt(editor: Editor, pos: number) {
  const node = editor.state.doc.nodeAt(pos);
  return node?.type.name === 'citationRef' ? node : null;
}

// Puts the popover's answer into the text: a new node at the remembered cursor, or the clicked
// node's attributes replaced; `null` removes the clicked node.
export function applyCitation(open: CitationPopoverState, attrs: CitationAttrs | null): void {
  const { editor, clicked } = open;
  if (editor.isDestroyed) return;
  if (!clicked) {
    if (attrs) {
      const at = Math.min(open.insertAt, editor.state.doc.content.size);
      editor.chain().focus().insertContentAt(at, { type: 'citationRef', attrs }).run();
    }
  } else {
    const node = citationNodeAt(editor, clicked.pos);
    if (!node) return;
    const tr = attrs ? editor.state.tr.setNodeMarkup(clicked.pos, undefined, { ...node.attrs, ...attrs }) : editor.state.tr.delete(clicked.pos, clicked.pos + node.nodeSize);
    editor.view.dispatch(tr);
    editor.view.focus();
  }
  emit('citations-changed');
}
