// The outliner's table: one row per document with its columns, the target cell, the synopsis cell
// and the grip that drags a row.
import { DndContext, DragOverlay, MouseSensor, useDraggable, useSensor, useSensors, type DragEndEvent, type DragMoveEvent, type DragStartEvent } from '@dnd-kit/core';
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { CustomCells, CustomColumnHeaders } from '../../annotations/CustomColumns';
import { appState, showToast } from '../../app/appState';
import { binderUi, findDoc, moveDocument, roots, saveMetaText } from '../binderActions';
import { useDragThreshold } from '../dragThreshold';
import { ADD_COLUMN_WIDTH, GRIP_COLUMN_WIDTH, COLUMNS, columnWidth, depthMark, listRows, readColumnVisibility, readColumnWidths, readSetting, readWrapText, resizedWidth, rowStep, rowZone, stretchColumn, tableMinWidth, targetCellText, wordsOf, writeSetting, writeWrapText } from '../outlinerLogic';
import { canHaveTarget, docTargetProgress } from '../targets';
import { childrenOf, dropPlace, isContainerKind, type Doc, type DropTarget } from '../tree';
import { annotationsStore } from '../../annotations/annotationStore';
import { statsStore } from '../../stats/statsStore';
import { AddChoices, Chips, InlineRename, type Named } from './outlinerParts';

export interface TableProps {
  rows: ReturnType<typeof listRows>;
  docCounts: Record<string, [number, number]>;
  labels: Named[];
  statuses: Named[];
  collapsed: Set<string>;
  onToggle: (id: string) => void;
  onActivate: (doc: Doc) => void;
  onAdd: (kind: string) => void;
  addDisabled: boolean;
  renaming: string | null;
  onRename: (id: string | null) => void;
}

