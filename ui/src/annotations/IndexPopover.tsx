// The index popover: a new entry from the selection or the clicked entry, with its sub-entry,
// cross-reference, page range and "Mark All".
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { appState } from '../app/appState';
import { normaliseIndexText, removeIndexEntry, saveIndexEntry, showsRange, type IndexDraft } from './indexEntry';
import { markAll } from './markAll';
import { closeEditorPopover, type EditorPopover } from './popoverStore';

type IndexPopoverDraft = Extract<EditorPopover, { kind: 'index' }>;

export function IndexPopover({ popover }: { popover: IndexPopoverDraft }) {
  const [draft, setDraft] = useState<IndexDraft>(popover.draft);
  const hasDraft = appState((s) => !!s.draftId);
  const termRef = useRef<HTMLInputElement>(null);
  const isNew = draft.pos === null;
  const blank = normaliseIndexText(draft.term) === '';
  useEffect(() => {
    termRef.current?.focus();
    termRef.current?.select();
  }, []);

  const change = (patch: Partial<IndexDraft>) => setDraft((old) => ({ ...old, ...patch }));
  const save = () => {
    closeEditorPopover(true);
    if (!popover.editor.isDestroyed) saveIndexEntry(popover.editor, draft);
  };
  const onKey = (event: KeyboardEvent) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      save();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeEditorPopover(true);
    }
  };
  const field = (label: string, key: 'term' | 'sub' | 'see', placeholder: string) => (
    <label className="index-field">
      <span>{label}</span>
      <input
        ref={key === 'term' ? termRef : undefined}
        value={draft[key]}
        placeholder={placeholder}
        onChange={(event) => change({ [key]: event.target.value })}
        onKeyDown={onKey}
      />
    </label>
  );

  return (
    <div className="index-popover">
      <h3>{isNew ? 'Add to Index' : 'Index Entry'}</h3>
      {field('Term', 'term', 'e.g. Harbour')}
      {field('Sub-entry', 'sub', 'Listed under the term')}
      {field('See also', 'see', 'Another entry, e.g. Lighthouses')}
      {draft.see.trim() !== '' && (
        <label className="index-check">
          <input type="checkbox" checked={draft.seeOnly} onChange={(event) => change({ seeOnly: event.target.checked })} onKeyDown={onKey} />
          Send readers there instead, with no page number here
        </label>
      )}
      {showsRange(draft) && (
        <label className="index-check">
          <input type="checkbox" checked={draft.range} onChange={(event) => change({ range: event.target.checked })} onKeyDown={onKey} />
          {isNew ? 'Cover the whole selected passage, as a page range' : 'Covers a passage, as a page range'}
        </label>
      )}
      <p className="index-hint">
        Separate several cross-references with a semicolon. Add an Index page from the Binder's back matter to print the index with page numbers.
      </p>
      <footer>
        {!isNew && (
          <button
            type="button"
            className="danger"
            onClick={() => {
              closeEditorPopover(true);
              if (draft.pos !== null && !popover.editor.isDestroyed) removeIndexEntry(popover.editor, draft.pos);
            }}
          >
            Remove
          </button>
        )}
        {isNew && hasDraft && !blank && (
          <button
            type="button"
            title="Mark every place this term appears in the manuscript"
            onClick={() => {
              closeEditorPopover();
              void markAll(draft.term, draft.sub);
            }}
          >
            Mark All
          </button>
        )}
        <span className="spacer" />
        <button type="button" onClick={() => closeEditorPopover(true)}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={blank} onClick={save}>
          {isNew ? 'Add' : 'Save'}
        </button>
      </footer>
    </div>
  );
}
