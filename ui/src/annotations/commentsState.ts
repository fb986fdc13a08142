// The comments of the inspector's document: read when the current document changes, and again
// when a comment of it was added elsewhere; editing, resolving and deleting them, with the
// requests to the editor to settle the comment's mark in the text.
import { create } from 'zustand';
import { annotationCommands } from './commands';
import type { Comment } from './records';
import { emit } from '../app/events';

// The anchor of a comment on the whole document, which has no mark in the text.
export const GLOBAL_ANCHOR = 'global';

export interface DocumentComments {
  // The document the list belongs to.
  docId: string | null;
  comments: Comment[];
  // The anchor of the inline comment that is highlighted (clicked here or in the text).
  highlighted: string | null;
}

export const documentComments = create<DocumentComments>()(() => ({ docId: null, comments: [], highlighted: null }));

// Reads the document's comments; an answer for a document no longer shown is dropped, and a
// failure leaves the list as it was.
export async function loadDocumentComments(docId: string | null): Promise<void> {
  if (documentComments.getState().docId !== docId) documentComments.setState({ docId, comments: [], highlighted: null });
  if (!docId) return;
  try {
    const comments = await annotationCommands.getDocumentComments(docId);
    if (documentComments.getState().docId === docId) documentComments.setState({ comments });
  } catch (error) {
    console.error('Reading the comments failed:', error);
  }
}

// The two groups of the tab: comments on the whole document, and those anchored in the text.
export function groupComments(comments: Comment[]): { notes: Comment[]; inline: Comment[] } {
  return {
    notes: comments.filter((c) => c.anchor_id === GLOBAL_ANCHOR),
    inline: comments.filter((c) => c.anchor_id !== GLOBAL_ANCHOR),
  };
}

function tellEditor(event: 'resolve-comment-mark' | 'remove-comment-mark' | 'scroll-to-comment', commentId: string): void {
  emit(event, { commentId });
}

function replace(id: string, change: (c: Comment) => Comment | null): void {
  const comments = documentComments
    .getState()
    .comments.map((c) => (c.id === id ? change(c) : c))
    .filter((c): c is Comment => c !== null);
  documentComments.setState({ comments });
}

// A new text; an empty (trimmed) text is not sent. Answers whether the comment was changed.
export async function editComment(comment: Comment, text: string): Promise<boolean> {
  const content = text.trim();
  if (!content) return false;
  await annotationCommands.updateComment(comment.id, content);
  replace(comment.id, (c) => ({ ...c, content }));
  return true;
}

export async function resolveComment(comment: Comment): Promise<void> {
  await annotationCommands.resolveComment(comment.id);
  replace(comment.id, (c) => ({ ...c, is_resolved: true }));
  if (comment.anchor_id !== GLOBAL_ANCHOR) tellEditor('resolve-comment-mark', comment.anchor_id);
}

export async function deleteComment(comment: Comment): Promise<void> {
  await annotationCommands.deleteComment(comment.id);
  replace(comment.id, () => null);
  if (comment.anchor_id !== GLOBAL_ANCHOR) tellEditor('remove-comment-mark', comment.anchor_id);
}

// A click on an inline comment: highlighted here, and the editor scrolls to its mark.
export function showCommentInText(comment: Comment): void {
  documentComments.setState({ highlighted: comment.anchor_id });
  tellEditor('scroll-to-comment', comment.anchor_id);
}

// "21 Mar 2026, 14:05" in the system's locale: month short, day, year, hour and minutes.
export function commentTime(stamp: string): string {
  const when = new Date(stamp);
  if (Number.isNaN(when.getTime())) return stamp;
  return when.toLocaleString(undefined, { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
}