export function OutlinerTable(props: TableProps) {
  const documents = appState((s) => s.documents) as Doc[];
  const r = roots();
  const [sort, setSort] = useState<{ col: string; desc: boolean } | null>(null);
  const [addOpen, setAddOpen] = useState(false);
  const [hidden, setHidden] = useState<string[]>(() => readColumnVisibility());
  const [columnsOpen, setColumnsOpen] = useState(false);
  const [wrap, setWrap] = useState(readWrapText);
  const [widths, setWidths] = useState<Record<string, number>>(readColumnWidths);
  const [altRows, setAltRows] = useState<boolean>(() => readSetting('tavlen.outliner.altRows', false, (v) => typeof v === 'boolean'));
  const shows = (col: string) => !hidden.includes(col);
  const toggleColumn = (col: string) => {
    const next = hidden.includes(col) ? hidden.filter((c) => c !== col) : [...hidden, col];
    setHidden(next);
    writeSetting('tavlen.outliner.hiddenCols', next);
  };
  const customDefs = annotationsStore((s) => s.customFieldDefs) as unknown as { id: string }[];
  const shownCols = [...COLUMNS.map(([col]) => col).filter((col) => col === 'title' || shows(col)), ...customDefs.map((d) => `custom:${d.id}`)];
  const stretch = stretchColumn(shownCols);
  // Dragging a header's right edge sets that column's width; it is stored when the drag ends.
  const startResize = (col: string) => (e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    e.stopPropagation();
    const startX = e.clientX;
    const start = columnWidth(widths, col);
    let latest = widths;
    const move = (ev: PointerEvent) => {
      latest = { ...widths, [col]: resizedWidth(start, ev.clientX - startX) };
      setWidths(latest);
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      writeSetting('tavlen.outliner.colWidths.v3', latest);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  const resizer = (col: string) => (
    <span className="outliner-resize" title="Drag to resize" onPointerDown={startResize(col)} onClick={(e) => e.stopPropagation()} />
  );
  const rows = useMemo(() => {
    if (!sort) return props.rows;
    const key = (doc: Doc): string | number => {
      if (sort.col === 'words') return wordsOf(documents, props.docCounts, doc.id, r);
      if (sort.col === 'status') return (props.statuses.find((s) => s.id === doc.status_id)?.name ?? '').toLowerCase();
      if (sort.col === 'label') return (props.labels.find((l) => l.id === doc.label_id)?.name ?? '').toLowerCase();
      return doc.name.toLowerCase();
    };
    const sorted = [...props.rows].sort((a, b) => (key(a.doc) < key(b.doc) ? -1 : key(a.doc) > key(b.doc) ? 1 : 0));
    return sort.desc ? sorted.reverse() : sorted;
  }, [props.rows, sort, documents]);
  // Dragging rows by their grips (not while sorted): the target row and place under the pointer
  // are shared with the binder, and the drop moves the document there.
  const threshold = useDragThreshold();
  const rowSensors = useSensors(useSensor(MouseSensor, { activationConstraint: { distance: threshold } }));
  const [dragged, setDragged] = useState<Doc | null>(null);
  const [rowTarget, setRowTarget] = useState<DropTarget | null>(null);
  const onRowDragStart = (event: DragStartEvent) => {
    const doc = findDoc(String(event.active.id)) ?? null;
    setDragged(doc);
    if (doc) binderUi.setState({ drag: { draggedId: doc.id, target: null } });
  };
  const onRowDragMove = (event: DragMoveEvent) => {
    const start = event.activatorEvent as PointerEvent;
    const x = start.clientX + event.delta.x;
    const y = start.clientY + event.delta.y;
    const row = document.elementFromPoint(x, y)?.closest<HTMLElement>('tr[data-row-doc]');
    const id = row?.dataset.rowDoc;
    const over = id ? findDoc(id) : undefined;
    let target: DropTarget | null = null;
    if (row && over && over.id !== String(event.active.id)) {
      const box = row.getBoundingClientRect();
      const container = isContainerKind(over.doc_type) && (over.doc_type !== 'chapter' || childrenOf(documents, over.id).length > 0);
      target = { id: over.id, indicator: rowZone(container, (y - box.top) / Math.max(1, box.height)) };
    }
    setRowTarget(target);
    binderUi.setState({ drag: { draggedId: String(event.active.id), target } });
  };
  const onRowDragEnd = (event: DragEndEvent) => {
    const target = rowTarget;
    setDragged(null);
    setRowTarget(null);
    binderUi.setState({ drag: null });
    if (!target) return;
    const id = String(event.active.id);
    const place = dropPlace(documents, target, id);
    if (place) void moveDocument(id, place.parentId, place.index).catch((e) => showToast(String(e)));
  };
  const onRowDragCancel = () => {
    setDragged(null);
    setRowTarget(null);
    binderUi.setState({ drag: null });
  };
  const rowIds = rows.map((row) => row.doc.id);
  const tableRef = useRef<HTMLTableElement>(null);
  const focusTitle = (id: string) =>
    requestAnimationFrame(() =>
      tableRef.current?.querySelector<HTMLElement>(`tr[data-row-doc="${CSS.escape(id)}"] .outliner-title`)?.focus(),
    );
  const header = (col: string, label: string) => (
    <th onClick={() => setSort((s) => (s?.col === col ? { col, desc: !s.desc } : { col, desc: false }))}>
      {label}
      {resizer(col)}
    </th>
  );
  return (
    <div>
      <div className="outliner-columns">
        <button aria-expanded={columnsOpen} onClick={() => setColumnsOpen((v) => !v)}>
          Columns
        </button>
        {columnsOpen && (
          <div className="outliner-columns-menu" role="group" aria-label="Columns">
            {COLUMNS.filter(([col]) => col !== 'title').map(([col, label]) => (
              <label key={col}>
                <input type="checkbox" checked={shows(col)} onChange={() => toggleColumn(col)} />
                {label}
              </label>
            ))}
          </div>
        )}
        <label>
          <input
            type="checkbox"
            checked={wrap}
            onChange={(e) => (setWrap(e.target.checked), writeWrapText(e.target.checked))}
          />
          Wrap text
        </label>
        <label>
          <input
            type="checkbox"
            checked={altRows}
            onChange={(e) => (setAltRows(e.target.checked), writeSetting('tavlen.outliner.altRows', e.target.checked))}
          />
          Alternate rows
        </label>
      </div>
      <DndContext sensors={rowSensors} onDragStart={onRowDragStart} onDragMove={onRowDragMove} onDragEnd={onRowDragEnd} onDragCancel={onRowDragCancel}>
      <table
        className={`outliner-table${wrap ? ' wrap' : ''}${altRows ? ' alt-rows' : ''}`}
        ref={tableRef}
        style={{ minWidth: tableMinWidth(widths, shownCols) }}
      >
        <colgroup>
          <col style={{ width: GRIP_COLUMN_WIDTH }} />
          {shownCols.map((col) => (
            <col key={col} style={col === stretch ? undefined : { width: columnWidth(widths, col) }} />
          ))}
          <col style={{ width: ADD_COLUMN_WIDTH }} />
        </colgroup>
        <thead>
          <tr>
            <th />
            {header('title', 'Title')}
            {shows('synopsis') && (
              <th>
                Synopsis
                {resizer('synopsis')}
              </th>
            )}
            {shows('words') && header('words', 'Words')}
            {shows('target') && (
              <th>
                Target
                {resizer('target')}
              </th>
            )}
            {shows('status') && header('status', 'Status')}
            {shows('label') && header('label', 'Label')}
            <CustomColumnHeaders />
          </tr>
        </thead>
        <tbody>
          {rows.map(({ doc, depth, hasChildren }) => {
            const group = doc.doc_type === 'part' || doc.doc_type === 'folder';
            const mark = depthMark(depth);
            return (
              <tr
                key={doc.id}
                data-row-doc={doc.id}
                className={rowTarget?.id === doc.id ? `drop-${rowTarget.indicator}` : dragged?.id === doc.id ? 'dragging' : undefined}
                onMouseEnter={() => binderUi.setState({ hoveredDocId: doc.id })}
              >
                <td>
                  <RowGrip id={doc.id} disabled={!!sort} />
                </td>
                <td style={{ paddingLeft: 6 + mark.guides * 14 }}>
                  {mark.extra && (
                    <span className="outliner-depth" title={mark.extra.title}>
                      {mark.extra.text}
                    </span>
                  )}
                  {hasChildren && (
                    <button title={props.collapsed.has(doc.id) ? 'Expand' : 'Collapse'} onClick={() => props.onToggle(doc.id)}>
                      {props.collapsed.has(doc.id) ? '▸' : '▾'}
                    </button>
                  )}
                  {props.renaming === doc.id ? (
                    <InlineRename doc={doc} onDone={() => (props.onRename(null), focusTitle(doc.id))} />
                  ) : (
                    <span
                      tabIndex={0}
                      className="outliner-title"
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') props.onActivate(doc);
                        else if (e.key === 'F2') props.onRename(doc.id);
                        else if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
                          const next = rowStep(rowIds, doc.id, e.key);
                          if (next) focusTitle(next);
                        } else return;
                        e.preventDefault();
                      }}
                      onClick={() => props.onActivate(doc)}
                    >
                      {doc.name}
                    </span>
                  )}
                </td>
                {shows('synopsis') && <td>{group ? null : <TableSynopsis doc={doc} wrap={wrap} />}</td>}
                {shows('words') && <td>{wordsOf(documents, props.docCounts, doc.id, r).toLocaleString()}</td>}
                {shows('target') && (
                  <td>
                    <TargetCell doc={doc} />
                  </td>
                )}
                {shows('status') && <td>{group ? null : <Chips doc={doc} labels={[]} statuses={props.statuses} />}</td>}
                {shows('label') && <td>{group ? null : <Chips doc={doc} labels={props.labels} statuses={[]} />}</td>}
                <CustomCells doc={doc} />
              </tr>
            );
          })}
        </tbody>
      </table>
      <DragOverlay dropAnimation={null} style={{ pointerEvents: 'none' }}>
        {dragged && (
          <div className="outliner-row-copy" style={{ pointerEvents: 'none' }}>
            {dragged.name}
          </div>
        )}
      </DragOverlay>
      </DndContext>
      {rows.length === 0 && <p className="outliner-empty">Nothing in this folder yet. Use Add to start one</p>}
      <button disabled={props.addDisabled} title={props.addDisabled ? 'Clear the selection to add a new item' : undefined} onClick={() => setAddOpen((v) => !v)}>
        Add
      </button>
      {addOpen && <AddChoices onAdd={(k) => (setAddOpen(false), props.onAdd(k))} />}
    </div>
  );
}

