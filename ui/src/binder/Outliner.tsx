// The outliner: the contents of a binder folder as cards (grid) or a table (list), with filters,
// synopses, labels and statuses, adding documents, stepping into containers and dragging cards.
import {
  DndContext,
  DragOverlay,
  MouseSensor,
  PointerSensor,
  closestCenter,
  pointerWithin,
  useDraggable,
  useDroppable,
  useSensor,
  useSensors,
  type DragEndEvent,
  type CollisionDetection,
  type DragMoveEvent,
  type DragOverEvent,
  type DragStartEvent,
} from '@dnd-kit/core';
import { SortableContext, rectSortingStrategy, useSortable } from '@dnd-kit/sortable';
import { useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { CustomCells, CustomColumnHeaders } from '../annotations/CustomColumns';
import { binderCommands } from './commands';
import { appState, showToast, type Document } from '../app/appState';
import { binderUi, findDoc, moveDocument, openDocument, renameDocument, roots, saveMeta } from './binderActions';
import { useDragThreshold } from './dragThreshold';
import {
  ADD_COLUMN_WIDTH,
  GRIP_COLUMN_WIDTH,
  COLUMNS,
  columnWidth,
  depthMark,
  NO_FILTERS,
  cardGroups,
  filtersActive,
  gridTemplate,
  isColumnCount,
  itemCount,
  listRows,
  type CardGroup,
  type CardSize,
  metaLine,
  numberOf,
  passes,
  neighbourIndex,
  readColumnVisibility,
  readColumnWidths,
  readSetting,
  readWrapText,
  resizedWidth,
  rowStep,
  rowZone,
  stretchColumn,
  shownChildren,
  tableMinWidth,
  targetCellText,
  wordCount,
  wordsOf,
  writeSetting,
  writeWrapText,
  type Filters,
} from './outlinerLogic';
import { canHaveTarget, docTargetProgress } from './targets';
import { childrenOf, dropPlace, isContainerKind, type Doc, type DropTarget } from './tree';
import './binder.css';
import { annotationsStore } from '../annotations/annotationStore';
import { statsStore } from '../stats/statsStore';

interface Named {
  id: string;
  name: string;
  color?: string;
}

const isSize = (v: unknown) => v === null || v === 'small' || v === 'medium' || v === 'large';

const ADD_NAMES: Record<string, string> = { scene: 'New Scene', chapter: 'New Chapter', folder: 'New Folder' };

export function Outliner() {
  const documents = appState((s) => s.documents) as Doc[];
  const docCounts = statsStore((s) => s.docCounts);
  const labels = annotationsStore((s) => s.labels) as unknown as Named[];
  const statuses = annotationsStore((s) => s.statuses) as unknown as Named[];
  const draftId = appState((s) => s.draftId);
  const activeFolderId = appState((s) => s.activeFolderId);
  const selection = binderUi((s) => s.selection.ids);
  const [viewMode, setViewMode] = useState<'grid' | 'list'>(() =>
    readSetting('tavlen.outliner.viewMode', 'grid', (v) => v === 'grid' || v === 'list'),
  );
  const [flat, setFlat] = useState<boolean>(() => readSetting('tavlen.outliner.flatView', false, (v) => typeof v === 'boolean'));
  const [cardSize, setCardSize] = useState<CardSize | null>(() => readSetting('tavlen.outliner.cardSize', null, isSize));
  const [columnCount, setColumnCount] = useState<number | null>(() => readSetting('tavlen.outliner.columnCount', null, isColumnCount));
  const [filters, setFilters] = useState<Filters>(NO_FILTERS);
  const [showFilters, setShowFilters] = useState(false);
  const [folderId, setFolderId] = useState<string | null>(draftId);
  const [currentId, setCurrentId] = useState<string | null>(draftId);
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [addOpen, setAddOpen] = useState(false);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [dropOn, setDropOn] = useState<string | null>(null);
  const [collapsedGroups, setCollapsedGroups] = useState<Set<string>>(new Set());
  const r = roots();

  useEffect(() => {
    for (const key of ['gridLayout', 'keepClassicAsked', 'synopsisColumn']) {
      try {
        localStorage.removeItem(`tavlen.outliner.${key}`);
      } catch {
        // Nothing to clean up.
      }
    }
  }, []);
  // A folder chosen in the binder becomes the outliner's folder while it is open.
  const seenActive = useRef(activeFolderId);
  useEffect(() => {
    if (activeFolderId && activeFolderId !== seenActive.current) {
      setFolderId(activeFolderId);
      setCurrentId(activeFolderId);
    }
    seenActive.current = activeFolderId;
  }, [activeFolderId]);

  const several = selection.length > 1;
  const current = currentId ? documents.find((d) => d.id === currentId) : undefined;
  const cards = useMemo(() => {
    if (several) {
      const seen = new Set<string>();
      const out: Doc[] = [];
      for (const id of selection) {
        const doc = documents.find((d) => d.id === id);
        if (!doc) continue;
        const items = isContainerKind(doc.doc_type) && childrenOf(documents, doc.id).length > 0 ? shownChildren(documents, doc.id, flat) : [doc];
        for (const item of items) if (!seen.has(item.id) && passes(item, filters, r)) (seen.add(item.id), out.push(item));
      }
      return out;
    }
    if (!currentId) return [];
    const kids = shownChildren(documents, currentId, flat).filter((d) => passes(d, filters, r));
    if (kids.length === 0 && current?.doc_type === 'chapter' && childrenOf(documents, currentId).length === 0) return [current];
    return kids;
  }, [documents, currentId, flat, filters, several, selection]);

  // Parts and folders among the current folder's children group the cards (not with Flat, a
  // multiple selection or inside a chapter).
  const groups = useMemo(
    () => (flat || several || !currentId || current?.doc_type === 'chapter' ? null : cardGroups(documents, currentId, filters, r)),
    [documents, currentId, flat, filters, several, current?.doc_type],
  );

  const size: CardSize | null = cardSize;
  const gridColumns = gridTemplate(cardSize, columnCount);

  function chooseView(mode: 'grid' | 'list') {
    setViewMode(mode);
    writeSetting('tavlen.outliner.viewMode', mode);
  }

  function activate(doc: Doc) {
    if (isContainerKind(doc.doc_type) && doc.doc_type !== 'chapter') {
      setCurrentId(doc.id);
      if (several) binderUi.setState({ selection: { ids: [doc.id], lastClicked: doc.id } });
    } else {
      openDocument(doc.id);
      appState.setState({ activeViewMode: 'editor' });
    }
  }

  async function add(kind: string) {
    setAddOpen(false);
    const parent = viewMode === 'grid' ? currentId : folderId;
    if (!parent) return;
    try {
      const count = childrenOf(documents, parent).length;
      const answer = await binderCommands.createDocument(parent, ADD_NAMES[kind], kind, count);
      if (answer && typeof answer.id === 'string') {
        appState.setState((s) => ({ documents: [...s.documents, answer as Document] }));
        setTimeout(() => setRenaming(answer.id as string), 50);
      }
    } catch (error) {
      showToast(String(error));
    }
  }

  // Dragging cards in the grid.
  const sensors = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));
  function canTake(target: Doc | undefined, dragged: Doc | undefined): boolean {
    if (!target || !dragged || target.id === dragged.id) return false;
    if (target.doc_type === 'part' || target.doc_type === 'folder') return true;
    return target.doc_type === 'chapter' && childrenOf(documents, target.id).length > 0 && dragged.doc_type === 'scene';
  }
  function onDragOver(event: DragOverEvent) {
    const overGroup = event.over?.data.current as { headingId?: string } | undefined;
    const target = event.over ? findDoc(overGroup?.headingId ?? String(event.over.id)) : undefined;
    const dragged = findDoc(String(event.active.id));
    setDropOn(canTake(target, dragged) ? target!.id : null);
    binderUi.setState({ drag: dragged ? { draggedId: dragged.id, target: target ? { id: target.id, indicator: canTake(target, dragged) ? 'inside' : 'before' } : null } : null });
  }
  function onDragEnd(event: DragEndEvent) {
    const on = dropOn;
    setDropOn(null);
    binderUi.setState({ drag: null });
    const dragged = findDoc(String(event.active.id));
    if (groups && dragged && event.over) {
      dropInGroup(event, dragged, on);
      return;
    }
    const over = event.over ? findDoc(String(event.over.id)) : undefined;
    if (!dragged || !over || over.id === dragged.id) return;
    if (on === over.id) {
      void moveDocument(dragged.id, over.id, childrenOf(documents, over.id).filter((d) => d.id !== dragged.id).length).catch((e) => showToast(String(e)));
      return;
    }
    const parent = several ? over.parent_id : currentId;
    if (!parent) return;
    // The place among the parent's real children: before the card dropped on, or after it when
    // dragging down the list.
    const shown = cards.map((c) => c.id);
    const from = shown.indexOf(dragged.id);
    const to = shown.indexOf(over.id);
    const siblings = childrenOf(documents, parent).filter((d) => d.id !== dragged.id);
    const at = siblings.findIndex((d) => d.id === over.id);
    const index = at < 0 ? siblings.length : from >= 0 && from < to ? at + 1 : at;
    void moveDocument(dragged.id, parent, index).catch((e) => showToast(String(e)));
  }

  // A drop among grouped cards: on a group's heading or empty space, at the end of its parent;
  // between cards, next to the new neighbours among the parent's real children.
  function dropInGroup(event: DragEndEvent, dragged: Doc, on: string | null) {
    const over = event.over!;
    const group = over.data.current as { parentId?: string } | undefined;
    const fail = (e: unknown) => showToast(String(e));
    if (group?.parentId) {
      void moveDocument(dragged.id, group.parentId, childrenOf(documents, group.parentId).filter((d) => d.id !== dragged.id).length).catch(fail);
      return;
    }
    const overId = String(over.id);
    if (overId === dragged.id) return;
    if (on === overId) {
      void moveDocument(dragged.id, overId, childrenOf(documents, overId).filter((d) => d.id !== dragged.id).length).catch(fail);
      return;
    }
    const into = groups!.find((g) => g.items.some((d) => d.id === overId));
    if (!into) return;
    const shown = into.items.map((d) => d.id);
    const from = shown.indexOf(dragged.id);
    const rest = shown.filter((id) => id !== dragged.id);
    const at = rest.indexOf(overId);
    const moving = event.active.rect.current.translated;
    const after =
      from >= 0 ? from < shown.indexOf(overId) : !!moving && moving.left + moving.width / 2 > over.rect.left + over.rect.width / 2;
    const before = after ? overId : (rest[at - 1] ?? null);
    const next = after ? (rest[at + 1] ?? null) : overId;
    void moveDocument(dragged.id, into.parentId, neighbourIndex(documents, into.parentId, dragged.id, before, next)).catch(fail);
  }

  // A chapter with children shown as the current folder leads its scenes' cards.
  const lead = !flat && !several && current?.doc_type === 'chapter' && childrenOf(documents, current.id).length > 0 ? current : null;
  const leadMeta = (chapter: Doc) => {
    const number = numberOf(documents, chapter.id, r.draftId);
    return `Chapter${number ? ` ${number}` : ''} · ${wordCount(wordsOf(documents, docCounts, chapter.id, r))} in all`;
  };

  const renderCard = (doc: Doc) => (
    <Card
      key={doc.id}
      onStepIn={
        viewMode === 'grid' && !flat && doc.doc_type === 'chapter' && childrenOf(documents, doc.id).length > 0
          ? () => setCurrentId(doc.id)
          : undefined
      }
      doc={doc}
      meta={metaLine(documents, docCounts, doc, r, !flat && !several)}
      labels={labels}
      statuses={statuses}
      dropTarget={dropOn === doc.id}
      renaming={renaming === doc.id}
      onRenamed={() => setRenaming(null)}
      onRename={() => setRenaming(doc.id)}
      onActivate={() => activate(doc)}
    />
  );

  const hasLabels = labels.length > 0;
  const hasStatuses = statuses.length > 0;
  const emptyText = several ? 'Nothing to show for this selection.' : 'Nothing in this folder yet. Drag cards in, or use Add';

  return (
    <section className="outliner" data-testid="outliner">
      <header className="outliner-header">
        <strong>Outliner</strong>
        <button onClick={() => chooseView('grid')} aria-pressed={viewMode === 'grid'}>
          Cards
        </button>
        <button onClick={() => chooseView('list')} aria-pressed={viewMode === 'list'}>
          List
        </button>
        <button onClick={() => setShowFilters((v) => !v)}>Filters{filtersActive(filters) ? ' •' : ''}</button>
        {viewMode === 'grid' && (
          <select
            aria-label="Card size"
            value={size ?? ''}
            onChange={(e) => {
              const value = (e.target.value || null) as CardSize | null;
              setCardSize(value);
              writeSetting('tavlen.outliner.cardSize', value);
              setColumnCount(null);
              writeSetting('tavlen.outliner.columnCount', null);
            }}
          >
            <option value="">Medium</option>
            <option value="small">Small</option>
            <option value="medium">Medium</option>
            <option value="large">Large</option>
          </select>
        )}
        <button title="Close the Outliner" onClick={() => appState.setState({ activeViewMode: 'editor' })}>
          ✕
        </button>
      </header>
      {showFilters && (
        <div className="outliner-filters">
          <select aria-label="Type" value={filters.type} onChange={(e) => setFilters({ ...filters, type: e.target.value as Filters['type'] })}>
            <option value="">All types</option>
            <option value="scene">Scenes</option>
            <option value="chapter">Chapters</option>
            <option value="folder">Folders</option>
          </select>
          {hasLabels && (
            <select aria-label="Label" value={filters.labelId} onChange={(e) => setFilters({ ...filters, labelId: e.target.value })}>
              <option value="">All labels</option>
              {labels.map((l) => (
                <option key={l.id} value={l.id}>
                  {l.name}
                </option>
              ))}
            </select>
          )}
          {hasStatuses && (
            <select aria-label="Status" value={filters.statusId} onChange={(e) => setFilters({ ...filters, statusId: e.target.value })}>
              <option value="">All statuses</option>
              {statuses.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.name}
                </option>
              ))}
            </select>
          )}
          <input aria-label="Search" placeholder="Search…" value={filters.search} onChange={(e) => setFilters({ ...filters, search: e.target.value })} />
          <label title="Show all descendants">
            <input
              type="checkbox"
              checked={flat}
              onChange={(e) => {
                setFlat(e.target.checked);
                writeSetting('tavlen.outliner.flatView', e.target.checked);
              }}
            />
            Flat
          </label>
          <button onClick={() => setFilters(NO_FILTERS)}>Clear filters</button>
        </div>
      )}
      {several && (
        <div className="outliner-selection">
          {selection.length} items selected, showing combined contents{' '}
          <button onClick={() => binderUi.setState({ selection: { ids: [], lastClicked: null } })}>Clear selection</button>
        </div>
      )}
      {viewMode === 'grid' && !several && current && current.id !== folderId && current.id !== draftId && (
        <nav className="outliner-crumbs">
          <button onClick={() => setCurrentId(current.parent_id ?? draftId)}>Back</button>{' '}
          <button onClick={() => setCurrentId(folderId)}>Outliner</button> › {current.name}
        </nav>
      )}
      {viewMode === 'grid' ? (
        <DndContext sensors={sensors} collisionDetection={cardCollision} onDragOver={onDragOver} onDragEnd={onDragEnd} onDragCancel={() => (setDropOn(null), binderUi.setState({ drag: null }))}>
          {groups ? (
            <div className="outliner-groups">
              {groups.length === 0 && <p className="outliner-empty">{emptyText}</p>}
              {groups.map((group, i) => (
                <GroupView
                  key={group.heading?.id ?? `run-${i}-${group.items[0]?.id}`}
                  id={group.heading?.id ?? `run-${i}`}
                  group={group}
                  columns={gridColumns}
                  meta={group.heading ? metaLine(documents, docCounts, group.heading, r, false) : ''}
                  hidden={!!group.heading && collapsedGroups.has(group.heading.id)}
                  onToggle={(id) =>
                    setCollapsedGroups((c) => {
                      const next = new Set(c);
                      if (next.has(id)) next.delete(id);
                      else next.add(id);
                      return next;
                    })
                  }
                >
                  {group.items.map(renderCard)}
                </GroupView>
              ))}
              <div className="outliner-grid" style={{ gridTemplateColumns: gridColumns }}>
                <div className="outliner-card outliner-add">
                  <button onClick={() => setAddOpen((v) => !v)}>Add</button>
                  {addOpen && <AddChoices onAdd={(k) => void add(k)} />}
                </div>
              </div>
            </div>
          ) : (
          <>
          {lead && (
            <LeadCard chapter={lead} meta={leadMeta(lead)} labels={labels} statuses={statuses} onOpen={() => activate(lead)} />
          )}
          {lead && (
            <h3 className="outliner-scenes-heading">
              Scenes · {itemCount(childrenOf(documents, lead.id))} ·{' '}
              {wordCount(childrenOf(documents, lead.id).reduce((sum, d) => sum + wordsOf(documents, docCounts, d.id, r), 0))}
            </h3>
          )}
          <SortableContext items={cards.map((c) => c.id)} strategy={rectSortingStrategy}>
            <div className="outliner-grid" style={{ gridTemplateColumns: gridColumns }}>
              {cards.length === 0 && <p className="outliner-empty">{emptyText}</p>}
              {cards.map(renderCard)}
              {lead && (
                <div className="outliner-card outliner-add">
                  <button onClick={() => void add('scene')}>+ Scene</button>
                </div>
              )}
              {!several && !lead && (
                <div className="outliner-card outliner-add">
                  <button onClick={() => setAddOpen((v) => !v)}>Add</button>
                  {addOpen && <AddChoices onAdd={(k) => void add(k)} />}
                </div>
              )}
            </div>
          </SortableContext>
          </>
          )}
        </DndContext>
      ) : (
        <OutlinerTable
          rows={folderId ? listRows(documents, folderId, collapsed, filters, r) : []}
          docCounts={docCounts}
          labels={labels}
          statuses={statuses}
          collapsed={collapsed}
          onToggle={(id) =>
            setCollapsed((c) => {
              const next = new Set(c);
              if (next.has(id)) next.delete(id);
              else next.add(id);
              return next;
            })
          }
          onActivate={activate}
          onAdd={(k) => void add(k)}
          addDisabled={several}
          renaming={renaming}
          onRename={setRenaming}
        />
      )}
    </section>
  );
}

