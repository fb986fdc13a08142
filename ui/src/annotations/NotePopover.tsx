// The footnote and caption popovers: the mini editor over the note's rich text, saved into the
// footnote node or the picture's caption as TipTap JSON text.
import type { Editor } from '@tiptap/core';
import { useRef } from 'react';
import { MiniEditor } from './MiniEditor';
import { captionToLoad, noteContentToLoad } from './noteText';
import { closeEditorPopover, type EditorPopover } from './popoverStore';

type NoteDraft = Extract<EditorPopover, { kind: 'footnote' | 'caption' }>;

// Writes the saved note into the text.
export function applyNote(draft: NoteDraft, json: string): void {
  const { editor } = draft;
  if (editor.isDestroyed) return;
  const { state } = editor;
  if (draft.kind === 'caption') {
    const node = state.doc.nodeAt(draft.pos);
    if (node) editor.view.dispatch(state.tr.setNodeMarkup(draft.pos, undefined, { ...node.attrs, captionContent: json }));
    return;
  }
  if (draft.pos === null) {
    const at = Math.min(draft.insertAt, state.doc.content.size);
    editor.view.dispatch(state.tr.insert(at, state.schema.nodes.footnoteRef.create({ noteContent: json })));
    return;
  }
  const node = state.doc.nodeAt(draft.pos);
  if (node?.type.name === 'footnoteRef') editor.view.dispatch(state.tr.setNodeMarkup(draft.pos, undefined, { ...node.attrs, noteContent: json }));
}

function deleteFootnote(draft: NoteDraft): void {
  if (draft.kind !== 'footnote' || draft.pos === null || draft.editor.isDestroyed) return;
  const node = draft.editor.state.doc.nodeAt(draft.pos);
  if (node?.type.name === 'footnoteRef') draft.editor.view.dispatch(draft.editor.state.tr.delete(draft.pos, draft.pos + node.nodeSize));
}

export function NotePopover({ draft }: { draft: NoteDraft }) {
  const mini = useRef<Editor | null>(null);
  const content = draft.kind === 'caption' ? captionToLoad(draft.captionContent, draft.caption) : noteContentToLoad(draft.note);
  const title = draft.kind === 'caption' ? 'Edit Caption' : draft.pos === null ? 'Insert Footnote' : 'Edit Footnote';
  const save = () => {
    if (mini.current) applyNote(draft, JSON.stringify(mini.current.getJSON()));
    closeEditorPopover(true);
  };
  return (
    <div className="note-popover">
      <h3>{title}</h3>
      <MiniEditor content={content} label={title} onEditor={(made) => (mini.current = made)} onEscape={() => closeEditorPopover(true)} />
      <footer>
        {draft.kind === 'footnote' && draft.pos !== null && (
          <button
            type="button"
            className="danger"
            onClick={() => {
              deleteFootnote(draft);
              closeEditorPopover(true);
            }}
          >
            Delete
          </button>
        )}
        <span className="spacer" />
        <button type="button" onClick={() => closeEditorPopover(true)}>
          Cancel
        </button>
        <button type="button" className="primary" onClick={save}>
          Save
        </button>
      </footer>
    </div>
  );
}
