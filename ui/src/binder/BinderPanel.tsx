// The binder panel: the project title, the Draft, Research and Trash trees with their add menus,
// selection, keyboard moves, renaming, context menu and dragging rows to move, trash or restore.
import { DndContext, DragOverlay, PointerSensor, useSensor, useSensors, type DragMoveEvent, type DragStartEvent } from '@dnd-kit/core';
import { useCallback, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { appState, getProjectDisplayTitle, showToast } from '../app/appState';
import { binderExpansion, isExpanded, setExpanded, toggleExpanded } from './binderExpansion';
import { addResearchDocument, binderUi, docs, importMarkdownIntoResearch, reloadDocuments, findDoc, moveDocument, moveResearchNodes, moveSelection, openDocument, openResearchItem, restoreTo, roots, trashDocuments } from './binderActions';
import { useDragThreshold } from './dragThreshold';
import { CROSSING_KINDS, defaultExpanded, draftOrder, dropPlace, dropTarget, INDENT, isContainerKind, isInside, isRoot, keyMove, researchOrder, sectionOf, selectionClick, continuousClick, visibleRows, type Doc, type Row } from './tree';
import './binder.css';
import { TreeRow } from './panel/BinderRow';
import { WebPageDialog } from '../import/WebPageDialog';
import { type AddMenuState, DraftAddMenu, EmptyTrashDialog, type MenuState, ResearchAddMenu, RowMenu } from './panel/BinderMenus';
import { ProjectTitle } from './panel/ProjectTitle';
import { ImportManuscriptDialog } from '../import/ImportManuscriptDialog';
import { MarkdownFolderConfirm } from '../import/MarkdownFolderConfirm';
import { DocTypesGuide } from '../import/DocTypesGuide';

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

export function BinderPanel() {
  const projectOpen = appState((s) => s.projectOpen);
  const documents = appState((s) => s.documents) as Doc[];
  const draftId = appState((s) => s.draftId);
  const researchId = appState((s) => s.researchId);
  const trashId = appState((s) => s.trashId);
  const notesId = appState((s) => s.notesId);
  const backingUp = appState((s) => s.backingUp);
  appState((s) => s.storedProjectTitle);
  const activeId = appState((s) => s.panes[s.focusedPaneIndex]?.activeDocId ?? s.panes[s.focusedPaneIndex]?.activeResearchItemId ?? null);
  const hoveredId = binderUi((s) => s.hoveredDocId);
  const open = binderExpansion((s) => s.open);
  const ui = binderUi();
  const webPageParentId = ui.webPageParentId;
  const inContinuous = appState((s) => s.activeViewMode === 'scrivenings');
  const threshold = useDragThreshold();
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: threshold } }));
  const [addMenu, setAddMenu] = useState<AddMenuState | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [confirmEmpty, setConfirmEmpty] = useState(false);
  // The import screen the add menus opened: the manuscript import, the Markdown folder's
  // confirmation or the guide to the document types.
  const [importScreen, setImportScreen] = useState<'manuscript' | 'markdown' | 'guide' | null>(null);
  const closeImportScreen = useCallback(() => setImportScreen(null), []);
  const hoverTimer = useRef<{ id: string; timer: ReturnType<typeof setTimeout> } | null>(null);
  const focusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const treeRef = useRef<HTMLDivElement>(null);

  const r = { draftId, notesId, researchId, trashId };
  const rows = useMemo(() => visibleRows(documents, r, expandedFor), [documents, draftId, notesId, researchId, trashId, open]);
  const byId = useMemo(() => new Map(documents.map((d) => [d.id, d])), [documents]);

  if (!projectOpen) {
    return (
      <aside className="binder" aria-label="Binder">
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
        openResearchItem(doc.id);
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

  // Alt+Up and Alt+Down: the focused document moves one place among its siblings, in the Draft or
  // the Research tree, and keeps the focus.
  async function moveAmongSiblings(id: string, by: -1 | 1) {
    const doc = byId.get(id);
    const row = rows.find((x) => x.id === id);
    if (!doc || !row || !doc.parent_id || isRoot(doc, r) || row.section === 'trash') return;
    const siblings = documents.filter((d) => d.parent_id === doc.parent_id).sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
    const index = siblings.findIndex((d) => d.id === id) + by;
    if (index < 0 || index >= siblings.length) return;
    if (row.section === 'research') await moveResearchNodes([id], doc.parent_id, index);
    else await moveDocument(id, doc.parent_id, index);
    treeRef.current?.querySelector<HTMLElement>(`[data-row-id="${id}"]`)?.focus();
  }

  function onTreeKey(event: KeyboardEvent) {
    // The keys of a control inside a row (its "+" button) and of an open menu are theirs.
    if (ui.renamingId || menu || addMenu) return;
    if (event.target !== event.currentTarget && (event.target as Element).closest('button, input, textarea, select')) return;
    const focused = binderUi.getState().focusedRowId;
    if ((event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) && focused) {
      event.preventDefault();
      const rect = treeRef.current?.querySelector(`[data-row-id="${focused}"]`)?.getBoundingClientRect();
      setMenu({ id: focused, x: (rect?.left ?? 0) + 24, y: rect?.bottom ?? 0 });
      return;
    }
    if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown') && focused) {
      event.preventDefault();
      void moveAmongSiblings(focused, event.key === 'ArrowUp' ? -1 : 1);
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
    } else if (from === 'research') {
      await moveResearchNodes(several ? selected : [draggedId], place.parentId, place.index);
    }
  }

  const dragged = ui.drag ? byId.get(ui.drag.draggedId) : undefined;
  const title = getProjectDisplayTitle() ?? 'Project';
  const trashCount = trashId ? documents.filter((d) => d.parent_id === trashId).length : 0;

  // The row Tab reaches: the one last focused while it shows, else the open document's, else the
  // Draft, so that the binder is always one stop of the Tab order.
  const shows = (id: string | null | undefined) => !!id && rows.some((row) => row.id === id);
  const tabStop = shows(ui.focusedRowId) ? ui.focusedRowId : shows(activeId) ? activeId : draftId;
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
          tabbable={row.id === tabStop}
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
    <aside className="binder" aria-label="Binder" data-testid="binder">
      <ProjectTitle title={title} />
      <DndContext sensors={sensors} onDragStart={onDragStart} onDragMove={onDragMove} onDragEnd={() => void onDragEnd()} onDragCancel={() => binderUi.setState({ drag: null })}>
        <div className="binder-tree" role="tree" ref={treeRef} onKeyDown={onTreeKey}>
          {rows.map(renderRow)}
        </div>
        <DragOverlay dropAnimation={null}>
          {dragged ? <div className="binder-drag-copy">{dragged.name}</div> : null}
        </DragOverlay>
      </DndContext>
      {addMenu?.section === 'draft' && <DraftAddMenu onClose={() => setAddMenu(null)} onImport={() => setImportScreen('manuscript')} onGuide={() => setImportScreen('guide')} />}
      {addMenu?.section === 'research' && researchId && (
        <ResearchAddMenu researchId={researchId} rect={addMenu.rect} onClose={() => setAddMenu(null)} onMarkdown={() => setImportScreen('markdown')} />
      )}
      {importScreen === 'manuscript' && <ImportManuscriptDialog onClose={closeImportScreen} onImported={reloadDocuments} />}
      {importScreen === 'guide' && <DocTypesGuide onClose={closeImportScreen} />}
      {importScreen === 'markdown' && (
        <MarkdownFolderConfirm
          onCancel={closeImportScreen}
          onConfirm={() => {
            closeImportScreen();
            void importMarkdownIntoResearch();
          }}
        />
      )}
      {menu && <RowMenu menu={menu} onClose={() => setMenu(null)} />}
      {confirmEmpty && <EmptyTrashDialog onClose={() => setConfirmEmpty(false)} />}
      {webPageParentId && (
        <WebPageDialog
          key={webPageParentId}
          parentId={webPageParentId}
          onCreated={(doc) => addResearchDocument(doc, webPageParentId)}
          onFailedAfterClose={(text) => showToast(text)}
          onClose={() => binderUi.setState({ webPageParentId: null })}
        />
      )}
      {backingUp && <div className="binder-foot">Backing up…</div>}
    </aside>
  );
}