// The pointer's card wins; between cards, the group under the pointer; otherwise the nearest card.
const cardCollision: CollisionDetection = (args) => {
  const within = pointerWithin(args);
  const onCards = within.filter((c) => !String(c.id).startsWith('group:'));
  if (onCards.length > 0) return onCards;
  if (within.length > 0) return within;
  return closestCenter({ ...args, droppableContainers: args.droppableContainers.filter((c) => !String(c.id).startsWith('group:')) });
};

interface GroupViewProps {
  id: string;
  group: CardGroup;
  columns: string;
  meta: string;
  hidden: boolean;
  onToggle: (id: string) => void;
  children: ReactNode;
}

// A group of cards: for a part or folder a heading (show or hide, the name, its synopsis, what is
// inside) over its children's cards; a run of other children has no heading.
function GroupView(props: GroupViewProps) {
  const { group } = props;
  const heading = group.heading;
  const { setNodeRef, isOver } = useDroppable({ id: `group:${props.id}`, data: { parentId: group.parentId, headingId: heading?.id } });
  return (
    <section ref={setNodeRef} className={`outliner-group${isOver ? ' drop-target' : ''}`} data-group-id={heading?.id}>
      {heading && (
        <header className="outliner-group-heading">
          <button title={props.hidden ? 'Show' : 'Hide'} aria-expanded={!props.hidden} onClick={() => props.onToggle(heading.id)}>
            {props.hidden ? '▸' : '▾'}
          </button>
          {heading.doc_type === 'folder' && <span className="outliner-folder-mark">📁</span>}
          <strong>{heading.name}</strong>
          <GroupSynopsis doc={heading} />
          <span className="outliner-meta">{props.meta.split(' · ').slice(1).join(' · ')}</span>
        </header>
      )}
      {!props.hidden && (
        <SortableContext items={group.items.map((d) => d.id)} strategy={rectSortingStrategy}>
          <div className="outliner-grid" style={{ gridTemplateColumns: props.columns }}>
            {props.children}
          </div>
        </SortableContext>
      )}
    </section>
  );
}

