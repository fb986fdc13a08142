// The comment popover: an inline comment on the selection or a note on the whole document. The
// comment is stored first; only then does the selection get its mark.
import { useState } from 'react';
import { showToast } from '../app/appState';
import { emit } from '../app/events';
import { annotationCommands } from './commands';
import { GLOBAL_ANCHOR } from './commentsState';
import { closeEditorPopover, type EditorPopover } from './popoverStore';

type CommentDraft = Extract<EditorPopover, { kind: 'comment' }>;

// Stores the comment and marks its passage. A failure is shown and leaves the text unmarked.
export async function saveComment(draft: CommentDraft, text: string): Promise<void> {
  const content = text.trim();
  if (!content) return;
  if (!draft.docId) {
    showToast("Couldn't add the comment: no document is shown.", 'error');
    return;
  }
  const anchorId = draft.inline ? crypto.randomUUID() : GLOBAL_ANCHOR;
  try {
    await annotationCommands.createComment(draft.docId, anchorId, content);
  } catch (error) {
    showToast(`Couldn't add the comment: ${error instanceof Error ? error.message : String(error)}`, 'error');
    return;
  }
  const { editor } = draft;
  if (draft.inline && !editor.isDestroyed) {
    const size = editor.state.doc.content.size;
    const from = Math.min(draft.from, size);
    const to = Math.min(draft.to, size);
    if (from < to) {
      const mark = editor.schema.marks.comment.create({ commentId: anchorId, isResolved: false });
      editor.view.dispatch(editor.state.tr.addMark(from, to, mark));
    }
  }
  emit('comments-updated', { docId: draft.docId });
}

export function CommentPopover({ draft }: { draft: CommentDraft }) {
  const [text, setText] = useState('');
  const save = () => {
    if (!text.trim()) return;
    closeEditorPopover(true);
    void saveComment(draft, text);
  };
  return (
    <div className="comment-popover">
      <h3>{draft.inline ? 'Inline comment' : 'Document note'}</h3>
      <textarea
        autoFocus
        rows={4}
        value={text}
        aria-label={draft.inline ? 'Inline comment' : 'Document note'}
        placeholder={draft.inline ? 'Comment on this selection\u2026' : 'General note for this scene\u2026'}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && !event.shiftKey) {
            event.preventDefault();
            save();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            closeEditorPopover(true);
          }
        }}
      />
      <footer>
        <span className="spacer" />
        <button type="button" onClick={() => closeEditorPopover(true)}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!text.trim()} onClick={save}>
          Save
        </button>
      </footer>
    </div>
  );
}
