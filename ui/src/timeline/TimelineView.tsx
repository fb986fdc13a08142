// The timeline view's shell: loading and reloading, the header with its grouping, filters, search
// and tools, the notices, the empty states, the lane rows with their headers and lane menu, the
// undo list, the background picture and the saving of the view's settings.
import './timeline.css';
import '../annotations/annotations.css';
import { useCallback, useEffect, useMemo, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { on } from '../app/events';
import { convertFileSrc } from '../app/bridge';
import { ConfirmDialog } from '../annotations/ConfirmDialog';
import { codexCommands } from '../codex/commands';
import { codexStore, refreshCodex } from '../codex/codexStore';
import { imagesDirPath } from '../editor/pictureAddress';
import { eventArgs, timelineCommands } from './commands';
import {
  dateLine,
  DEFAULT_VIEW_SETTINGS,
  effectiveGrouping,
  formLanes,
  groupingChoices,
  linkedEntryIds,
  manuscriptList,
  readViewSettings,
  searchEvents,
  sortedPlotlines,
  uncoveredNotice,
  visibleEvents,
  type Lane,
  type ViewSettings,
} from './lanes';
import { PALETTE, PALETTE_COLOURS, type TimelineEvent, type TimelineMarker, type TimelinePlotline } from './records';
import { selectTimelineEvent, timelineStore } from './timelineStore';
import { pushUndo, reverse, type UndoEntry } from './undoList';
import { StoryOrder } from './StoryGrid';

const plural = (n: number) => (n === 1 ? '' : 's');
const isMac = () => typeof navigator !== 'undefined' && /mac/i.test(navigator.platform);
const undoShortcut = () => (isMac() ? '⌘Z' : 'Ctrl+Z');

// The settings that persist, as the JSON text compared against the last saved one.
const settingsText = (s: ViewSettings) => JSON.stringify({ density: s.density, groupBy: s.groupBy, viewMode: s.viewMode, background: s.background });

function legacyNotice(count: number): string {
  return `${count} event${count === 1 ? ' has' : 's have'} story-date text from an older version.`;
}

export function TimelineView() {
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const trashId = useStore(appState, (s) => s.trashId);
  const draftId = useStore(appState, (s) => s.draftId);
  const codexEntries = useStore(codexStore, (s) => s.codexEntries);
  const codexSections = useStore(codexStore, (s) => s.codexSections);
  const unitLabel = useStore(timelineStore, (s) => s.timelineUnitLabel);
  const calendar = useStore(timelineStore, (s) => s.timelineCalendar);
  const focusId = useStore(timelineStore, (s) => s.timelineFocusEventId);

  const [loading, setLoading] = useState(true);
  const [events, setEventsState] = useState<TimelineEvent[]>([]);
  const [plotlines, setPlotlinesState] = useState<TimelinePlotline[]>([]);
  const [markers, setMarkers] = useState<TimelineMarker[]>([]);
  const [settings, setSettings] = useState<ViewSettings>(DEFAULT_VIEW_SETTINGS);
  const [plotlineFilter, setPlotlineFilter] = useState<string | null>(null);
  const [entryFilter, setEntryFilter] = useState<string | null>(null);
  const [undoList, setUndoList] = useState<UndoEntry[]>([]);
  const [legacyCount, setLegacyCount] = useState(0);
  const [legacyHidden, setLegacyHidden] = useState(false);
  const [legacyBusy, setLegacyBusy] = useState(false);
  const [legacyResult, setLegacyResult] = useState<string | null>(null);
  const [menuFor, setMenuFor] = useState<{ id: string; x: number; y: number } | null>(null);
  const [uncoveredHidden, setUncoveredHidden] = useState(false);
  const [deleting, setDeleting] = useState<TimelinePlotline | null>(null);
  const [flashId, setFlashId] = useState<string | null>(null);

  const plotlinesRef = useRef(plotlines);
  plotlinesRef.current = plotlines;
  const lastSaved = useRef<string | null>(null);

  // The lists, mirrored into the shared store for the inspector's editor and the other views.
  const setEvents = useCallback((next: TimelineEvent[]) => {
    setEventsState(next);
    timelineStore.setState({ timelineEvents: next });
  }, []);
  const setPlotlines = useCallback((next: TimelinePlotline[]) => {
    setPlotlinesState(next);
    plotlinesRef.current = next;
    timelineStore.setState({ timelinePlotlines: next });
  }, []);
  const fetchEvents = useCallback(async () => setEvents(await timelineCommands.getTimelineEvents()), [setEvents]);
  const fetchPlotlines = useCallback(async () => setPlotlines(await timelineCommands.getTimelinePlotlines()), [setPlotlines]);
  const fetchMarkers = useCallback(async () => setMarkers(await timelineCommands.getTimelineMarkers()), []);

  // Opening: titles synced, then everything at once; saving is enabled after this.
  useEffect(() => {
    let live = true;
    void (async () => {
      await timelineCommands.syncTimelineEventTitles();
      const [ev, pl, mk, unit, cal, view] = await Promise.all([
        timelineCommands.getTimelineEvents(),
        timelineCommands.getTimelinePlotlines(),
        timelineCommands.getTimelineMarkers(),
        timelineCommands.getTimelineUnitLabel(),
        timelineCommands.getTimelineCalendar(),
        timelineCommands.getTimelineView(),
      ]);
      if (!live) return;
      setEvents(ev);
      setPlotlines(pl);
      setMarkers(mk);
      timelineStore.setState({ timelineUnitLabel: unit, timelineCalendar: cal });
      const read = readViewSettings(view);
      setSettings(read);
      lastSaved.current = settingsText(read);
      setLoading(false);
      const count = await timelineCommands.storyDateLabelCount();
      if (live) setLegacyCount(count);
    })();
    return () => {
      live = false;
    };
  }, [setEvents, setPlotlines]);

  useEffect(() => on('timeline-events-updated', () => void fetchEvents()), [fetchEvents]);

  // A changed set of document names brings the linked titles along.
  const namesKey = useMemo(() => documents.map((d) => `${d.id}=${d.name}`).join('|'), [documents]);
  const seenNames = useRef<string | null>(null);
  useEffect(() => {
    if (loading) return;
    if (seenNames.current === null || seenNames.current === namesKey) {
      seenNames.current = namesKey;
      return;
    }
    seenNames.current = namesKey;
    void timelineCommands.syncTimelineEventTitles().then((n) => {
      if (n > 0) void fetchEvents();
    });
  }, [namesKey, loading, fetchEvents]);

  // Saving the view settings 300 ms after the last change.
  useEffect(() => {
    if (loading) return;
    const text = settingsText(settings);
    if (text === lastSaved.current) return;
    const timer = window.setTimeout(() => {
      lastSaved.current = text;
      void timelineCommands.setTimelineView(JSON.parse(text)).catch(() => {});
    }, 300);
    return () => window.clearTimeout(timer);
  }, [settings, loading]);

  const visible = useMemo(() => visibleEvents(events, documents, trashId), [events, documents, trashId]);
  const choices = useMemo(() => groupingChoices(visible, codexSections, codexEntries), [visible, codexSections, codexEntries]);
  const grouping = effectiveGrouping(settings.groupBy, choices);
  const lanes = useMemo(() => formLanes(grouping, visible, plotlines, codexEntries), [grouping, visible, plotlines, codexEntries]);
  const laneOf = useMemo(() => {
    const map = new Map<string, Lane>();
    for (const lane of lanes) for (const e of lane.events) if (!map.has(e.id)) map.set(e.id, lane);
    return map;
  }, [lanes]);

  const uncovered = useMemo(
    () => (plotlines.length > 0 ? uncoveredNotice(manuscriptList(documents, draftId, trashId), documents, visible) : null),
    [plotlines.length, documents, draftId, trashId, visible],
  );

  const filtering = plotlineFilter !== null || entryFilter !== null;
  const matches = useCallback(
    (e: TimelineEvent) =>
      (plotlineFilter === null || e.plotline_id === plotlineFilter) && (entryFilter === null || linkedEntryIds(e).includes(entryFilter)),
    [plotlineFilter, entryFilter],
  );

  // Showing an event another view asked for, as a search result is shown.
  const focusEvent = useCallback((event: TimelineEvent) => {
    selectTimelineEvent(event);
    setFlashId(event.id);
    window.setTimeout(() => setFlashId((id) => (id === event.id ? null : id)), 1600);
    requestAnimationFrame(() => document.querySelector(`[data-event-id="${event.id}"]`)?.scrollIntoView({ block: 'center', inline: 'center' }));
  }, []);
  useEffect(() => {
    if (loading || !focusId) return;
    timelineStore.setState({ timelineFocusEventId: null });
    const event = events.find((e) => e.id === focusId);
    if (event) focusEvent(event);
  }, [focusId, loading, events, focusEvent]);

  const undo = useCallback(async () => {
    const entry = undoList[undoList.length - 1];
    if (!entry) return;
    setUndoList((list) => list.slice(0, -1));
    await reverse(entry, {
      plotlines: () => plotlinesRef.current,
      setPlotlines,
      putEvent: (e) => setEvents(events.map((x) => (x.id === e.id ? e : x))),
      fetchEvents,
      fetchMarkers,
      fetchPlotlines,
      moveEntry: async (id, type, index) => {
        try {
          await codexCommands.moveCodexEntry(id, type, index);
        } finally {
          await refreshCodex();
        }
      },
    });
  }, [undoList, events, setEvents, setPlotlines, fetchEvents, fetchMarkers, fetchPlotlines]);

  // Escape closes the lane menu; Command/Ctrl+Z undoes outside text fields.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setMenuFor(null);
      const target = e.target as HTMLElement | null;
      const inField = !!target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable);
      if ((e.metaKey || e.ctrlKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'z' && !inField) {
        e.preventDefault();
        void undo();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [undo]);

  // Plotline operations.
  const renameTimers = useRef(new Map<string, number>());
  const addPlotline = async () => {
    const color = PALETTE_COLOURS[plotlines.length % PALETTE_COLOURS.length];
    const made = await timelineCommands.createTimelinePlotline('New Plotline', color, null);
    setPlotlines([...plotlinesRef.current, made]);
    if (settings.groupBy !== 'plotline') setSettings((s) => ({ ...s, groupBy: 'plotline' }));
  };
  const renamePlotline = (id: string, name: string) => {
    setPlotlines(plotlinesRef.current.map((p) => (p.id === id ? { ...p, name } : p)));
    const timers = renameTimers.current;
    window.clearTimeout(timers.get(id));
    timers.set(
      id,
      window.setTimeout(() => {
        timers.delete(id);
        const current = plotlinesRef.current.find((p) => p.id === id);
        if (current) void timelineCommands.updateTimelinePlotline(current).catch(() => {});
      }, 500),
    );
  };
  const recolourPlotline = (id: string, color: string) => {
    const current = plotlinesRef.current.find((p) => p.id === id);
    setMenuFor(null);
    if (!current) return;
    const next = { ...current, color };
    setPlotlines(plotlinesRef.current.map((p) => (p.id === id ? next : p)));
    void timelineCommands.updateTimelinePlotline(next).catch(() => void fetchPlotlines());
  };
  const deletePlotline = async (plotline: TimelinePlotline) => {
    setDeleting(null);
    await timelineCommands.deleteTimelinePlotline(plotline.id);
    setPlotlines(plotlinesRef.current.filter((p) => p.id !== plotline.id));
    setEvents(events.map((e) => (e.plotline_id === plotline.id ? { ...e, plotline_id: null } : e)));
  };

  // A new event in a lane: after its last one, or where the story-order grid says.
  const addEvent = (lane: Lane, at?: { key: number; documentId: string | null }) => {
    const last = lane.events[lane.events.length - 1];
    const firstPlotline = sortedPlotlines(plotlines)[0];
    timelineStore.setState({
      newEventDefaultSortKey: at ? at.key : last ? Math.round(last.end_sort_key ?? last.story_sort_key) + 1 : 0,
      newEventLaneId: lane.kind === 'plotline' ? lane.id : lane.kind === 'entry' ? (firstPlotline?.id ?? null) : null,
      newEventEntryIds: lane.kind === 'entry' ? [lane.entryId] : [],
      newEventDocumentId: at ? at.documentId : null,
    });
    selectTimelineEvent('new');
  };

  // An event moved in the story-order grid: undoable, shown at once, saved, then fetched again.
  const moveEvent = async (before: TimelineEvent, after: TimelineEvent) => {
    setUndoList((list) => pushUndo(list, { kind: 'restore', label: `Move ${before.title}`, event: before }));
    setEvents(events.map((e) => (e.id === after.id ? after : e)));
    await timelineCommands.updateTimelineEvent(after.id, eventArgs(after)).catch(() => {});
    await fetchEvents();
  };

  const convertLegacy = async (intoPeriods: boolean) => {
    setLegacyBusy(true);
    try {
      const n = await timelineCommands.convertStoryDates(intoPeriods, PALETTE_COLOURS);
      setLegacyResult(intoPeriods ? `Turned ${n} story date${plural(n)} into periods.` : `Cleared ${n} story date${plural(n)}.`);
    } catch (error) {
      setLegacyResult(String(error));
    } finally {
      setLegacyBusy(false);
      setLegacyCount(0);
      await Promise.all([fetchEvents(), fetchMarkers()]);
    }
  };

  const close = () => appState.setState({ activeViewMode: 'editor' });

  if (loading) {
    return (
      <div className="timeline-view timeline-loading">
        <p>Loading the timeline…</p>
      </div>
    );
  }

  const empty = plotlines.length === 0 && visible.length === 0;
  const topUndo = undoList[undoList.length - 1];
  const background = settings.background;
  const imagesDir = imagesDirPath();
  const pictureSrc = background && imagesDir ? convertFileSrc(`${imagesDir.replace(/\/+$/, '')}/${background.file}`) : null;
  const menuPlotline = menuFor ? plotlines.find((p) => p.id === menuFor.id) : undefined;

  return (
    <div className={`timeline-view timeline-density-${settings.density}`} data-view-mode={settings.viewMode}>
      <header className="timeline-header">
        <h2>Timeline</h2>
        <div className="timeline-switch" role="group" aria-label="View">
          <button type="button" aria-pressed={settings.viewMode === 'time'} onClick={() => setSettings((s) => ({ ...s, viewMode: 'time' }))}>
            Timeline
          </button>
          <button type="button" aria-pressed={settings.viewMode === 'story'} onClick={() => setSettings((s) => ({ ...s, viewMode: 'story' }))}>
            Story order
          </button>
        </div>
        {!empty && (
          <>
            <label className="timeline-grouping">
              Lanes
              <select value={grouping} onChange={(e) => setSettings((s) => ({ ...s, groupBy: e.target.value }))}>
                {choices.map((c) => (
                  <option key={c.id} value={c.id}>
                    {c.label}
                  </option>
                ))}
              </select>
            </label>
            <div className="timeline-filters">
              {plotlines.length > 0 && (
                <span className="timeline-filter">
                  <select aria-label="Plotline filter" value={plotlineFilter ?? ''} onChange={(e) => setPlotlineFilter(e.target.value || null)}>
                    <option value="">All plotlines</option>
                    {sortedPlotlines(plotlines).map((p) => (
                      <option key={p.id} value={p.id}>
                        {p.name}
                      </option>
                    ))}
                  </select>
                  {plotlineFilter && (
                    <button type="button" title="Clear the plotline filter" onClick={() => setPlotlineFilter(null)}>
                      ×
                    </button>
                  )}
                </span>
              )}
              {codexEntries.length > 0 && (
                <span className="timeline-filter">
                  <select aria-label="Character filter" value={entryFilter ?? ''} onChange={(e) => setEntryFilter(e.target.value || null)}>
                    <option value="">Everyone</option>
                    {codexEntries.map((c) => (
                      <option key={c.id} value={c.id}>
                        {c.name}
                      </option>
                    ))}
                  </select>
                  {entryFilter && (
                    <button type="button" title="Clear the character filter" onClick={() => setEntryFilter(null)}>
                      ×
                    </button>
                  )}
                </span>
              )}
            </div>
            <EventSearch events={visible} laneOf={laneOf} unitLabel={unitLabel} calendar={calendar} onPick={focusEvent} />
            <div className="timeline-marks">
              <button
                type="button"
                className="timeline-undo"
                disabled={!topUndo}
                title={topUndo ? `Undo: ${topUndo.label} (${undoShortcut()})` : 'Nothing to undo'}
                onClick={() => void undo()}
              >
                Undo
              </button>
            </div>
          </>
        )}
        <div className="timeline-tools">
          <button type="button" onClick={() => void addPlotline()}>
            Add plotline
          </button>
        </div>
        <button type="button" className="timeline-close" title="Close the Timeline" aria-label="Close the Timeline" onClick={close}>
          ×
        </button>
      </header>

      {legacyCount > 0 && !legacyHidden && (
        <div className="timeline-notice" role="status">
          <span>{legacyNotice(legacyCount)}</span>
          <button type="button" disabled={legacyBusy} onClick={() => void convertLegacy(true)}>
            Turn into periods
          </button>
          <button type="button" disabled={legacyBusy} onClick={() => void convertLegacy(false)}>
            Clear
          </button>
          <button type="button" disabled={legacyBusy} onClick={() => setLegacyHidden(true)}>
            Not now
          </button>
        </div>
      )}
      {legacyResult && (
        <div className="timeline-notice" role="status">
          <span>{legacyResult}</span>
          <button type="button" title="Dismiss" onClick={() => setLegacyResult(null)}>
            ×
          </button>
        </div>
      )}

      {uncovered && !uncoveredHidden && (
        <div className="timeline-notice timeline-uncovered" role="status">
          <span>{uncovered.text}</span>
          <button type="button" onClick={() => setUncoveredHidden(true)}>
            Not now
          </button>
        </div>
      )}

      <div className="timeline-board">
        {background && pictureSrc && (
          <div className="timeline-background" aria-hidden="true">
            <img src={pictureSrc} alt="" style={{ filter: `blur(${background.blur}px)` }} />
            <div className="timeline-veil" data-dim={background.dim} style={{ opacity: background.dim / 100 }} />
          </div>
        )}
        {empty ? (
          <div className="timeline-empty">
            <h3>See the order your story happens in.</h3>
            <p>
              A plotline is one thread — the main story, a subplot, one character’s arc. Add the moments that matter to it, and check the
              sequence holds together without rereading the draft.
            </p>
            <button type="button" onClick={() => void addPlotline()}>
              Add Plotline
            </button>
          </div>
        ) : settings.viewMode === 'story' ? (
          <StoryOrder
            lanes={lanes}
            visible={visible}
            markers={markers}
            groupedByPlotline={grouping === 'plotline'}
            dimmed={(e) => filtering && !matches(e)}
            flashId={flashId}
            onAdd={(lane, key, documentId) => addEvent(lane, { key, documentId })}
            onMove={(before, after) => void moveEvent(before, after)}
          />
        ) : (
          <div className="timeline-lanes">
            {visible.length === 0 && settings.viewMode === 'time' && (
              <div className="timeline-nothing">
                <p>Nothing on the timeline yet.</p>
                <p className="timeline-hint">Double-click a plotline or use its add button, or use “Add from chapters”.</p>
              </div>
            )}
            {lanes.map((lane) => (
              <div
                key={lane.id}
                className={`timeline-lane${filtering && !lane.events.some(matches) ? ' timeline-dimmed' : ''}`}
                data-lane-id={lane.id}
                data-lane-kind={lane.kind}
              >
                {settings.viewMode === 'story' ? (
                  <div className="timeline-lane-header">
                    <span className="timeline-dot" style={{ background: lane.color }} />
                    <span className="timeline-lane-name">{lane.name}</span>
                  </div>
                ) : (
                  <LaneHeader
                    lane={lane}
                    onRename={renamePlotline}
                    onMenu={(id, x, y) => setMenuFor((m) => (m?.id === id ? null : { id, x, y }))}
                    onAddEvent={() => addEvent(lane)}
                  />
                )}
                <div className="timeline-track">
                  {lane.events.map((e) => (
                    <button
                      key={e.id}
                      type="button"
                      className={`timeline-event${flashId === e.id ? ' timeline-flash' : ''}${filtering && !matches(e) ? ' timeline-dimmed' : ''}`}
                      data-event-id={e.id}
                      title={dateLine(e, unitLabel, calendar)}
                      onClick={() => selectTimelineEvent(e)}
                    >
                      {e.title}
                    </button>
                  ))}
                </div>
              </div>
            ))}
          </div>
        )}
      </div>

      {menuFor && menuPlotline && (
        <LaneMenu
          x={menuFor.x}
          y={menuFor.y}
          onColour={(c) => recolourPlotline(menuPlotline.id, c)}
          onDelete={() => {
            setMenuFor(null);
            setDeleting(menuPlotline);
          }}
          onClose={() => setMenuFor(null)}
        />
      )}
      {deleting && (
        <ConfirmDialog title="Delete plotline" confirmLabel="Delete" onCancel={() => setDeleting(null)} onConfirm={() => void deletePlotline(deleting)}>
          <p>{`Delete the plotline "${deleting.name}"? Its events stay on the timeline, under "No plotline".`}</p>
        </ConfirmDialog>
      )}
      <span hidden data-marker-count={markers.length} />
    </div>
  );
}

function LaneHeader({
  lane,
  onRename,
  onMenu,
  onAddEvent,
}: {
  lane: Lane;
  onRename: (id: string, name: string) => void;
  onMenu: (id: string, x: number, y: number) => void;
  onAddEvent: () => void;
}) {
  const n = lane.events.length;
  const openMenu = (e: ReactMouseEvent<HTMLButtonElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    const x = Math.min(r.left, window.innerWidth - 230);
    const y = Math.min(r.bottom + 6, window.innerHeight - 190);
    onMenu(lane.id, x, y);
  };
  return (
    <div className="timeline-lane-header">
      {lane.kind !== 'none' && (
        <span className="timeline-grip" title="Drag to reorder">
          ⋮⋮
        </span>
      )}
      {lane.kind === 'plotline' ? (
        <>
          <button type="button" className="timeline-dot" title="Colour and more" style={{ background: lane.color }} onClick={openMenu} />
          <input className="timeline-lane-name" aria-label="Plotline name" value={lane.name} onChange={(e) => onRename(lane.id, e.target.value)} />
        </>
      ) : (
        <>
          <span className="timeline-dot" style={{ background: lane.color }} />
          <span className="timeline-lane-name">{lane.name}</span>
        </>
      )}
      <span className="timeline-count">{`${n} event${plural(n)}`}</span>
      {lane.kind !== 'none' && (
        <button type="button" title="Add event" aria-label="Add event" onClick={onAddEvent}>
          +
        </button>
      )}
      {lane.kind === 'plotline' && (
        <button type="button" title="More for this plotline" aria-label="More for this plotline" onClick={openMenu}>
          ⋯
        </button>
      )}
    </div>
  );
}

function LaneMenu({ x, y, onColour, onDelete, onClose }: { x: number; y: number; onColour: (c: string) => void; onDelete: () => void; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const outside = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node) && !(e.target as HTMLElement).closest?.('.timeline-dot, [title="More for this plotline"]')) onClose();
    };
    document.addEventListener('mousedown', outside);
    window.addEventListener('resize', onClose);
    return () => {
      document.removeEventListener('mousedown', outside);
      window.removeEventListener('resize', onClose);
    };
  }, [onClose]);
  return (
    <div ref={ref} className="timeline-lane-menu" role="menu" style={{ left: x, top: y }}>
      <div className="timeline-menu-label">Colour</div>
      <div className="timeline-swatches">
        {PALETTE.map((p) => (
          <button key={p.color} type="button" title={p.name} aria-label={p.name} style={{ background: p.color }} onClick={() => onColour(p.color)} />
        ))}
      </div>
      <button type="button" role="menuitem" onClick={onDelete}>
        Delete plotline…
      </button>
    </div>
  );
}