// A group heading's synopsis: "+ Add synopsis" or the text; Enter without Shift commits.
function GroupSynopsis({ doc }: { doc: Doc }) {
  const stored = String(doc.synopsis ?? '');
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState(stored);
  const commit = () => {
    setEditing(false);
    const trimmed = text.trim();
    if (trimmed !== stored) void saveMeta(doc.id, { synopsis: trimmed }).catch(() => {});
  };
  if (!editing) {
    return (
      <button className="outliner-chip" onClick={() => (setText(stored), setEditing(true))}>
        {stored || '+ Add synopsis'}
      </button>
    );
  }
  return (
    <textarea
      className="outliner-synopsis"
      aria-label="Synopsis"
      autoFocus
      value={text}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.shiftKey) (e.preventDefault(), commit());
        if (e.key === 'Escape') setEditing(false);
      }}
      onBlur={commit}
    />
  );
}

function AddChoices({ onAdd }: { onAdd: (kind: string) => void }) {
  return (
    <div className="outliner-add-choices">
      <button onClick={() => onAdd('scene')}>Scene</button>
      <button onClick={() => onAdd('chapter')}>Chapter</button>
      <button onClick={() => onAdd('folder')}>Folder</button>
    </div>
  );
}

function Chips({ doc, labels, statuses }: { doc: Doc; labels: Named[]; statuses: Named[] }) {
  const status = statuses.find((s) => s.id === doc.status_id);
  const label = labels.find((l) => l.id === doc.label_id);
  return (
    <div className="outliner-chips">
      {statuses.length > 0 && (
        <select aria-label="Status" value={status?.id ?? ''} onChange={(e) => void saveMeta(doc.id, { status_id: e.target.value || null }).catch(() => {})}>
          <option value="">{status ? 'None' : '+ Status'}</option>
          {statuses.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
      )}
      {labels.length > 0 && (
        <select aria-label="Label" value={label?.id ?? ''} onChange={(e) => void saveMeta(doc.id, { label_id: e.target.value || null }).catch(() => {})}>
          <option value="">{label ? 'None' : '+ Label'}</option>
          {labels.map((l) => (
            <option key={l.id} value={l.id}>
              {l.name}
            </option>
          ))}
        </select>
      )}
    </div>
  );
}

// A synopsis edited in place: saved 400 ms after the last key, at once on leaving when changed;
// Escape puts back the text it had when focused.
function SynopsisField({ doc }: { doc: Doc }) {
  const stored = String(doc.synopsis ?? '');
  const [text, setText] = useState(stored);
  const [editing, setEditing] = useState(false);
  const atFocus = useRef(stored);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => {
    if (!editing) setText(stored);
  }, [stored, editing]);
  const save = (value: string) => {
    clearTimeout(timer.current);
    if (value !== String(findDoc(doc.id)?.synopsis ?? '')) void saveMeta(doc.id, { synopsis: value }).catch(() => {});
  };
  if (!editing && !stored) {
    return (
      <button className="outliner-chip" onPointerDown={(e) => e.stopPropagation()} onClick={(e) => (e.stopPropagation(), setEditing(true))}>
        + Add synopsis
      </button>
    );
  }
  return (
    <textarea
      className="outliner-synopsis"
      aria-label="Synopsis"
      value={text}
      autoFocus={editing}
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Escape') {
          setText(atFocus.current);
          save(atFocus.current);
          (e.target as HTMLTextAreaElement).blur();
        }
      }}
      onFocus={() => {
        atFocus.current = String(findDoc(doc.id)?.synopsis ?? '');
        setEditing(true);
      }}
      onChange={(e) => {
        const value = e.target.value;
        setText(value);
        clearTimeout(timer.current);
        timer.current = setTimeout(() => save(value), 400);
      }}
      onBlur={(e) => {
        setEditing(false);
        const trimmed = e.target.value.trim();
        setText(trimmed);
        save(trimmed);
      }}
    />
  );
}

