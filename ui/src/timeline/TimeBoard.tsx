// The time board: the ruler with its ticks and periods, the lanes' tracks with gridlines, bands,
// gap labels and events; dragging, resizing and keyboard moves of events, adding on a double-click,
// resizing lane rows and the name column, zoom and fit, and the hover card.
import './timeBoard.css';
import {
  memo,
  useCallback,
  useEffect,
  useImperativeHandle,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
} from 'react';
import { useDragThreshold } from '../binder/dragThreshold';
import type { BoardProps } from './boardProps';
import { layoutBoard, rowTop, type BoardLayout, type LaneLayout, type PlacedEvent } from './boardLayout';
import {
  anchoredScroll,
  clampNameColumn,
  clampScale,
  DENSITY,
  fitScale,
  handleWidth,
  keyToX,
  NAME_COLUMN,
  notesLine,
  PERIOD_HEIGHT,
  resizedRange,
  RULER_PERIOD_ROW,
  RULER_PERIOD_TOP,
  snapStart,
  TICK_LABEL_OFFSET,
  visibleWidth,
  xToKey,
} from './geometry';
import { forgetBrokenPortraits, HoverCard, PersonAvatar, useHoverCard, usePictureFolder, type HoverTarget } from './HoverCard';
import { dateLine, type Density, type Lane } from './lanes';
import type { TimelineEvent, TimelineMarker } from './records';
import { formatDayNumber, keyToDayNumber, type TimelineCalendar } from './storyCalendar';
import { measureText } from './textWidth';
import type { EventDetails } from './useEventDetails';

type DragMode = 'move' | 'start' | 'end';

interface EventDrag {
  event: TimelineEvent;
  mode: DragMode;
  laneId: string;
  row: number;
  start: number;
  end: number | null;
}

const hasEnd = (e: TimelineEvent) => e.end_sort_key !== null && e.end_sort_key > e.story_sort_key;

// The plotline an event gets in a lane of the plotline grouping.
const lanePlotline = (lane: Lane) => (lane.kind === 'plotline' ? lane.id : null);

function keyText(key: number, calendar: TimelineCalendar): string {
  const day = keyToDayNumber(key, calendar);
  return day !== null ? formatDayNumber(day, 'day') : String(key);
}

export function periodDateText(marker: Pick<TimelineMarker, 'start_key' | 'end_key'>, calendar: TimelineCalendar): string {
  const start = keyText(marker.start_key, calendar);
  return marker.end_key !== null && marker.end_key > marker.start_key ? `${start} – ${keyText(marker.end_key, calendar)}` : start;
}

// Follows a pointer from a press until release: `move` gets each position, `end` whether the
// gesture ended by a release (true) or was cancelled.
function follow(move: (e: PointerEvent) => void, end: (released: boolean) => void): void {
  const up = () => finish(true);
  const cancel = () => finish(false);
  const key = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.stopPropagation();
    finish(false);
  };
  function finish(released: boolean) {
    window.removeEventListener('pointermove', move);
    window.removeEventListener('pointerup', up);
    window.removeEventListener('pointercancel', cancel);
    document.removeEventListener('keydown', key, true);
    end(released);
  }
  window.addEventListener('pointermove', move);
  window.addEventListener('pointerup', up);
  window.addEventListener('pointercancel', cancel);
  document.addEventListener('keydown', key, true);
}

