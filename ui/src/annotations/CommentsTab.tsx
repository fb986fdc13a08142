// The inspector's "Comments" tab: the current document's comments on the whole document and
// those anchored in its text, each with Edit, Resolve and Delete; and the hook by which the
// inspector keeps the list and answers the comment events of the page.
import './annotations.css';
import { useEffect, useRef, useState } from 'react';
import { appState, showToast } from '../app/appState';
import {
  commentTime,
  deleteComment,
  documentComments,
  editComment,
  groupComments,
  loadDocumentComments,
  resolveComment,
  showCommentInText,
} from './commentsState';
import type { Comment } from './records';
import { on } from '../app/events';

// Keeps the comments of the inspector's document and answers "comments-updated" {docId} and
// "comment-clicked" {commentId}: both bring the inspector to the Comments tab (`show`).
// Answers the number of comments, for the tab's badge.
export function useInspectorComments(docId: string | null, show: () => void): number {
  const showTab = useRef(show);
  showTab.current = show;
  useEffect(() => {
    void loadDocumentComments(docId);
  }, [docId]);
  useEffect(() => {
    const bringForward = () => {
      appState.setState({ inspectorSection: 'meta' });
      showTab.current();
    };
    const onUpdated = ({ docId: updated }: { docId: string }) => {
      if (updated && updated === documentComments.getState().docId) void loadDocumentComments(updated);
      bringForward();
    };
    const onClicked = ({ commentId: anchor }: { commentId: string }) => {
      if (typeof anchor === 'string') documentComments.setState({ highlighted: anchor });
      bringForward();
    };
    const stops = [on('comments-updated', onUpdated), on('comment-clicked', onClicked)];
    return () => stops.forEach((stop) => stop());
  }, []);
  return documentComments((s) => s.comments.length);
}

function reportFailure(error: unknown): void {
  showToast(String(error));
}

function CommentRow({ comment, highlighted }: { comment: Comment; highlighted: boolean }) {
  const [editing, setEditing] = useState<string | null>(null);
  const inline = comment.anchor_id !== 'global';
  const save = () => {
    if (editing === null) return;
    editComment(comment, editing).then((changed) => changed && setEditing(null), reportFailure);
  };
  return (
    <li
      className={`comment-row${highlighted ? ' highlighted' : ''}${comment.is_resolved ? ' resolved' : ''}`}
      data-comment-id={comment.id}
      tabIndex={inline ? 0 : undefined}
      onClick={(e) => {
        if (!inline || (e.target as HTMLElement).closest('button, input')) return;
        showCommentInText(comment);
      }}
      onKeyDown={(e) => {
        if (inline && e.key === 'Enter' && e.target === e.currentTarget) showCommentInText(comment);
      }}
    >
      <div className="muted">
        {comment.author && <span className="comment-author">{comment.author}</span>}
        {comment.author && ' \u00B7 '}
        {commentTime(comment.created_at)}
      </div>
      {editing === null ? (
        <div className="comment-text">{comment.content}</div>
      ) : (
        <div className="comment-edit">
          <input
            aria-label="Comment"
            value={editing}
            autoFocus
            onChange={(e) => setEditing(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') save();
              if (e.key === 'Escape') setEditing(null);
            }}
          />
          <button type="button" disabled={!editing.trim()} onClick={save}>
            Save
          </button>
          <button type="button" onClick={() => setEditing(null)}>
            Cancel
          </button>
        </div>
      )}
      {editing === null && (
        <span className="comment-actions">
          <button type="button" onClick={() => setEditing(comment.content)}>
            Edit
          </button>
          {!comment.is_resolved && (
            <button type="button" onClick={() => resolveComment(comment).catch(reportFailure)}>
              Resolve
            </button>
          )}
          <button type="button" onClick={() => deleteComment(comment).catch(reportFailure)}>
            Delete
          </button>
        </span>
      )}
    </li>
  );
}

export function CommentsTab() {
  const comments = documentComments((s) => s.comments);
  const highlighted = documentComments((s) => s.highlighted);
  const { notes, inline } = groupComments(comments);
  const group = (title: string, list: Comment[]) =>
    list.length > 0 && (
      <section className="comments-group">
        <h4>{title}</h4>
        <ul>
          {list.map((c) => (
            <CommentRow key={c.id} comment={c} highlighted={c.anchor_id !== 'global' && c.anchor_id === highlighted} />
          ))}
        </ul>
      </section>
    );
  return (
    <div className="comments-tab">
      <header>
        <button
          type="button"
          title="View all comments across the project"
          onClick={() => appState.setState({ activeViewMode: 'comments' })}
        >
          All Comments
        </button>
      </header>
      {comments.length === 0 ? (
        <p className="muted">No comments yet</p>
      ) : (
        <>
          {group('document notes', notes)}
          {group('Inline', inline)}
        </>
      )}
    </div>
  );
}
