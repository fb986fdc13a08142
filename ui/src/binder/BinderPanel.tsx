// The binder panel: the project title, the Draft, Research and Trash trees with their add menus,
// selection, keyboard moves, renaming, context menu and dragging rows to move, trash or restore.
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  useDraggable,
  useSensor,
  useSensors,
  type DragMoveEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { binderCommands } from './commands';
import { appState, getProjectDisplayTitle, showToast, SPECIAL_PAGE_TYPES } from '../app/appState';
import { binderExpansion, isExpanded, setExpanded, toggleExpanded } from './binderExpansion';
import {
  addFromDraftMenu,
  addInside,
  addSceneBelow,
  addToResearch,
  convertResearchFolder,
  copyAsPlainText,
  binderUi,
  convertRows,
  duplicateRows,
  setFolderColor,
  toggleExcluded,
  deleteDocument,
  docs,
  emptyTrash,
  findDoc,
  moveDocument,
  moveSelection,
  openDocument,
  openResearchRow,
  renameDocument,
  restoreDocument,
  restoreTo,
  roots,
  setMetaOnRows,
  toggleBook,
  trashDocuments,
} from './binderActions';
import { useDragThreshold } from './dragThreshold';
import { PLAIN_STATUS_COLOUR, statusRing, type ColourTag } from './rowMarks';
import { canHaveTarget } from './targets';
import {
  CROSSING_KINDS,
  defaultExpanded,
  draftOrder,
  dropPlace,
  dropTarget,
  excludedFrom,
  INDENT,
  isContainerKind,
  isInside,
  isRoot,
  keyMove,
  researchOrder,
  sectionOf,
  selectionClick,
  continuousClick,
  visibleRows,
  type Doc,
  type Row,
} from './tree';
import { openInFloatingWindow } from '../editor/floating/floatingHost';
import './binder.css';
import { annotationsStore } from '../annotations/annotationStore';

const DRAFT_MENU: [string, string][] = [
  ['folder', 'Folder'],
  ['chapter', 'Chapter'],
  ['scene', 'Scene'],
  ['note', 'Note'],
  ['part', 'Part'],
  ['prologue', 'Prologue'],
  ['epilogue', 'Epilogue'],
];

const RESEARCH_MENU: [string, string][] = [
  ['chapter', 'New Chapter'],
  ['scene', 'New Scene'],
  ['note', 'New Note'],
];

const DEFAULT_FOLDER_COLOUR = '#6b5d4f';
const FOLDER_COLOURS: [string, string | null][] = [
  ['Default', null],
  ['Amber', '#d4a853'],
  ['Rose', '#c9566b'],
  ['Sage', '#5a8c6e'],
  ['Slate', '#5a7a94'],
  ['Lavender', '#8b7db8'],
  ['Terracotta', '#b06840'],
];

const ICONS: Record<string, string> = {
  folder: '📁',
  chapter: '📄',
  scene: '📝',
  note: '🗒',
  part: '📚',
  system_folder: '📁',
};

function expandedFor(doc: Doc): boolean {
  return isExpanded(doc.id, defaultExpanded(doc, roots()));
}

// The row under a point of the screen, with where on it the point lies.
function rowAt(x: number, y: number) {
  // The dragged copy follows the pointer; the row is the first element under it that is a row.
  const element = document
    .elementsFromPoint(x, y)
    .map((e) => e.closest<HTMLElement>('[data-row-id]'))
    .find((e) => e !== null);
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  return {
    id: element.dataset.rowId!,
    fraction: rect.height > 0 ? (y - rect.top) / rect.height : 0,
    x: x - rect.left,
    depth: Number(element.dataset.depth ?? 0),
    expanded: element.dataset.expanded === 'true',
  };
}

interface AddMenuState {
  section: 'draft' | 'research';
  rect: DOMRect;
}

interface MenuState {
  id: string;
  x: number;
  y: number;
}