export function TimeBoard(p: BoardProps & { details: EventDetails }) {
  const { details, density, calendar, unitLabel, readingOrderShown, clashFlagsShown } = p;
  const threshold = useDragThreshold();
  const scrollRef = useRef<HTMLDivElement>(null);
  const lanesRef = useRef<HTMLDivElement>(null);
  const [boardWidth, setBoardWidth] = useState(0);
  const [nameColumn, setNameColumn] = useState(NAME_COLUMN.start);
  const [laneHeights, setLaneHeights] = useState<Record<string, number>>({});
  const [drag, setDrag] = useState<EventDrag | null>(null);
  const { shown: hoverShown, rest: hoverRest, hide: hoverHide } = useHoverCard();
  usePictureFolder();
  useEffect(() => forgetBrokenPortraits(), []);

  const labelParts = useCallback(
    (e: TimelineEvent) => ({
      title: e.title,
      dateLine: dateLine(e, unitLabel, calendar),
      notes: notesLine(e.description),
      people: details.people(e).length,
      readingBadge: readingOrderShown && details.readingNumber(e) !== null,
      clashSign: clashFlagsShown && details.clashes.has(e.id),
    }),
    [details, unitLabel, calendar, readingOrderShown, clashFlagsShown],
  );
  const inputs = useMemo(
    () => ({
      lanes: p.lanes,
      visible: p.visible,
      markers: p.markers,
      scale: p.scale,
      visibleWidth: visibleWidth(boardWidth, nameColumn),
      density,
      calendar,
      unitLabel,
      laneHeights,
      labelParts,
      measure: measureText,
    }),
    [p.lanes, p.visible, p.markers, p.scale, boardWidth, nameColumn, density, calendar, unitLabel, laneHeights, labelParts],
  );
  const layout = useMemo(() => layoutBoard(inputs), [inputs]);

  // What the pointer handlers read without being made anew.
  const live = useRef({ layout, inputs, nameColumn, p, threshold });
  live.current = { layout, inputs, nameColumn, p, threshold };

  const keyAtClient = useCallback((clientX: number) => {
    const el = scrollRef.current;
    const { layout: l, nameColumn: name } = live.current;
    const x = el ? clientX - el.getBoundingClientRect().left - name + el.scrollLeft : 0;
    return xToKey(x, l.range, l.scale);
  }, []);
  const laneAtClient = useCallback((clientY: number): LaneLayout | null => {
    const el = lanesRef.current;
    if (!el) return null;
    const y = clientY - el.getBoundingClientRect().top;
    return live.current.layout.lanes.find((l) => y >= l.top && y < l.top + l.height) ?? null;
  }, []);

  // Zoom: the key under the anchor stays still once the board is drawn at the new scale.
  const pendingScroll = useRef<{ key: number; anchor: number } | null>(null);
  useLayoutEffect(() => {
    const pending = pendingScroll.current;
    const el = scrollRef.current;
    if (!pending || !el) return;
    pendingScroll.current = null;
    el.scrollLeft = anchoredScroll(pending.key, layout.range, layout.scale, pending.anchor);
  }, [layout]);
  const zoomTo = useCallback((scale: number, anchor?: number) => {
    const el = scrollRef.current;
    const { layout: l, inputs: inp, p: props } = live.current;
    const at = Math.max(0, anchor ?? inp.visibleWidth / 2);
    const next = clampScale(scale);
    if (next === props.scale) return;
    pendingScroll.current = { key: xToKey((el?.scrollLeft ?? 0) + at, l.range, l.scale), anchor: at };
    props.setScale(next);
  }, []);

  const fitted = useRef(false);
  const fit = useCallback(() => {
    const { layout: l, inputs: inp, p: props } = live.current;
    const scale = fitScale(l.range, inp.visibleWidth, (s) => layoutBoard({ ...inp, scale: s }).track);
    const scroll = { key: l.range.dataMin, anchor: 32 };
    if (scale === props.scale && scrollRef.current) scrollRef.current.scrollLeft = anchoredScroll(scroll.key, l.range, scale, scroll.anchor);
    else {
      pendingScroll.current = scroll;
      props.setScale(scale);
    }
  }, []);
  const frame = useRef({ nameColumn, boardWidth, laneHeights });
  frame.current = { nameColumn, boardWidth, laneHeights };
  useImperativeHandle(
    p.handle,
    () => ({ zoom: (factor: number) => zoomTo(live.current.p.scale * factor), fit, frame: () => frame.current }),
    [zoomTo, fit],
  );

  // The board's width; the view opens fitted once it is known.
  useLayoutEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const measure = () => setBoardWidth(el.clientWidth);
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);
  useEffect(() => {
    if (fitted.current || boardWidth <= 0) return;
    fitted.current = true;
    fit();
  }, [boardWidth, fit]);

  // The wheel: with Command or Ctrl it zooms at the pointer; straight up and down it scrolls the
  // board sideways unless the board can scroll vertically.
  useEffect(() => {
    const el = scrollRef.current;
    if (!el) return;
    const wheel = (e: WheelEvent) => {
      if (e.ctrlKey || e.metaKey) {
        e.preventDefault();
        const anchor = e.clientX - el.getBoundingClientRect().left - live.current.nameColumn;
        zoomTo(live.current.p.scale * (e.deltaY < 0 ? 1.2 : 1 / 1.2), anchor);
      } else if (e.deltaX === 0 && el.scrollHeight <= el.clientHeight) {
        e.preventDefault();
        el.scrollLeft += e.deltaY;
      }
    };
    el.addEventListener('wheel', wheel, { passive: false });
    return () => el.removeEventListener('wheel', wheel);
  }, [zoomTo]);

  // Moving and resizing events.
  const ignoreClick = useRef(false);
  const groupedRef = useRef(p.groupedByPlotline);
  groupedRef.current = p.groupedByPlotline;

  const otherStarts = (lane: Lane, id: string) => lane.events.filter((e) => e.id !== id).map((e) => e.story_sort_key);

  const commit = useCallback((before: TimelineEvent, d: EventDrag) => {
    const { layout: l, p: props } = live.current;
    const lane = l.lanes.find((x) => x.lane.id === d.laneId)?.lane;
    if (d.mode === 'move') {
      const plotline = groupedRef.current && lane ? lanePlotline(lane) : before.plotline_id;
      if (d.start === before.story_sort_key && plotline === before.plotline_id) return;
      const delta = d.start - before.story_sort_key;
      const end = before.end_sort_key === null ? null : before.end_sort_key + delta;
      props.moveEvent(before, { ...before, story_sort_key: d.start, end_sort_key: end, plotline_id: plotline }, 'Move');
    } else {
      if (d.start === before.story_sort_key && d.end === before.end_sort_key) return;
      props.moveEvent(before, { ...before, story_sort_key: d.start, end_sort_key: d.end }, 'Resize');
    }
  }, []);

  const pressEvent = useCallback(
    (e: ReactPointerEvent, item: PlacedEvent, laneLayout: LaneLayout) => {
      if (e.button !== 0) return;
      const handle = (e.target as HTMLElement).closest<HTMLElement>('[data-handle]')?.dataset.handle;
      const mode: DragMode = handle === 'start' || handle === 'end' ? handle : 'move';
      const event = item.event;
      const x0 = e.clientX;
      const y0 = e.clientY;
      const offset = keyAtClient(x0) - event.story_sort_key;
      let current: EventDrag | null = null;
      let target = laneLayout;
      const move = (ev: PointerEvent) => {
        if (!current && Math.hypot(ev.clientX - x0, ev.clientY - y0) < live.current.threshold) return;
        if (!current) hoverHide();
        const key = keyAtClient(ev.clientX);
        if (mode === 'move') {
          if (groupedRef.current) target = laneAtClient(ev.clientY) ?? target;
          const start = snapStart(key - offset, otherStarts(target.lane, event.id));
          const end = event.end_sort_key === null ? null : event.end_sort_key + (start - event.story_sort_key);
          const row = target.lane.id === laneLayout.lane.id ? item.row : 0;
          current = { event, mode, laneId: target.lane.id, row, start, end };
        } else {
          const r = resizedRange(mode, key, event.story_sort_key, event.end_sort_key ?? event.story_sort_key + 1);
          current = { event, mode, laneId: laneLayout.lane.id, row: item.row, ...r };
        }
        setDrag(current);
      };
      follow(move, (released) => {
        if (!current) return;
        setDrag(null);
        ignoreClick.current = true;
        window.setTimeout(() => (ignoreClick.current = false), 0);
        if (released) commit(event, current);
      });
    },
    [keyAtClient, laneAtClient, commit, hoverHide],
  );

  const open = useCallback((event: TimelineEvent, el: HTMLElement) => {
    if (ignoreClick.current) return;
    el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    live.current.p.openEvent(event);
  }, []);

  const keyDown = useCallback(
    (e: ReactKeyboardEvent, item: PlacedEvent, laneLayout: LaneLayout) => {
      const event = item.event;
      if (e.key === 'Enter') {
        e.preventDefault();
        open(event, e.currentTarget as HTMLElement);
      } else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
        e.preventDefault();
        const start = snapStart(event.story_sort_key + (e.key === 'ArrowLeft' ? -1 : 1), otherStarts(laneLayout.lane, event.id));
        commit(event, { event, mode: 'move', laneId: laneLayout.lane.id, row: item.row, start, end: null });
      }
    },
    [open, commit],
  );

  const addAt = useCallback(
    (clientX: number, lane: Lane) => live.current.p.addEventAt(lane, Math.round(keyAtClient(clientX))),
    [keyAtClient],
  );

  const rest = useCallback((event: TimelineEvent, lane: Lane, x: number, y: number) => {
    const target: HoverTarget = { event, lane: { name: lane.name, color: lane.color } };
    hoverRest(target, x, y);
  }, [hoverRest]);

  const actions = useMemo(() => ({ pressEvent, keyDown, open, addAt, rest, hide: hoverHide }), [pressEvent, keyDown, open, addAt, rest, hoverHide]);

  // Resizing a lane's row and the name column.
  const resizeLane = (e: ReactPointerEvent, laneLayout: LaneLayout) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const y0 = e.clientY;
    const h0 = laneLayout.height;
    follow(
      (ev) => setLaneHeights((hs) => ({ ...hs, [laneLayout.lane.id]: Math.max(laneLayout.needed, h0 + ev.clientY - y0) })),
      () => {},
    );
  };
  const resizeNames = useCallback((e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const x0 = e.clientX;
    const w0 = live.current.nameColumn;
    follow((ev) => setNameColumn(clampNameColumn(w0 + ev.clientX - x0)), () => {});
  }, []);

  const size = DENSITY[density];
  const dragLane = drag ? layout.lanes.find((l) => l.lane.id === drag.laneId) : undefined;

  return (
    <div className="tb" data-scale={p.scale}>
      <div className="tb-scroll" ref={scrollRef} data-board-scroll="" onScroll={hoverHide}>
        <div className="tb-inner" style={{ width: nameColumn + layout.track }}>
          <Ruler layout={layout} nameColumn={nameColumn} calendar={calendar} openPeriods={p.openPeriods} resizeNames={resizeNames} />
          <div className="tb-lanes" ref={lanesRef} style={{ height: layout.lanesHeight }}>
            <Grid layout={layout} left={nameColumn} calendarTicks={layout.ticks.calendar} />
            {layout.lanes.map((laneLayout) => (
              <div
                key={laneLayout.lane.id}
                className={`timeline-lane tb-lane${p.filtering && !laneLayout.lane.events.some(p.matches) ? ' timeline-dimmed' : ''}${p.laneRowClass(laneLayout.lane.id)}`}
                data-lane-row={laneLayout.lane.id}
                data-lane-id={laneLayout.lane.id}
                data-lane-kind={laneLayout.lane.kind}
                style={{ height: laneLayout.height }}
              >
                <div className="tb-lane-head" style={{ width: nameColumn }}>
                  {p.laneHeader(laneLayout.lane)}
                </div>
                <LaneTrack
                  laneLayout={laneLayout}
                  width={layout.track}
                  density={density}
                  draggedId={drag && laneLayout.lane.events.includes(drag.event) ? drag.event.id : null}
                  selectedId={p.selectedId}
                  flashId={p.flashId}
                  filtering={p.filtering}
                  matches={p.matches}
                  details={details}
                  readingOrderShown={readingOrderShown}
                  clashFlagsShown={clashFlagsShown}
                  actions={actions}
                />
                <div
                  className="tb-row-resize"
                  title={`Resize ${laneLayout.lane.name} row height`}
                  style={{ width: nameColumn + layout.track }}
                  onPointerDown={(e) => resizeLane(e, laneLayout)}
                />
              </div>
            ))}
            {drag && dragLane && (
              <Preview drag={drag} lane={dragLane} layout={layout} density={density} left={nameColumn} />
            )}
          </div>
        </div>
      </div>
      {drag && <div className={`tb-drag-cover tb-drag-${drag.mode === 'move' ? 'move' : 'resize'}`} aria-hidden="true" />}
      <HoverCard shown={hoverShown} details={details} unitLabel={unitLabel} calendar={calendar} clashFlagsShown={clashFlagsShown} />
      <span hidden data-dragging={drag ? drag.mode : ''} data-row-height={size.rowHeight} />
    </div>
  );
}

