// The "All Comments" view (view mode "comments"): every comment of the project grouped by document,
// with a search over their texts and the documents' names; a click opens the document.
import { useEffect, useMemo, useState } from 'react';
import { appState } from '../app/appState';
import { on } from '../app/events';
import { allCommentsStore, commentDate, groupAllComments, loadAllComments, refreshAllComments } from './allComments';
import './annotations.css';

export interface CommentsViewProps {
  // Shows a document in the editor.
  openDocument: (docId: string) => void;
}

export function CommentsView({ openDocument }: CommentsViewProps) {
  const { comments, loading, error } = allCommentsStore();
  const documents = appState((s) => s.documents);
  const [query, setQuery] = useState('');
  useEffect(() => {
    void loadAllComments();
    return on('comments-updated', () => void refreshAllComments());
  }, []);
  const names = useMemo(() => new Map(documents.map((doc) => [doc.id, doc.name])), [documents]);
  const groups = useMemo(() => groupAllComments(comments, names, query), [comments, names, query]);
  const open = (docId: string) => {
    openDocument(docId);
    appState.setState({ activeViewMode: 'editor' });
  };
  const close = () => appState.setState({ activeViewMode: 'editor' });

  let body;
  if (loading) body = <p className="all-comments-note">Loading{'\u2026'}</p>;
  else if (error !== null)
    body = (
      <div className="all-comments-note" role="alert">
        <p>Failed to load comments.</p>
        <p className="muted">{error}</p>
        <button type="button" onClick={() => void loadAllComments()}>
          Retry
        </button>
      </div>
    );
  else if (comments.length === 0)
    body = (
      <div className="all-comments-note">
        <p>No comments yet.</p>
        <p className="muted">Select text in the editor and add a comment via the inspector.</p>
      </div>
    );
  else if (groups.length === 0) body = <p className="all-comments-note">No comments match &quot;{query.trim()}&quot;.</p>;
  else
    body = groups.map((group) => (
      <section key={group.docId} className="all-comments-group">
        <button type="button" className="all-comments-doc" onClick={() => open(group.docId)}>
          <span>{group.name}</span>
          <span className="annotations-badge">{group.comments.length}</span>
        </button>
        <ul>
          {group.comments.map((comment) => (
            <li key={comment.id} className={`all-comments-card${comment.is_resolved ? ' resolved' : ''}`} title="Jump to comment" onClick={() => open(comment.document_id)}>
              <div className="all-comments-meta">
                {comment.author && <span className="all-comments-author">{comment.author}</span>}
                <span className="muted">{commentDate(comment.created_at)}</span>
                {comment.is_resolved && <span className="annotations-badge">Resolved</span>}
              </div>
              <div className="all-comments-text">{comment.content}</div>
            </li>
          ))}
        </ul>
      </section>
    ));

  return (
    <div className="all-comments">
      <header className="all-comments-head">
        <span aria-hidden="true">{'\u{1F4AC}\uFE0E'}</span>
        <h2>All Comments</h2>
        {!loading && error === null && <span className="annotations-badge">{comments.length}</span>}
        <input type="search" value={query} placeholder={'Search comments or documents\u2026'} aria-label="Search comments or documents" onChange={(event) => setQuery(event.target.value)} />
        <button type="button" title="Close All Comments" aria-label="Close All Comments" onClick={close}>
          {'\u2715'}
        </button>
      </header>
      <div className="all-comments-body">{body}</div>
    </div>
  );
}