interface CardProps {
  doc: Doc;
  onStepIn?: () => void;
  meta: string;
  labels: Named[];
  statuses: Named[];
  dropTarget: boolean;
  renaming: boolean;
  onRename: () => void;
  onRenamed: () => void;
  onActivate: () => void;
}

function Card(props: CardProps) {
  const { doc } = props;
  const { attributes, listeners, setNodeRef, transform, transition } = useSortable({ id: doc.id, transition: { duration: 150, easing: 'ease' } });
  const titleTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const style = {
    transform: transform ? `translate3d(${transform.x}px, ${transform.y}px, 0)` : undefined,
    transition,
  };
  return (
    <div
      ref={setNodeRef}
      style={style}
      className={`outliner-card${props.dropTarget ? ' drop-target' : ''}`}
      data-card-id={doc.id}
      tabIndex={0}
      onClick={props.onActivate}
      onKeyDown={(e) => e.key === 'Enter' && e.target === e.currentTarget && props.onActivate()}
      onMouseEnter={() => binderUi.setState({ hoveredDocId: doc.id })}
      onMouseLeave={() => binderUi.setState({ hoveredDocId: null })}
    >
      <span className="outliner-grip" title="Drag to reorder" {...attributes} {...listeners} onClick={(e) => e.stopPropagation()}>
        ⠿
      </span>
      <div className="outliner-meta">{props.meta}</div>
      {props.renaming ? (
        <InlineRename doc={doc} onDone={props.onRenamed} />
      ) : (
        <div
          className="outliner-title"
          onClick={(e) => {
            e.stopPropagation();
            clearTimeout(titleTimer.current);
            titleTimer.current = setTimeout(props.onActivate, 280);
          }}
          onDoubleClick={(e) => {
            e.stopPropagation();
            clearTimeout(titleTimer.current);
            props.onRename();
          }}
        >
          {doc.name}
        </div>
      )}
      <SynopsisField doc={doc} />
      {props.onStepIn && <InsideButton doc={doc} onStepIn={props.onStepIn} />}
      <div onClick={(e) => e.stopPropagation()} onPointerDown={(e) => e.stopPropagation()}>
        <Chips doc={doc} labels={props.labels} statuses={props.statuses} />
      </div>
    </div>
  );
}