const Ruler = memo(function Ruler({
  layout,
  nameColumn,
  calendar,
  openPeriods,
  resizeNames,
}: {
  layout: BoardLayout;
  nameColumn: number;
  calendar: TimelineCalendar;
  openPeriods: () => void;
  resizeNames: (e: ReactPointerEvent) => void;
}) {
  const { ticks, shown } = layout;
  return (
    <div className="tb-ruler" style={{ height: layout.rulerHeight }}>
      <div className="tb-corner" style={{ width: nameColumn }}>
        <div className="tb-name-resize" title="Resize plotline name column" onPointerDown={resizeNames} />
      </div>
      <div className="tb-ruler-track" style={{ left: nameColumn, width: layout.track }}>
        {(['major', 'minor'] as const).map((kind) =>
          ticks[kind].map((t, i) => (
            <div key={`${kind}${i}`} className={`tb-tick tb-${kind}`} style={{ left: t.x }}>
              {shown[kind][i] && (
                <span className="tb-tick-label" style={{ left: TICK_LABEL_OFFSET }}>
                  {t.label}
                </span>
              )}
            </div>
          )),
        )}
        {layout.periods.map((period) => (
          <button
            key={period.marker.id}
            type="button"
            className={`tb-period${period.ranged ? ' tb-ranged' : ''}`}
            title={`${period.marker.label} (${periodDateText(period.marker, calendar)})`}
            style={{
              left: period.left,
              top: RULER_PERIOD_TOP + RULER_PERIOD_ROW * period.row,
              width: period.right - period.left,
              height: PERIOD_HEIGHT,
              ['--period-colour' as string]: period.marker.color,
            }}
            onClick={openPeriods}
          >
            <span className="tb-period-label" style={{ maxWidth: Math.max(0, period.labelRoom) }}>
              {period.marker.label}
            </span>
          </button>
        ))}
      </div>
    </div>
  );
});

