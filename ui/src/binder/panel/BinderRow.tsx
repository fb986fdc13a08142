// One row of the binder's tree: its icon, name (renamed in place), label and status marks, and the
// buttons that add inside it, show its target or empty the trash.
import { useDraggable } from '@dnd-kit/core';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { showToast } from '../../app/appState';
import { registerFlusher } from '../../editor/autosave';
import { toggleExpanded } from '../binderExpansion';
import { binderUi, deleteDocument, docs, renameDocument, restoreDocument, roots } from '../binderActions';
import { PLAIN_STATUS_COLOUR, statusRing, type ColourTag } from '../rowMarks';
import { defaultExpanded, excludedFrom, INDENT, type Doc, type Row } from '../tree';
import { annotationsStore } from '../../annotations/annotationStore';

export const DEFAULT_FOLDER_COLOUR = '#6b5d4f';

export const ICONS: Record<string, string> = {
  folder: '📁',
  chapter: '📄',
  scene: '📝',
  note: '🗒',
  part: '📚',
  system_folder: '📁',
};

export interface TreeRowProps {
  row: Row;
  doc: Doc;
  rootRow: boolean;
  selected: boolean;
  active: boolean;
  hovered: boolean;
  focused: boolean;
  tabbable: boolean;
  renaming: boolean;
  indicator: 'before' | 'after' | 'inside' | null;
  trashCount: number;
  onClick: (e: MouseEvent) => void;
  onContext: (e: MouseEvent) => void;
  onAddMenu: (section: 'draft' | 'research', rect: DOMRect) => void;
  onEmptyTrash: () => void;
}

export const stop = { onPointerDown: (e: { stopPropagation(): void }) => e.stopPropagation() };

export function TreeRow(props: TreeRowProps) {
  const { row, doc, rootRow, renaming } = props;
  const { draftId, researchId, trashId } = roots();
  const importing = binderUi((s) => s.researchImporting);
  const { attributes, listeners, setNodeRef } = useDraggable({ id: doc.id, disabled: rootRow || renaming });
  // The Draft and the Research take the names the author gave them (their menus rename them);
  // the Trash is always the Trash.
  const name = rootRow
    ? doc.id === draftId
      ? doc.name || 'Draft'
      : doc.id === researchId
        ? doc.name || 'Research'
        : 'Trash'
    : doc.name;
  const inTrash = row.section === 'trash' && !rootRow;
  const classes = ['binder-row'];
  if (props.selected) classes.push('selected');
  if (props.active) classes.push('active');
  if (props.hovered) classes.push('hovered');
  if (props.indicator) classes.push(`drop-${props.indicator}`);
  const color = doc.doc_type === 'folder' ? String(doc.folder_color ?? DEFAULT_FOLDER_COLOUR) : undefined;
  const excluded = rootRow ? null : excludedFrom(docs(), doc.id);
  return (
    <div
      ref={setNodeRef}
      {...attributes}
      {...listeners}
      role="treeitem"
      aria-selected={props.selected}
      aria-expanded={row.expandable ? row.expanded : undefined}
      tabIndex={props.tabbable ? 0 : -1}
      className={classes.join(' ')}
      data-row-id={doc.id}
      data-depth={row.depth}
      data-expanded={row.expanded ? 'true' : 'false'}
      data-doc-type={doc.doc_type}
      style={{ paddingLeft: row.depth * INDENT + 4 }}
      onClick={props.onClick}
      onDoubleClick={() => {
        if (!rootRow && !inTrash) binderUi.setState({ renamingId: doc.id });
      }}
      onContextMenu={props.onContext}
      onFocus={() => binderUi.setState({ focusedRowId: doc.id })}
      onMouseEnter={() => binderUi.setState({ hoveredDocId: doc.id })}
      onMouseLeave={() => binderUi.setState({ hoveredDocId: null })}
    >
      <span
        className="binder-arrow"
        {...stop}
        onClick={(e) => {
          e.stopPropagation();
          if (row.expandable) toggleExpanded(doc.id, defaultExpanded(doc, roots()));
        }}
      >
        {row.expandable ? (row.expanded ? '▾' : '▸') : ''}
      </span>
      <span className="binder-icon" style={{ color }}>
        {rootRow ? (doc.id === trashId ? '🗑' : '📁') : (ICONS[doc.doc_type ?? ''] ?? '📄')}
      </span>
      {renaming ? (
        <RenameField doc={doc} research={row.section === 'research'} />
      ) : (
        <span className="binder-name">{name}</span>
      )}
      {doc.chapter_kind === 'prologue' && <span className="binder-badge" title="Prologue: set as a chapter, not numbered">Prologue</span>}
      {doc.chapter_kind === 'epilogue' && <span className="binder-badge" title="Epilogue: set as a chapter, not numbered">Epilogue</span>}
      {excluded && (
        <span
          className="binder-badge"
          title={excluded.id === doc.id ? 'Excluded from export' : `Excluded from export, inside "${excluded.name}", which is excluded`}
        >
          ⊘
        </span>
      )}
      {typeof doc.recovery_note === 'string' && doc.recovery_note && (
        <span className="binder-badge warning" title={doc.recovery_note}>
          !
        </span>
      )}
      {row.section === 'draft' && !rootRow && doc.doc_type !== 'folder' && !!(doc.label_id || doc.status_id) && <RowTags doc={doc} />}
      {rootRow && doc.id === draftId && (
        <button className="binder-button" title="Add to Draft" aria-label="Add to Draft" {...stop} onClick={(e) => { e.stopPropagation(); props.onAddMenu('draft', e.currentTarget.getBoundingClientRect()); }}>
          +
        </button>
      )}
      {rootRow && doc.id === researchId && importing && <span className="binder-spinner" title="Importing…" aria-label="Importing…" />}
      {rootRow && doc.id === researchId && (
        <button className="binder-button" title="Add to Research" aria-label="Add to Research" {...stop} onClick={(e) => { e.stopPropagation(); props.onAddMenu('research', e.currentTarget.getBoundingClientRect()); }}>
          +
        </button>
      )}
      {rootRow && doc.id === trashId && (
        <>
          <span className="binder-count">{props.trashCount}</span>
          {props.trashCount > 0 && (
            <button className="binder-button" {...stop} onClick={(e) => { e.stopPropagation(); props.onEmptyTrash(); }}>
              Empty Trash
            </button>
          )}
        </>
      )}
      {inTrash && (
        <>
          <button
            className="binder-button"
            title="Restore to original location"
            aria-label="Restore to original location"
            {...stop}
            onClick={(e) => {
              e.stopPropagation();
              restoreDocument(doc.id).catch((error) => showToast(String(error)));
            }}
          >
            ↺
          </button>
          <button
            className="binder-button"
            title="Delete permanently"
            aria-label="Delete permanently"
            {...stop}
            onClick={(e) => {
              e.stopPropagation();
              if (window.confirm(`Permanently delete "${doc.name}"? This cannot be undone.`)) {
                deleteDocument(doc.id).catch((error) => showToast(String(error)));
              }
            }}
          >
            ✕
          </button>
        </>
      )}
    </div>
  );
}