// A target cell: the percentage of words to the document's target (or the targets inside it,
// added up) with a bar, or "+ Target"; either opens the word-target dialog.
export function TargetCell({ doc }: { doc: Doc }) {
  const documents = appState((s) => s.documents) as Doc[];
  const docCounts = statsStore((s) => s.docCounts);
  const docTargets = binderUi((s) => s.docTargets);
  if (!canHaveTarget(doc)) return null;
  const progress = docTargetProgress(documents, docCounts, docTargets, doc.id);
  const open = () => binderUi.setState({ targetDialogIds: [doc.id] });
  if (!progress) {
    return (
      <button className="outliner-chip" onClick={open}>
        + Target
      </button>
    );
  }
  const { text, title } = targetCellText(progress);
  return (
    <button className="outliner-target" title={title} onClick={open}>
      {text}
      <span className="outliner-target-bar">
        <span className={progress.percent >= 100 ? 'done' : undefined} style={{ width: `${Math.min(100, progress.percent)}%` }} />
      </span>
    </button>
  );
}

// The list view's synopsis: saved on change; Escape restores the stored text.
// With Wrap text on it is a text area that grows with its text.
export function TableSynopsis({ doc, wrap }: { doc: Doc; wrap: boolean }) {
  const stored = String(doc.synopsis ?? '');
  const area = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${el.scrollHeight}px`;
  }, [stored, wrap]);
  if (wrap) {
    return (
      <textarea
        ref={area}
        aria-label="Synopsis"
        rows={1}
        value={stored}
        onChange={(e) => void saveMetaText(doc.id, { synopsis: e.target.value })}
      />
    );
  }
  return (
    <input
      aria-label="Synopsis"
      value={stored}
      onChange={(e) => void saveMetaText(doc.id, { synopsis: e.target.value })}
    />
  );
}

// A list row's drag grip; only the primary button starts a drag.
export function RowGrip({ id, disabled }: { id: string; disabled: boolean }) {
  const { attributes, listeners, setNodeRef } = useDraggable({ id, disabled });
  const onMouseDown = (e: ReactMouseEvent) => {
    if (e.button === 0) listeners?.onMouseDown?.(e);
  };
  return (
    <span ref={setNodeRef} className="outliner-grip" title="Drag to reorder" {...attributes} {...listeners} onMouseDown={onMouseDown}>
      ⠿
    </span>
  );
}