const Grid = memo(function Grid({ layout, left, calendarTicks }: { layout: BoardLayout; left: number; calendarTicks: boolean }) {
  const { range, scale } = layout;
  const zero = !calendarTicks && range.min < 0 && range.max > 0;
  return (
    <div className="tb-grid" style={{ left, width: layout.track, height: layout.lanesHeight }} aria-hidden="true">
      {layout.periods.map((period) =>
        period.ranged ? (
          <div key={period.marker.id} className="tb-band" style={{ left: period.left, width: period.right - period.left, background: period.marker.color }} />
        ) : (
          <div key={period.marker.id} className="tb-moment" style={{ left: period.left, background: period.marker.color }} />
        ),
      )}
      {layout.ticks.minor.map((t, i) => (
        <div key={`m${i}`} className="tb-gridline" style={{ left: t.x }} />
      ))}
      {layout.ticks.major.map((t, i) => (
        <div key={`M${i}`} className="tb-gridline tb-gridline-major" style={{ left: t.x }} />
      ))}
      {zero && <div className="tb-zero" style={{ left: keyToX(0, range, scale) }} />}
    </div>
  );
});

interface TrackActions {
  pressEvent: (e: ReactPointerEvent, item: PlacedEvent, lane: LaneLayout) => void;
  keyDown: (e: ReactKeyboardEvent, item: PlacedEvent, lane: LaneLayout) => void;
  open: (event: TimelineEvent, el: HTMLElement) => void;
  addAt: (clientX: number, lane: Lane) => void;
  rest: (event: TimelineEvent, lane: Lane, x: number, y: number) => void;
  hide: () => void;
}