// A row's status ring (filled by the status's place in the workflow, a tick at the last one) and
// label bar.
export function RowTags({ doc }: { doc: Doc }) {
  const statuses = annotationsStore((s) => s.statuses) as unknown as ColourTag[];
  const labels = annotationsStore((s) => s.labels) as unknown as ColourTag[];
  const ring = statusRing(statuses, doc.status_id);
  const label = labels.find((l) => l.id === doc.label_id);
  const colour = ring.status?.color && ring.status.color !== PLAIN_STATUS_COLOUR ? ring.status.color : 'currentColor';
  const round = 2 * Math.PI * 5;
  return (
    <>
      {statuses.length > 0 && (
        <span className="binder-status" title={ring.status ? `Status: ${ring.status.name}` : undefined} data-status={ring.status?.name ?? ''}>
          <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
            <circle cx="7" cy="7" r="5" fill="none" stroke="currentColor" strokeOpacity="0.3" strokeWidth="2" />
            {ring.status && ring.fraction > 0 && (
              <circle
                cx="7"
                cy="7"
                r="5"
                fill={ring.done ? colour : 'none'}
                stroke={colour}
                strokeWidth="2"
                strokeDasharray={`${ring.fraction * round} ${round}`}
                transform="rotate(-90 7 7)"
              />
            )}
            {ring.done && <path d="M4.5 7.2l1.7 1.7 3.3-3.5" fill="none" stroke="#fff" strokeWidth="1.5" />}
          </svg>
        </span>
      )}
      {labels.length > 0 && label && (
        <span className="binder-label-bar" title={`Label: ${label.name}`} data-label={label.name} style={{ background: label.color }} />
      )}
    </>
  );
}

export function RenameField({ doc, research }: { doc: Doc; research: boolean }) {
  const [text, setText] = useState(doc.name);
  const typed = useRef(text);
  const done = useRef(false);
  const finish = (save: boolean): Promise<void> => {
    if (done.current) return Promise.resolve();
    done.current = true;
    binderUi.setState({ renamingId: null });
    const saved = save ? renameDocument(doc.id, typed.current, research).catch(() => {}) : Promise.resolve();
    document.querySelector<HTMLElement>(`[data-row-id="${doc.id}"]`)?.focus();
    return saved;
  };
  // A name typed and not yet confirmed is kept when the window closes, as leaving the field keeps it.
  const finishOnClose = useRef(finish);
  finishOnClose.current = finish;
  useEffect(() => registerFlusher(() => finishOnClose.current(true)), []);
  return (
    <input
      className="binder-rename"
      aria-label="Name"
      autoFocus
      value={text}
      onFocus={(e) => e.target.select()}
      onChange={(e) => {
        typed.current = e.target.value;
        setText(e.target.value);
      }}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') void finish(true);
        if (e.key === 'Escape') void finish(false);
      }}
      onBlur={() => void finish(true)}
    />
  );
}