// A chapter card's way in: "3 scenes inside ›".
function InsideButton({ doc, onStepIn }: { doc: Doc; onStepIn: () => void }) {
  const documents = appState((s) => s.documents) as Doc[];
  return (
    <button
      className="outliner-chip"
      onPointerDown={(e) => e.stopPropagation()}
      onClick={(e) => {
        e.stopPropagation();
        onStepIn();
      }}
    >
      {itemCount(childrenOf(documents, doc.id))} inside ›
    </button>
  );
}

// The lead card of a chapter shown with its scenes: what it holds in all, its own words before the
// first scene, and a way to open it.
function LeadCard(props: { chapter: Doc; meta: string; labels: Named[]; statuses: Named[]; onOpen: () => void }) {
  const { chapter } = props;
  const own = statsStore((s) => s.docCounts[chapter.id]?.[0] ?? 0);
  return (
    <div className="outliner-card outliner-lead" data-lead-id={chapter.id}>
      <div className="outliner-meta">{props.meta}</div>
      <div className="outliner-title">{chapter.name}</div>
      <SynopsisField doc={chapter} />
      <Chips doc={chapter} labels={props.labels} statuses={props.statuses} />
      <p className="outliner-own">
        {own > 0
          ? `The chapter's own text: ${wordCount(own)}, before its first scene.`
          : "The chapter's own text: none yet. It opens straight into its first scene."}
      </p>
      <button onClick={props.onOpen}>Open chapter</button>
    </div>
  );
}

function InlineRename({ doc, onDone }: { doc: Doc; onDone: () => void }) {
  const [text, setText] = useState(doc.name);
  const done = useRef(false);
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    if (save) void renameDocument(doc.id, text);
    onDone();
  };
  return (
    <input
      aria-label="Name"
      autoFocus
      value={text}
      onClick={(e) => e.stopPropagation()}
      onPointerDown={(e) => e.stopPropagation()}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(true);
        if (e.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}

interface TableProps {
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

function OutlinerTable(props: TableProps) {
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
function TargetCell({ doc }: { doc: Doc }) {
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
function TableSynopsis({ doc, wrap }: { doc: Doc; wrap: boolean }) {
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
        onChange={(e) => void saveMeta(doc.id, { synopsis: e.target.value }).catch(() => {})}
      />
    );
  }
  return (
    <input
      aria-label="Synopsis"
      value={stored}
      onChange={(e) => void saveMeta(doc.id, { synopsis: e.target.value }).catch(() => {})}
    />
  );
}

// A list row's drag grip; only the primary button starts a drag.
function RowGrip({ id, disabled }: { id: string; disabled: boolean }) {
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