const LaneTrack = memo(function LaneTrack({
  laneLayout,
  width,
  density,
  draggedId,
  selectedId,
  flashId,
  filtering,
  matches,
  details,
  readingOrderShown,
  clashFlagsShown,
  actions,
}: {
  laneLayout: LaneLayout;
  width: number;
  density: Density;
  draggedId: string | null;
  selectedId: string | null;
  flashId: string | null;
  filtering: boolean;
  matches: (e: TimelineEvent) => boolean;
  details: EventDetails;
  readingOrderShown: boolean;
  clashFlagsShown: boolean;
  actions: TrackActions;
}) {
  const size = DENSITY[density];
  const lane = laneLayout.lane;
  return (
    <div
      className="timeline-track tb-track"
      style={{ width }}
      onDoubleClick={(e) => {
        if ((e.target as HTMLElement).closest('.tb-event')) return;
        actions.addAt(e.clientX, lane);
      }}
    >
      {laneLayout.gaps.map((g, i) => (
        <span key={i} className="tb-gap" style={{ left: g.x, top: rowTop(g.row, density) + size.markerLine - 7 }}>
          {g.text}
        </span>
      ))}
      {laneLayout.items.map((item) => {
        const e = item.event;
        const reading = readingOrderShown ? details.readingNumber(e) : null;
        const clash = clashFlagsShown ? details.clashes.get(e.id) : undefined;
        const people = density === 'detailed' ? details.people(e) : [];
        const classes = [
          'timeline-event',
          'tb-event',
          item.barWidth !== null ? 'tb-ranged' : 'tb-moment-event',
          selectedId === e.id ? 'tb-selected' : '',
          flashId === e.id ? 'timeline-flash' : '',
          filtering && !matches(e) ? 'timeline-dimmed' : '',
          draggedId === e.id ? 'tb-dragged' : '',
        ].filter(Boolean);
        const title = e.title || 'Untitled';
        return (
          <div
            key={e.id}
            className={classes.join(' ')}
            data-event-id={e.id}
            data-row={item.row}
            role="button"
            tabIndex={0}
            aria-label={`${title}, ${item.parts.dateLine}. Enter to open, Left and Right to move.`}
            style={{ left: item.left, top: rowTop(item.row, density), width: item.right - item.left, height: size.rowHeight - 8, ['--lane-colour' as string]: lane.color }}
            onPointerDown={(ev) => actions.pressEvent(ev, item, laneLayout)}
            onClick={(ev) => actions.open(e, ev.currentTarget)}
            onKeyDown={(ev) => actions.keyDown(ev, item, laneLayout)}
            onPointerEnter={(ev) => actions.rest(e, lane, ev.clientX, ev.clientY)}
            onPointerMove={(ev) => actions.rest(e, lane, ev.clientX, ev.clientY)}
            onPointerLeave={actions.hide}
          >
            {item.barWidth !== null ? (
              <div
                className="tb-bar"
                style={{ left: item.x - item.left, top: size.markerLine - size.barHeight / 2, width: item.barWidth, height: size.barHeight }}
              >
                <span data-handle="start" className="tb-handle tb-handle-start" title="Drag to change the start" style={{ width: handleWidth(item.barWidth) }} />
                <span data-handle="end" className="tb-handle tb-handle-end" title="Drag to change the end" style={{ width: handleWidth(item.barWidth) }} />
              </div>
            ) : (
              <div className="tb-dot" style={{ left: item.x - item.left - size.dot / 2, top: size.markerLine - size.dot / 2, width: size.dot, height: size.dot }} />
            )}
            <div className="tb-label" style={{ top: size.labelTop }}>
              <div className="tb-title-line">
                {reading !== null && <span className="tb-reading">{reading}</span>}
                <span className="tb-title">{title}</span>
                {clash && (
                  <span className="tb-clash" title={clash} aria-label={clash}>
                    ⚠
                  </span>
                )}
              </div>
              {density !== 'compact' && <div className="tb-date">{item.parts.dateLine}</div>}
              {density === 'detailed' && people.length > 0 && (
                <div className="tb-people">
                  {people.slice(0, 5).map((person) => (
                    <PersonAvatar key={person.id} person={person} size={18} />
                  ))}
                  {people.length > 5 && <span className="tb-more">{`+${people.length - 5}`}</span>}
                </div>
              )}
              {density === 'detailed' && item.parts.notes && <div className="tb-notes">{item.parts.notes}</div>}
            </div>
          </div>
        );
      })}
    </div>
  );
});

function Preview({ drag, lane, layout, density, left }: { drag: EventDrag; lane: LaneLayout; layout: BoardLayout; density: Density; left: number }) {
  const size = DENSITY[density];
  const x = left + keyToX(drag.start, layout.range, layout.scale);
  const y = lane.top + rowTop(drag.row, density) + size.markerLine;
  const style = { ['--lane-colour' as string]: lane.lane.color };
  if (drag.end !== null || hasEnd(drag.event)) {
    const end = drag.end ?? drag.start + 1;
    const width = Math.max(size.shortestBar, keyToX(end, layout.range, layout.scale) - keyToX(drag.start, layout.range, layout.scale));
    const h = size.barHeight + 6;
    return <div className="tb-preview tb-preview-bar" style={{ ...style, left: x, top: y - h / 2, width, height: h }} />;
  }
  const d = size.dot + 4;
  return <div className="tb-preview tb-preview-dot" style={{ ...style, left: x - d / 2, top: y - d / 2, width: d, height: d }} />;
}