function EventSearch({
  events,
  laneOf,
  unitLabel,
  calendar,
  onPick,
}: {
  events: TimelineEvent[];
  laneOf: Map<string, Lane>;
  unitLabel: string;
  calendar: ReturnType<typeof timelineStore.getState>['timelineCalendar'];
  onPick: (e: TimelineEvent) => void;
}) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const results = useMemo(() => searchEvents(events, text), [events, text]);
  const showing = open && text.trim() !== '';
  const pick = (e: TimelineEvent) => {
    setText('');
    setHighlight(0);
    onPick(e);
  };
  return (
    <div className="timeline-search">
      <input
        type="search"
        placeholder="Find an event"
        aria-label="Find an event"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setHighlight(0);
          setOpen(true);
        }}
        onFocus={() => setOpen(true)}
        onBlur={() => window.setTimeout(() => setOpen(false), 150)}
        onKeyDown={(e) => {
          if (!showing) return;
          if (e.key === 'ArrowDown' && results.length) {
            e.preventDefault();
            setHighlight((h) => (h + 1) % results.length);
          } else if (e.key === 'ArrowUp' && results.length) {
            e.preventDefault();
            setHighlight((h) => (h - 1 + results.length) % results.length);
          } else if (e.key === 'Enter' && results[highlight]) {
            e.preventDefault();
            pick(results[highlight]);
          } else if (e.key === 'Escape') {
            setOpen(false);
            e.currentTarget.blur();
          }
        }}
      />
      {showing && (
        <ul className="timeline-search-results" role="listbox">
          {results.length === 0 && <li className="timeline-search-none">{`No event matches “${text.trim()}”.`}</li>}
          {results.map((e, i) => (
            <li
              key={e.id}
              role="option"
              aria-selected={i === highlight}
              onMouseDown={(ev) => {
                ev.preventDefault();
                pick(e);
              }}
            >
              <span className="timeline-dot" style={{ background: laneOf.get(e.id)?.color ?? '#8a8f98' }} />
              <span className="timeline-search-title">{e.title}</span>
              <span className="timeline-search-date">{dateLine(e, unitLabel, calendar)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
