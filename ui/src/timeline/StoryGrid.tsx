// The "Story order" view: one column per chapter in reading order, one row per lane, the events of
// each lane and chapter as cards in their cell; cards open on a click and move by dragging.
import './storyGrid.css';
import { useEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { useDragThreshold } from '../binder/dragThreshold';
import { dateLine, manuscriptList, type Lane } from './lanes';
import type { TimelineEvent } from './records';
import type { BoardProps } from './boardProps';
import { axisRange } from './geometry';
import { addedKey, cellKey, dropAllowed, gridCells, gridColumns, laneTakesNewEvents, movedEvent, type GridColumn } from './storyGrid';
import { HoverCard, useHoverCard } from './HoverCard';
import { useEventDetails } from './useEventDetails';

// The grid as the timeline view shows it: columns and cells from the book and the lanes.
export function StoryOrder(props: BoardProps) {
  const { lanes, visible, markers, groupedByPlotline, unitLabel, calendar, clashFlagsShown } = props;
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const draftId = useStore(appState, (s) => s.draftId);
  const trashId = useStore(appState, (s) => s.trashId);
  const researchId = useStore(appState, (s) => s.researchId);
  const notesId = useStore(appState, (s) => s.notesId);
  const shape = useMemo(
    () => gridColumns(manuscriptList(documents, draftId, trashId), documents, visible, { researchId, notesId }),
    [documents, draftId, trashId, visible, researchId, notesId],
  );
  const cells = useMemo(() => gridCells(lanes, shape.columnOf), [lanes, shape]);
  const dataMax = useMemo(
    () =>
      axisRange(
        visible.map((e) => ({ start: e.story_sort_key, end: e.end_sort_key })),
        markers.map((m) => ({ start: m.start_key, end: m.end_key })),
      ).dataMax,
    [visible, markers],
  );
  const details = useEventDetails(visible);
  const hover = useHoverCard();
  const { hide } = hover;
  // Scrolling the board hides the card.
  useEffect(() => {
    if (!hover.shown) return;
    document.addEventListener('scroll', hide, true);
    return () => document.removeEventListener('scroll', hide, true);
  }, [hover.shown, hide]);
  return (
    <>
    <StoryGrid
      lanes={lanes}
      columns={shape.columns}
      cells={cells}
      columnOf={shape.columnOf}
      dateLine={(e) => dateLine(e, unitLabel, calendar)}
      selectedId={props.selectedId}
      flashId={props.flashId}
      dimmed={(e) => props.filtering && !props.matches(e)}
      laneDimmed={(lane) => props.filtering && !lane.events.some(props.matches)}
      lanesMovable={groupedByPlotline}
      laneHeader={props.laneHeader}
      onOpen={props.openEvent}
      onRest={(event, lane, x, y) => hover.rest({ event, lane: { name: lane.name, color: lane.color } }, x, y)}
      onLeave={hide}
      onAdd={(lane, column) => props.addEventAt(lane, addedKey(column.id, visible, shape.columnOf, dataMax), column.docId)}
      onMove={(event, lane, column) => {
        const after = movedEvent(event, { lane, column }, shape.columnOf(event), groupedByPlotline, documents);
        if (after) props.moveEvent(event, after, 'Move');
      }}
    />
    <HoverCard shown={hover.shown} details={details} unitLabel={unitLabel} calendar={calendar} clashFlagsShown={clashFlagsShown} />
    </>
  );
}

export interface StoryGridProps {
  lanes: readonly Lane[];
  columns: readonly GridColumn[];
  cells: ReadonlyMap<string, TimelineEvent[]>;
  columnOf: (event: TimelineEvent) => string;
  dateLine: (event: TimelineEvent) => string;
  selectedId: string | null;
  flashId: string | null;
  dimmed: (event: TimelineEvent) => boolean;
  // A lane without a matching event while a filter is set.
  laneDimmed: (lane: Lane) => boolean;
  // Only while lanes are plotlines may a card change its lane.
  lanesMovable: boolean;
  // The lane's cell on the left (its colour and name).
  laneHeader: (lane: Lane) => ReactNode;
  onOpen: (event: TimelineEvent) => void;
  onMove: (event: TimelineEvent, lane: Lane, column: GridColumn) => void;
  onAdd: (lane: Lane, column: GridColumn) => void;
  // Resting on a card shows the hover card; leaving it, or a drag, hides it.
  onRest: (event: TimelineEvent, lane: Lane, x: number, y: number) => void;
  onLeave: () => void;
}

interface Drag {
  event: TimelineEvent;
  laneId: string;
  columnId: string;
  startX: number;
  startY: number;
  width: number;
  height: number;
  moving: boolean;
  x: number;
  y: number;
  target: { laneId: string; columnId: string } | null;
}

const columnHeading = (c: GridColumn) => (c.number !== null ? String(c.number) : c.scene ? '≡' : '');

export function StoryGrid(props: StoryGridProps) {
  const { lanes, columns, cells } = props;
  const threshold = useDragThreshold();
  const [drag, setDrag] = useState<Drag | null>(null);
  const dragRef = useRef<Drag | null>(null);
  const ignoreClick = useRef(false);
  const latest = useRef(props);
  latest.current = props;

  const update = (next: Drag | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  // The cell under the pointer, when the card may land there.
  const targetAt = (x: number, y: number, d: Drag): { laneId: string; columnId: string } | null => {
    const cell = document.elementFromPoint(x, y)?.closest<HTMLElement>('[data-grid-cell]');
    if (!cell) return null;
    const laneId = cell.dataset.laneId ?? '';
    const columnId = cell.dataset.columnId ?? '';
    const column = latest.current.columns.find((c) => c.id === columnId);
    if (!column) return null;
    const allowed = dropAllowed({ laneId: d.laneId, columnId: d.columnId }, { laneId, columnId, linked: column.linked }, latest.current.lanesMovable);
    return allowed.lane && allowed.column ? { laneId, columnId } : null;
  };

  useEffect(() => {
    if (!drag) return;
    const onMove = (e: PointerEvent) => {
      const d = dragRef.current;
      if (!d) return;
      const moving = d.moving || Math.hypot(e.clientX - d.startX, e.clientY - d.startY) >= threshold;
      if (moving && !d.moving) {
        latest.current.onLeave();
        document.body.classList.add('story-grid-grabbing');
      }
      update({ ...d, moving, x: e.clientX, y: e.clientY, target: moving ? targetAt(e.clientX, e.clientY, d) : null });
    };
    const onUp = () => {
      const d = dragRef.current;
      document.body.classList.remove('story-grid-grabbing');
      update(null);
      if (!d?.moving) return;
      ignoreClick.current = true;
      window.setTimeout(() => (ignoreClick.current = false), 0);
      if (!d.target) return;
      const lane = latest.current.lanes.find((l) => l.id === d.target!.laneId);
      const column = latest.current.columns.find((c) => c.id === d.target!.columnId);
      if (lane && column) latest.current.onMove(d.event, lane, column);
    };
    document.addEventListener('pointermove', onMove);
    document.addEventListener('pointerup', onUp);
    document.addEventListener('pointercancel', onUp);
    return () => {
      document.body.classList.remove('story-grid-grabbing');
      document.removeEventListener('pointermove', onMove);
      document.removeEventListener('pointerup', onUp);
      document.removeEventListener('pointercancel', onUp);
    };
    // Listening from the press to the release; the drag's own changes need no new listeners.
  }, [drag !== null, threshold]);

  const press = (e: ReactPointerEvent<HTMLElement>, event: TimelineEvent, lane: Lane, columnId: string) => {
    if (e.button !== 0) return;
    const r = e.currentTarget.getBoundingClientRect();
    update({
      event,
      laneId: lane.id,
      columnId,
      startX: e.clientX,
      startY: e.clientY,
      width: r.width,
      height: r.height,
      moving: false,
      x: e.clientX,
      y: e.clientY,
      target: null,
    });
  };

  const moving = drag?.moving ? drag : null;
  const template = `170px repeat(${columns.length}, 200px)`;
  return (
    <div className="story-grid" style={{ gridTemplateColumns: template }} data-testid="story-grid">
      <div className="story-grid-corner" />
      {columns.map((c) => (
        <div key={c.id} className={`story-grid-heading${c.linked ? ' story-grid-linked' : ''}`} title={c.name} data-column-id={c.id}>
          {columnHeading(c) && <span className="story-grid-number">{columnHeading(c)}</span>}
          <span className="story-grid-name">{c.name}</span>
        </div>
      ))}
      {lanes.map((lane) => (
        <div key={lane.id} className="story-grid-row" style={{ display: 'contents' }} data-lane-id={lane.id}>
          <div className={`story-grid-lane${props.laneDimmed(lane) ? ' timeline-dimmed' : ''}`}>{props.laneHeader(lane)}</div>
          {columns.map((column) => {
            const key = cellKey(lane.id, column.id);
            const target = moving?.target && moving.target.laneId === lane.id && moving.target.columnId === column.id;
            return (
              <div
                key={key}
                className={`story-grid-cell${target ? ' story-grid-target' : ''}${column.linked ? ' story-grid-linked' : ''}`}
                data-grid-cell=""
                data-lane-id={lane.id}
                data-column-id={column.id}
              >
                {(cells.get(key) ?? []).map((event) => (
                  <div
                    key={event.id}
                    role="button"
                    tabIndex={0}
                    className={[
                      'story-card',
                      props.selectedId === event.id ? 'story-card-selected' : '',
                      props.dimmed(event) ? 'timeline-dimmed' : '',
                      drag?.event.id === event.id && drag.moving ? 'story-card-dragged' : '',
                      props.flashId === event.id ? 'timeline-flash' : '',
                    ]
                      .filter(Boolean)
                      .join(' ')}
                    style={{ borderLeftColor: lane.color }}
                    data-event-id={event.id}
                    onPointerDown={(e) => press(e, event, lane, column.id)}
                    onClick={() => {
                      if (!ignoreClick.current) props.onOpen(event);
                    }}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') props.onOpen(event);
                    }}
                    onPointerMove={(e) => !dragRef.current?.moving && props.onRest(event, lane, e.clientX, e.clientY)}
                    onPointerLeave={props.onLeave}
                  >
                    <span className="story-card-title">{event.title}</span>
                    <span className="story-card-date">{props.dateLine(event)}</span>
                  </div>
                ))}
                {laneTakesNewEvents(lane) && !column.linked && (
                  <button
                    type="button"
                    className="story-grid-add"
                    title="Add an event here"
                    aria-label={`Add an event to ${lane.name} in ${column.name}`}
                    onClick={() => props.onAdd(lane, column)}
                  >
                    +
                  </button>
                )}
              </div>
            );
          })}
        </div>
      ))}
      {moving && (
        <div className="story-card story-card-ghost" style={{ left: moving.x - 20, top: moving.y - 14, width: moving.width, height: moving.height }} aria-hidden="true">
          <span className="story-card-title">{moving.event.title}</span>
          <span className="story-card-date">{props.dateLine(moving.event)}</span>
        </div>
      )}
    </div>
  );
}
