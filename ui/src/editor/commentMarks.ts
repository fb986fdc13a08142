// What the editor does to a comment's mark when another view asks: remove it, mark it resolved, or
// select it and scroll it into view. A comment's range runs from the first to the end of the last
// text run that carries its mark; without one nothing happens.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import type { Node as PmNode } from '@tiptap/pm/model';
import { scrollToThird } from './search/searchHighlight';
import { on } from '../app/events';

export function commentRange(doc: PmNode, commentId: string): { from: number; to: number } | null {
  let from = -1;
  let to = -1;
  doc.descendants((node, pos) => {
    if (node.isText && node.marks.some((mark) => mark.type.name === 'comment' && mark.attrs.commentId === commentId)) {
      if (from < 0) from = pos;
      to = pos + node.nodeSize;
    }
    return true;
  });
  return from < 0 ? null : { from, to };
}

export function removeCommentMark(editor: Editor, commentId: string): void {
  const range = commentRange(editor.state.doc, commentId);
  if (!range) return;
  const type = editor.schema.marks.comment;
  const tr = editor.state.tr;
  editor.state.doc.nodesBetween(range.from, range.to, (node, pos) => {
    const mark = node.marks.find((m) => m.type === type && m.attrs.commentId === commentId);
    if (node.isText && mark) tr.removeMark(Math.max(pos, range.from), Math.min(pos + node.nodeSize, range.to), mark);
  });
  editor.view.dispatch(tr);
}

// The mark becomes resolved over its range; the cursor stays where it was.
export function resolveCommentMark(editor: Editor, commentId: string): void {
  const range = commentRange(editor.state.doc, commentId);
  if (!range) return;
  const { selection } = editor.state;
  const tr = editor.state.tr.addMark(range.from, range.to, editor.schema.marks.comment.create({ commentId, isResolved: true }));
  tr.setSelection(selection.map(tr.doc, tr.mapping));
  editor.view.dispatch(tr);
}

export function scrollToComment(editor: Editor, commentId: string, container: HTMLElement | null): void {
  const range = commentRange(editor.state.doc, commentId);
  if (!range) return;
  (editor.view.dom as HTMLElement).focus({ preventScroll: true });
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, range.from, range.to)));
  scrollToThird(editor.view, range.from, container, true);
}

// Answers the three requests for an editor; answers the function that stops.
export function listenForCommentMarks(editor: Editor, container: () => HTMLElement | null): () => void {
  const live = () => !editor.isDestroyed;
  const stops = [
    on('remove-comment-mark', ({ commentId }) => live() && removeCommentMark(editor, commentId)),
    on('resolve-comment-mark', ({ commentId }) => live() && resolveCommentMark(editor, commentId)),
    on('scroll-to-comment', ({ commentId }) => live() && scrollToComment(editor, commentId, container())),
  ];
  return () => stops.forEach((stop) => stop());
}
