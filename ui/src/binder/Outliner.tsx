// The outliner: the contents of a binder folder as cards (grid) or a table (list), with filters,
// synopses, labels and statuses, adding documents, stepping into containers and dragging cards.
import { DndContext, PointerSensor, useSensor, useSensors, type DragEndEvent, type DragOverEvent } from '@dnd-kit/core';
import { SortableContext, rectSortingStrategy } from '@dnd-kit/sortable';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { binderCommands } from './commands';
import { appState, showToast, type Document } from '../app/appState';
import { binderUi, findDoc, moveDocument, openDocument, roots } from './binderActions';
import { NO_FILTERS, cardGroups, filtersActive, gridTemplate, isColumnCount, itemCount, listRows, type CardSize, metaLine, numberOf, passes, neighbourIndex, readSetting, shownChildren, wordCount, wordsOf, writeSetting, type Filters } from './outlinerLogic';
import { childrenOf, isContainerKind, type Doc } from './tree';
import './binder.css';
import { annotationsStore } from '../annotations/annotationStore';
import { statsStore } from '../stats/statsStore';
import { Card, ContainerPeek, GroupView, LeadCard, cardCollision } from './outliner/OutlinerCards';
import { OutlinerTable } from './outliner/OutlinerTable';
import { ADD_NAMES, AddChoices, type Named } from './outliner/outlinerParts';

const isSize = (v: unknown) => v === null || v === 'small' || v === 'medium' || v === 'large';

// What the codex hands the outliner for its entry filter.
export interface OutlinerCodex {
  hasEntries: boolean;
  // The picker of entries, "All entries" while none is chosen.
  picker: (selected: string[], onChange: (ids: string[]) => void) => ReactNode;
  // Whether a document passes the chosen entries.
  matcher: (docs: Doc[], ids: string[]) => (doc: Doc) => boolean;
}

export function Outliner({ codex }: { codex?: OutlinerCodex } = {}) {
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
  const [chosenFilters, setFilters] = useState<Filters>(NO_FILTERS);
  // The entry filter follows the documents as they change.
  const filters = useMemo<Filters>(
    () => ({ ...chosenFilters, entryMatch: codex && chosenFilters.entryIds.length > 0 ? codex.matcher(documents, chosenFilters.entryIds) : null }),
    [chosenFilters, documents, codex],
  );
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

  // A container card in the grid (a part, a folder, a chapter with scenes) lists what it holds. A
  // chapter is stepped into from its card's buttons only, as a click on it opens it.
  const stepInto = (doc: Doc) => (doc.doc_type === 'chapter' ? setCurrentId(doc.id) : activate(doc));
  const peekOf = (doc: Doc) => {
    if (viewMode !== 'grid' || !isContainerKind(doc.doc_type)) return undefined;
    const kids = childrenOf(documents, doc.id);
    if (kids.length === 0) return undefined;
    return (
      <ContainerPeek
        items={kids}
        inside={(child) => (isContainerKind(child.doc_type) ? childrenOf(documents, child.id) : [])}
        words={(child) => wordsOf(documents, docCounts, child.id, r)}
        onStepIn={() => stepInto(doc)}
      />
    );
  };

  const renderCard = (doc: Doc) => (
    <Card
      key={doc.id}
      peek={peekOf(doc)}
      onStepIn={
        viewMode === 'grid' && !flat && doc.doc_type === 'chapter' && childrenOf(documents, doc.id).length > 0
          ? () => stepInto(doc)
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
          {codex?.hasEntries && codex.picker(filters.entryIds, (ids) => setFilters({ ...chosenFilters, entryIds: ids }))}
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