export function BinderPanel() {
  const projectOpen = appState((s) => s.projectOpen);
  const documents = appState((s) => s.documents) as Doc[];
  const draftId = appState((s) => s.draftId);
  const researchId = appState((s) => s.researchId);
  const trashId = appState((s) => s.trashId);
  const notesId = appState((s) => s.notesId);
  appState((s) => s.storedProjectTitle);
  const activeId = appState((s) => s.panes[s.focusedPaneIndex]?.activeDocId ?? null);
  const hoveredId = binderUi((s) => s.hoveredDocId);
  const open = binderExpansion((s) => s.open);
  const ui = binderUi();
  const inContinuous = appState((s) => s.activeViewMode === 'scrivenings');
  const threshold = useDragThreshold();
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: threshold } }));
  const [addMenu, setAddMenu] = useState<AddMenuState | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [confirmEmpty, setConfirmEmpty] = useState(false);
  const hoverTimer = useRef<{ id: string; timer: ReturnType<typeof setTimeout> } | null>(null);
  const focusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const treeRef = useRef<HTMLDivElement>(null);

  const r = { draftId, notesId, researchId, trashId };
  const rows = useMemo(() => visibleRows(documents, r, expandedFor), [documents, draftId, notesId, researchId, trashId, open]);
  const byId = useMemo(() => new Map(documents.map((d) => [d.id, d])), [documents]);

  if (!projectOpen) {
    return (
      <aside className="binder">
        <p className="binder-empty">No project open</p>
        <p className="binder-hint">File → New Project, or Open… one you already have</p>
      </aside>
    );
  }

  // Clicks on rows.
  function clickRow(row: Row, event: { ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }) {
    const doc = byId.get(row.id);
    if (!doc) return;
    if (ui.renamingId === row.id || Date.now() - binderUi.getState().lastDropAt < 400) return;
    const mods = { toggle: event.ctrlKey || event.metaKey, range: event.shiftKey };
    const continuous = appState.getState().activeViewMode === 'scrivenings';
    if (isRoot(doc, r)) {
      toggleExpanded(doc.id, defaultExpanded(doc, r));
      if (doc.id === draftId) appState.setState({ activeFolderId: draftId });
      if (doc.id === draftId && continuous) binderUi.setState({ continuous: continuousClick(ui.continuous, docs(), draftId, doc.id, mods) });
      return;
    }
    if (row.section === 'research') {
      const order = researchOrder(docs(), researchId);
      if (mods.toggle || mods.range) {
        binderUi.setState({ selection: selectionClick(ui.selection, doc.id, mods, order), selectedAt: Date.now() });
      } else if (doc.doc_type === 'folder') {
        binderUi.setState({ selection: { ids: [], lastClicked: null } });
      } else {
        openResearchRow(doc.id);
      }
      return;
    }
    if (!mods.toggle && !mods.range && isContainerKind(doc.doc_type)) appState.setState({ activeFolderId: doc.id });
    if (continuous && row.section === 'draft') {
      binderUi.setState({ continuous: continuousClick(ui.continuous, docs(), draftId, doc.id, mods) });
      return;
    }
    const order = row.section === 'draft' ? draftOrder(docs(), draftId) : rows.filter((x) => x.section === 'trash').map((x) => x.id);
    binderUi.setState({ selection: selectionClick(ui.selection, doc.id, mods, order), selectedAt: Date.now() });
    if (!mods.toggle && !mods.range && doc.doc_type !== 'folder' && row.section === 'draft') openDocument(doc.id);
  }

  function focusRow(id: string) {
    binderUi.setState({ focusedRowId: id });
    treeRef.current?.querySelector<HTMLElement>(`[data-row-id="${id}"]`)?.focus();
    clearTimeout(focusTimer.current);
    focusTimer.current = setTimeout(() => {
      if (binderUi.getState().focusedRowId !== id) return;
      const row = visibleRows(docs(), roots(), expandedFor).find((x) => x.id === id);
      if (row) clickRow(row, { ctrlKey: false, metaKey: false, shiftKey: false });
    }, 150);
  }

  function onTreeKey(event: KeyboardEvent) {
    if (ui.renamingId || menu) return;
    const focused = binderUi.getState().focusedRowId;
    if ((event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) && focused) {
      event.preventDefault();
      const rect = treeRef.current?.querySelector(`[data-row-id="${focused}"]`)?.getBoundingClientRect();
      setMenu({ id: focused, x: (rect?.left ?? 0) + 24, y: rect?.bottom ?? 0 });
      return;
    }
    const move = keyMove(rows, focused, event.key);
    if (move.kind === 'none') return;
    event.preventDefault();
    if (move.kind === 'focus') focusRow(move.id);
    else if (move.kind === 'expand' || move.kind === 'collapse') setExpanded(move.id, move.kind === 'expand');
    else if (move.kind === 'click') {
      const row = rows.find((x) => x.id === move.id);
      if (row) clickRow(row, { ctrlKey: false, metaKey: false, shiftKey: false });
    }
  }

  // Dragging.
  function onDragStart(event: DragStartEvent) {
    binderUi.setState({ drag: { draggedId: String(event.active.id), target: null } });
  }

  function onDragMove(event: DragMoveEvent) {
    const start = event.activatorEvent as PointerEvent;
    const x = start.clientX + event.delta.x;
    const y = start.clientY + event.delta.y;
    const draggedId = String(event.active.id);
    const target = dropTarget(docs(), roots(), draggedId, rowAt(x, y));
    binderUi.setState({ drag: { draggedId, target } });
    // Hovering inside a closed container, or below it, opens it after 600 ms.
    const hoverId = target?.indicator === 'inside' ? target.id : null;
    if (hoverTimer.current?.id !== hoverId) {
      if (hoverTimer.current) clearTimeout(hoverTimer.current.timer);
      hoverTimer.current = hoverId
        ? { id: hoverId, timer: setTimeout(() => setExpanded(hoverId, true), 600) }
        : null;
    }
  }

  async function onDragEnd() {
    if (hoverTimer.current) clearTimeout(hoverTimer.current.timer);
    hoverTimer.current = null;
    const drag = binderUi.getState().drag;
    binderUi.setState({ drag: null, lastDropAt: Date.now() });
    if (!drag?.target || drag.target.id === drag.draggedId) return;
    await drop(drag.draggedId, drag.target);
  }

  async function drop(draggedId: string, target: { id: string; indicator: 'before' | 'after' | 'inside' }) {
    const all = docs();
    const dragged = findDoc(draggedId);
    if (!dragged || isRoot(dragged, r)) return;
    const from = sectionOf(all, draggedId, r);
    const targetDoc = findDoc(target.id);
    if (!targetDoc) return;
    if (isRoot(targetDoc, r)) {
      const accepted = from === 'research' ? [draftId, trashId] : from === 'trash' ? [draftId, researchId] : [draftId, researchId, trashId];
      if (!accepted.includes(targetDoc.id)) return;
    }
    if (target.id === draggedId || isInside(all, target.id, draggedId)) return;
    const selected = binderUi.getState().selection.ids;
    const several = selected.length > 1 && selected.includes(draggedId);
    if (target.id === trashId) {
      if (from === 'trash') return;
      await trashDocuments(several ? selected : [draggedId]);
      return;
    }
    const place = dropPlace(all, target, draggedId);
    if (!place) return;
    const into = sectionOf(all, place.parentId, r);
    const crosses = (from === 'draft' || from === 'trash') ? into === 'research' : into === 'draft';
    if (crosses && !CROSSING_KINDS.has(dragged.doc_type ?? '')) return;
    if (from === 'trash') {
      await restoreTo(draggedId, place.parentId, place.index);
    } else if (from === 'draft' && several) {
      await moveSelection(selected, place.parentId, place.index);
    } else if (from === 'draft') {
      await moveDocument(draggedId, place.parentId, place.index);
    }
    // Moves of Research rows go through the research commands, which arrive with the Research panel.
  }

  const dragged = ui.drag ? byId.get(ui.drag.draggedId) : undefined;
  const title = getProjectDisplayTitle() ?? 'Project';
  const trashCount = trashId ? documents.filter((d) => d.parent_id === trashId).length : 0;

  const renderRow = (row: Row) => {
    const doc = byId.get(row.id);
    if (!doc) return null;
    const rootRow = isRoot(doc, r);
    const sectionEmpty = rootRow && row.expanded === false && row.expandable === false && expandedFor(doc);
    return (
      <div key={row.id}>
        <TreeRow
          row={row}
          doc={doc}
          rootRow={rootRow}
          selected={(inContinuous && row.section === 'draft' ? ui.continuous : ui.selection).ids.includes(row.id)}
          active={row.id === activeId}
          hovered={row.id === hoveredId}
          focused={row.id === ui.focusedRowId}
          tabbable={row.id === ui.focusedRowId || (!ui.focusedRowId && row.depth === 0 && row.id === draftId)}
          renaming={ui.renamingId === row.id}
          indicator={ui.drag?.target?.id === row.id ? ui.drag.target.indicator : null}
          onClick={(e) => clickRow(row, e)}
          onContext={(e) => {
            e.preventDefault();
            if (!rootRow) setMenu({ id: row.id, x: e.clientX, y: e.clientY });
          }}
          trashCount={trashCount}
          onAddMenu={(section, rect) => setAddMenu((open) => (open?.section === section ? null : { section, rect }))}
          onEmptyTrash={() => setConfirmEmpty(true)}
        />
        {row.section === 'research' && !rootRow && row.expanded && !documents.some((d) => d.parent_id === row.id) && (
          <div className="binder-section-empty" style={{ paddingLeft: (row.depth + 1) * INDENT + 8 }}>
            Empty
          </div>
        )}
        {sectionEmpty && (
          <div className="binder-section-empty" style={{ paddingLeft: INDENT + 8 }}>
            {row.id === draftId
              ? 'No chapters yet — use + to start one'
              : row.id === researchId
                ? 'Nothing filed here yet — use + to add notes, images or web pages'
                : 'Nothing in the trash'}
          </div>
        )}
      </div>
    );
  };

  return (
    <aside className="binder" data-testid="binder">
      <ProjectTitle title={title} />
      <DndContext sensors={sensors} onDragStart={onDragStart} onDragMove={onDragMove} onDragEnd={() => void onDragEnd()} onDragCancel={() => binderUi.setState({ drag: null })}>
        <div className="binder-tree" role="tree" ref={treeRef} onKeyDown={onTreeKey}>
          {rows.map(renderRow)}
        </div>
        <DragOverlay dropAnimation={null}>
          {dragged ? <div className="binder-drag-copy">{dragged.name}</div> : null}
        </DragOverlay>
      </DndContext>
      {addMenu?.section === 'draft' && <DraftAddMenu onClose={() => setAddMenu(null)} />}
      {addMenu?.section === 'research' && researchId && <ResearchAddMenu researchId={researchId} rect={addMenu.rect} onClose={() => setAddMenu(null)} />}
      {menu && <RowMenu menu={menu} onClose={() => setMenu(null)} />}
      {confirmEmpty && <EmptyTrashDialog onClose={() => setConfirmEmpty(false)} />}
      {appState.getState().backingUp && <div className="binder-foot">Backing up…</div>}
    </aside>
  );
}

