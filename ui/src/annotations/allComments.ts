// The list of every comment of the project for the "All Comments" view: loaded when the view
// opens, read again in the background when a comment is added, filtered by a search and grouped
// by document.
import { create } from 'zustand';
import { annotationCommands } from './commands';
import type { Comment } from './records';

export interface AllComments {
  comments: Comment[];
  loading: boolean;
  // The failure of the last full load, shown with "Retry".
  error: string | null;
}

export function initialAllComments(): AllComments {
  return { comments: [], loading: false, error: null };
}

export const allCommentsStore = create<AllComments>()(() => initialAllComments());

export async function loadAllComments(): Promise<void> {
  allCommentsStore.setState({ loading: true, error: null });
  try {
    const comments = await annotationCommands.getAllComments();
    allCommentsStore.setState({ comments, loading: false });
  } catch (error) {
    console.error('[CommentsView] getAllComments failed:', error);
    allCommentsStore.setState({ loading: false, error: error instanceof Error ? error.message : String(error) });
  }
}

// A reload that shows nothing while it runs; a failure goes to the console only.
export async function refreshAllComments(): Promise<void> {
  try {
    const comments = await annotationCommands.getAllComments();
    allCommentsStore.setState({ comments, error: null });
  } catch (error) {
    console.error('[CommentsView] refresh failed:', error);
  }
}

export interface CommentGroup {
  docId: string;
  name: string;
  comments: Comment[];
}

// The comments whose text or document name holds the query (any case), grouped by document in the
// order of each document's first comment.
export function groupAllComments(comments: Comment[], names: Map<string, string>, query: string): CommentGroup[] {
  const wanted = query.trim().toLowerCase();
  const groups = new Map<string, CommentGroup>();
  for (const comment of comments) {
    const name = names.get(comment.document_id) ?? 'Unknown document';
    if (wanted && !comment.content.toLowerCase().includes(wanted) && !name.toLowerCase().includes(wanted)) continue;
    if (!groups.has(comment.document_id)) groups.set(comment.document_id, { docId: comment.document_id, name, comments: [] });
    groups.get(comment.document_id)!.comments.push(comment);
  }
  return [...groups.values()];
}

// "21 Mar 2026" in the system's locale.
export function commentDate(stamp: string): string {
  const when = new Date(stamp);
  if (Number.isNaN(when.getTime())) return stamp;
  return when.toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
}
