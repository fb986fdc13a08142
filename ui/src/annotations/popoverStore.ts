// The one editor popover open in the window (footnote, caption, comment or index), with the editor
// it belongs to, the document that editor shows, where it stands on screen and its draft.
import type { Editor } from '@tiptap/core';
import { create } from 'zustand';
import { placeUnder, type PopoverPlace } from '../editor/popoverPlace';
import { editIndexDraft, newIndexDraft, type IndexDraft } from './indexEntry';

export type { PopoverPlace };

interface Base {
  // Counts the openings, so that each opening shows a fresh popover.
  serial: number;
  editor: Editor;
  docId: string | null;
  place: PopoverPlace;
}

export type EditorPopover =
  | (Base & { kind: 'footnote'; pos: number | null; insertAt: number; note: unknown })
  | (Base & { kind: 'caption'; pos: number; captionContent: unknown; caption: unknown })
  | (Base & { kind: 'comment'; inline: boolean; from: number; to: number })
  | (Base & { kind: 'index'; draft: IndexDraft });

export type PopoverKind = EditorPopover['kind'];

export const popoverStore = create<{ open: EditorPopover | null }>()(() => ({ open: null }));

// Closes the open popover; `refocus` gives the focus back to its editor (after Save or Cancel,
// not after a press elsewhere).
export function closeEditorPopover(refocus = false): void {
  const open = popoverStore.getState().open;
  if (!open) return;
  popoverStore.setState({ open: null });
  if (refocus && !open.editor.isDestroyed) open.editor.view.focus();
}

let openings = 0;

// The document an editor shows: its element or a surrounding one carries the id.
export function docIdOf(editor: Editor): string | null {
  try {
    return editor.view.dom.closest<HTMLElement>('[data-doc-id]')?.dataset.docId ?? null;
  } catch {
    return null;
  }
}

type Draft = EditorPopover extends infer P ? (P extends EditorPopover ? Omit<P, keyof Base> : never) : never;

// Opens a popover over the editor; any other editor popover of the window closes first.
function show(editor: Editor, pos: number, draft: Draft): void {
  popoverStore.setState({ open: { ...draft, serial: ++openings, editor, docId: docIdOf(editor), place: placeUnder(editor, pos) } as EditorPopover });
}

// A new footnote at the cursor, or the clicked one.
export function openFootnote(editor: Editor, clicked?: { pos: number; noteContent: unknown }): void {
  const insertAt = editor.state.selection.to;
  if (clicked) show(editor, clicked.pos, { kind: 'footnote', pos: clicked.pos, insertAt, note: clicked.noteContent });
  else show(editor, insertAt, { kind: 'footnote', pos: null, insertAt, note: null });
}

export function openCaption(editor: Editor, detail: Record<string, unknown>): void {
  if (typeof detail.pos !== 'number') return;
  show(editor, detail.pos, { kind: 'caption', pos: detail.pos, captionContent: detail.captionContent, caption: detail.caption });
}

// The comment popover for the selection; asked again while it is open, it closes.
export function toggleComment(editor: Editor): void {
  if (popoverStore.getState().open?.kind === 'comment') return closeEditorPopover();
  const { from, to, empty } = editor.state.selection;
  show(editor, from, { kind: 'comment', inline: !empty, from, to });
}

// A new entry from the selection, or the clicked mark.
export function openIndex(editor: Editor, clicked?: { pos: number; term: unknown; sub: unknown }): void {
  const { doc, selection } = editor.state;
  if (clicked) {
    const draft = editIndexDraft(doc, clicked.pos, clicked.term, clicked.sub);
    if (draft) show(editor, clicked.pos, { kind: 'index', draft });
    return;
  }
  show(editor, selection.from, { kind: 'index', draft: newIndexDraft(doc, selection.from, selection.to) });
}