// "Add to Draft": choosing an entry or pressing outside closes it.
function DraftAddMenu({ onClose }: { onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const away = (e: PointerEvent) => {
      const target = e.target as HTMLElement;
      if (!ref.current?.contains(target) && !target.closest?.('[aria-label="Add to Draft"]')) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  return (
    <div className="binder-menu binder-add-menu" role="menu" ref={ref}>
      {DRAFT_MENU.map(([entry, label]) => (
        <button
          key={entry}
          role="menuitem"
          onClick={() => {
            onClose();
            addFromDraftMenu(entry).catch((error) => showToast(String(error)));
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

// "Add to Research": below its button, or above it when the button is in the lower half of the
// window. New documents go to the end of the Research root.
function ResearchAddMenu({ researchId, rect, onClose }: { researchId: string; rect: DOMRect; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const away = (e: PointerEvent) => {
      const target = e.target as HTMLElement;
      if (!ref.current?.contains(target) && !target.closest?.('[aria-label="Add to Research"]')) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  const below = rect.top < window.innerHeight / 2;
  const place = below ? { top: rect.bottom } : { bottom: window.innerHeight - rect.top };
  return (
    <div className="binder-menu" role="menu" ref={ref} style={{ position: 'fixed', left: Math.max(8, rect.right - 180), ...place }}>
      {RESEARCH_MENU.map(([kind, label]) => (
        <button
          key={kind}
          role="menuitem"
          onClick={() => {
            onClose();
            addToResearch(researchId, kind).catch((error) => showToast(String(error)));
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

function ProjectTitle({ title }: { title: string }) {
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(title);
  const save = async () => {
    setEditing(false);
    const trimmed = text.trim();
    if (!trimmed || trimmed === title) return;
    try {
      await binderCommands.setProjectTitle(trimmed);
      appState.setState({ storedProjectTitle: trimmed });
    } catch (error) {
      showToast(String(error));
    }
  };
  if (editing) {
    return (
      <input
        className="binder-title-input"
        autoFocus
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={() => void save()}
        onKeyDown={(e) => {
          if (e.key === 'Enter') void save();
          if (e.key === 'Escape') setEditing(false);
        }}
      />
    );
  }
  return (
    <div
      className="binder-title"
      tabIndex={0}
      onDoubleClick={() => {
        setText(title);
        setEditing(true);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          setText(title);
          setEditing(true);
        }
      }}
    >
      {title}
    </div>
  );
}

interface TreeRowProps {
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

const stop = { onPointerDown: (e: { stopPropagation(): void }) => e.stopPropagation() };

function TreeRow(props: TreeRowProps) {
  const { row, doc, rootRow, renaming } = props;
  const { draftId, researchId, trashId } = roots();
  const { attributes, listeners, setNodeRef } = useDraggable({ id: doc.id, disabled: rootRow || renaming });
  const name = rootRow
    ? doc.id === draftId
      ? 'Draft'
      : doc.id === researchId
        ? 'Research'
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
function RowTags({ doc }: { doc: Doc }) {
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

function RenameField({ doc, research }: { doc: Doc; research: boolean }) {
  const [text, setText] = useState(doc.name);
  const done = useRef(false);
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    binderUi.setState({ renamingId: null });
    if (save) renameDocument(doc.id, text, research).catch(() => {});
    document.querySelector<HTMLElement>(`[data-row-id="${doc.id}"]`)?.focus();
  };
  return (
    <input
      className="binder-rename"
      aria-label="Name"
      autoFocus
      value={text}
      onFocus={(e) => e.target.select()}
      onChange={(e) => setText(e.target.value)}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(true);
        if (e.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}

interface SubItem {
  label: string;
  color?: string;
  checked?: boolean;
  action: () => unknown;
}

interface MenuItem {
  label: string;
  action?: () => unknown;
  submenu?: SubItem[];
  swatches?: boolean;
  divided?: boolean;
}

const EDITOR_KINDS = new Set<string>(['note', 'chapter', 'scene', 'part', ...SPECIAL_PAGE_TYPES]);

// The entries of a Draft row's menu, in their order.
function draftItems(doc: Doc, rowIds: string[], several: boolean, tags: { labels: ColourTag[]; statuses: ColourTag[] }): MenuItem[] {
  const t = doc.doc_type ?? '';
  const counted = (label: string) => (several ? `${label} (${rowIds.length})` : label);
  const items: MenuItem[] = [
    { label: 'Rename', action: () => binderUi.setState({ renamingId: doc.id }) },
    { label: 'Duplicate', action: () => duplicateRows(rowIds) },
  ];
  const add = (kind: string) => () => addInside(doc.id, kind);
  if (t === 'folder') {
    items.push(
      { label: 'Add Chapter', action: add('chapter') },
      { label: 'Add Scene', action: add('scene') },
      { label: 'Add Folder', action: add('folder') },
      { label: 'Add Part', action: add('part') },
      { label: 'Folder Color', swatches: true },
    );
  } else if (t === 'part') {
    items.push({ label: 'Add Chapter', action: add('chapter') }, { label: 'Add Folder', action: add('folder') });
  } else if (t === 'chapter') {
    items.push({ label: 'Add Scene', action: add('scene') }, { label: 'Add Folder', action: add('folder') });
  } else {
    items.push({ label: 'Add Scene Below', action: () => addSceneBelow(doc.id) });
  }
  if (['chapter', 'scene', 'part', 'folder'].includes(t)) {
    const kinds = (
      [
        ['chapter', 'Chapter'],
        ['scene', 'Scene'],
        ['part', 'Part'],
      ] as const
    ).filter(([kind]) => several || !(kind === t || (kind === 'scene' && t === 'folder')));
    items.push({ label: counted('Convert To'), submenu: kinds.map(([kind, label]) => ({ label, action: () => convertRows(rowIds, kind) })) });
  }
  if (t !== 'folder' || several) {
    const chooser = (kind: 'status' | 'label', list: ColourTag[], current: unknown, none: string): MenuItem => ({
      label: counted(kind === 'status' ? 'Status' : 'Label'),
      submenu: [
        ...list.map((tag) => ({ label: tag.name, color: tag.color, checked: tag.id === current, action: () => setMetaOnRows(rowIds, kind, tag.id) })),
        { label: none, action: () => setMetaOnRows(rowIds, kind, null) },
      ],
    });
    if (tags.statuses.length > 0) items.push(chooser('status', tags.statuses, doc.status_id, 'No status'));
    if (tags.labels.length > 0) items.push(chooser('label', tags.labels, doc.label_id, 'No label'));
  }
  if (canHaveTarget(doc)) {
    const label = several ? `Set Target (${rowIds.length})…` : binderUi.getState().docTargets[doc.id] ? 'Change Target…' : 'Set Target…';
    items.push({ label, action: () => binderUi.setState({ targetDialogIds: rowIds }) });
  }
  const after: MenuItem[] = [];
  if (t !== 'folder') after.push({ label: 'Open in Floating Window', action: () => openInFloatingWindow(doc.id) });
  if (appState.getState().activeViewMode === 'scrivenings') {
    after.push({ label: several ? `Copy ${rowIds.length} Documents as Plain Text` : 'Copy as Plain Text', action: () => copyAsPlainText(rowIds) });
  }
  if (t === 'part') {
    after.push({ label: doc.is_book ? 'Not a Separate Book' : 'Make This a Separate Book', action: () => toggleBook(doc.id) });
  }
  after.push({ label: counted(doc.excluded_from_compile ? 'Include in Export' : 'Exclude from Export'), action: () => toggleExcluded(doc.id, rowIds) });
  after[0].divided = true;
  return [...items, ...after];
}

// The entries of a Research row's menu.
function researchItems(doc: Doc, rowIds: string[]): MenuItem[] {
  const t = doc.doc_type ?? '';
  const items: MenuItem[] = [{ label: 'Rename', action: () => binderUi.setState({ renamingId: doc.id }) }];
  if (t === 'folder' || EDITOR_KINDS.has(t)) items.push({ label: 'Duplicate', action: () => duplicateRows(rowIds) });
  if (t === 'folder') {
    items.push(
      { label: 'New Chapter Inside', action: () => addToResearch(doc.id, 'chapter') },
      { label: 'New Scene Inside', action: () => addToResearch(doc.id, 'scene') },
      { label: 'New Note Inside', action: () => addToResearch(doc.id, 'note') },
      { label: 'Convert to Part', action: () => convertResearchFolder(doc.id, 'part') },
      { label: 'Convert to Chapter', action: () => convertResearchFolder(doc.id, 'chapter') },
    );
  }
  if (EDITOR_KINDS.has(t)) items.push({ label: 'Open in Floating Window', action: () => openInFloatingWindow(doc.id) });
  return items;
}

function RowMenu({ menu, onClose }: { menu: MenuState; onClose: () => void }) {
  const doc = findDoc(menu.id);
  const labels = annotationsStore((s) => s.labels) as unknown as ColourTag[];
  const statuses = annotationsStore((s) => s.statuses) as unknown as ColourTag[];
  const [openSub, setOpenSub] = useState<string | null>(null);
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLElement>('button')?.focus();
    const away = (e: PointerEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [onClose]);
  useEffect(() => {
    if (openSub) ref.current?.querySelector<HTMLElement>('.binder-submenu button')?.focus();
  }, [openSub]);
  if (!doc) return null;
  const section = sectionOf(docs(), doc.id, roots());
  const { selection, continuous } = binderUi.getState();
  // In the continuous view a Draft row's menu acts on the continuous selection; trashing always
  // takes the binder selection.
  const rowSelection = section === 'draft' && appState.getState().activeViewMode === 'scrivenings' ? continuous : selection;
  const several = rowSelection.ids.length > 1 && rowSelection.ids.includes(doc.id);
  const rowIds = several ? rowSelection.ids : [doc.id];
  const trashMany = selection.ids.length > 1 && selection.ids.includes(doc.id);
  const items: MenuItem[] =
    section === 'draft' ? draftItems(doc, rowIds, several, { labels, statuses }) : section === 'research' ? researchItems(doc, rowIds) : [];
  if (section !== 'trash') {
    items.push({ label: 'Move to Trash', divided: items.length > 0, action: () => trashDocuments(trashMany ? selection.ids : [doc.id]) });
  }
  const run = (action: () => unknown) => {
    onClose();
    Promise.resolve()
      .then(action)
      .catch((error) => showToast(String(error)));
  };
  const left = Math.min(menu.x, window.innerWidth - 400);
  const top = Math.max(8, Math.min(menu.y, window.innerHeight - items.length * 28 - 8));
  return (
    <div
      className="binder-menu"
      role="menu"
      ref={ref}
      style={{ left: Math.max(8, left), top, position: 'fixed' }}
      onKeyDown={(e) => {
        const active = document.activeElement as HTMLElement | null;
        const list = active?.closest('[role="menu"]');
        const buttons = [...(list?.querySelectorAll<HTMLElement>(':scope > button, :scope > .binder-menu-entry > button') ?? [])];
        const at = buttons.indexOf(active as HTMLElement);
        const inSub = !!active?.closest('.binder-submenu');
        if (e.key === 'Escape' || (e.key === 'ArrowLeft' && inSub)) {
          e.preventDefault();
          if (inSub) {
            const owner = openSub;
            setOpenSub(null);
            ref.current?.querySelector<HTMLElement>(`[data-submenu="${owner}"]`)?.focus();
          } else onClose();
        }
        if (e.key === 'ArrowDown') (e.preventDefault(), buttons[(at + 1) % buttons.length]?.focus());
        if (e.key === 'ArrowUp') (e.preventDefault(), buttons[(at - 1 + buttons.length) % buttons.length]?.focus());
        if (e.key === 'ArrowRight' && active?.dataset.submenu) (e.preventDefault(), setOpenSub(active.dataset.submenu));
      }}
    >
      {items.map((item) =>
        item.swatches ? (
          <div key={item.label} className="binder-swatches" aria-label="Folder Color" role="group">
            {FOLDER_COLOURS.map(([name, value]) => (
              <button
                key={name}
                title={name}
                aria-label={name}
                style={{ background: value ?? DEFAULT_FOLDER_COLOUR }}
                onClick={() => run(() => setFolderColor(doc.id, value))}
              />
            ))}
          </div>
        ) : item.submenu ? (
          <div key={item.label} className={`binder-menu-entry${item.divided ? ' divided' : ''}`} onMouseEnter={() => setOpenSub(item.label)}>
            <button role="menuitem" aria-haspopup="menu" aria-expanded={openSub === item.label} data-submenu={item.label} onClick={() => setOpenSub(item.label)}>
              {item.label} <span className="binder-menu-more">›</span>
            </button>
            {openSub === item.label && (
              <div className="binder-menu binder-submenu" role="menu" aria-label={item.label}>
                {item.submenu.map((sub) => (
                  <button
                    key={sub.label}
                    role={sub.color !== undefined || sub.checked !== undefined ? 'menuitemradio' : 'menuitem'}
                    aria-checked={sub.checked}
                    onClick={() => run(sub.action)}
                  >
                    <span className="binder-menu-tick">{sub.checked ? '✓' : ''}</span>
                    {sub.color && <span className="binder-menu-colour" style={{ background: sub.color }} />}
                    {sub.label}
                  </button>
                ))}
              </div>
            )}
          </div>
        ) : (
          <button
            key={item.label}
            role="menuitem"
            className={item.divided ? 'divided' : undefined}
            onMouseEnter={() => setOpenSub(null)}
            onClick={() => run(item.action!)}
          >
            {item.label}
          </button>
        ),
      )}
    </div>
  );
}

function EmptyTrashDialog({ onClose }: { onClose: () => void }) {
  const [text, setText] = useState('');
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="modal-card" role="dialog" aria-label="Empty Trash" onClick={(e) => e.stopPropagation()}>
        <h2>Empty Trash</h2>
        <p>Permanently delete everything in Trash? This cannot be undone.</p>
        <input autoFocus aria-label="Type DELETE to confirm" value={text} onChange={(e) => setText(e.target.value)} />
        <div className="modal-buttons">
          <button onClick={onClose}>Cancel</button>
          <button
            disabled={text !== 'DELETE'}
            onClick={() => {
              onClose();
              emptyTrash().catch((error) => showToast(String(error)));
            }}
          >
            Empty Trash
          </button>
        </div>
      </div>
    </div>
  );
}
