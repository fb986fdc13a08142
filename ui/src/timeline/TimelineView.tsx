// The timeline view's shell: loading and reloading, the header, the notices, the empty states, the
// lane headers and lane menu, plotline and period operations, lane reordering, the undo list, the
// background picture, the keyboard and the saving of the view's settings. The lanes themselves
// are drawn by the board of the view mode shown.
import './timeline.css';
import '../annotations/annotations.css';
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { on } from '../app/events';
import { convertFileSrc } from '../app/bridge';
import { ConfirmDialog } from '../annotations/ConfirmDialog';
import { codexCommands } from '../codex/commands';
import { moveEntry } from '../codex/codexActions';
import { codexStore, refreshCodex } from '../codex/codexStore';
import { entryChoice } from '../codex/typeOptions';
import { editorCommands } from '../editor/commands';
import { imagesDirPath } from '../editor/pictureAddress';
import type { BoardHandle, BoardProps } from './boardProps';
import { eventArgs, timelineCommands } from './commands';
import { AddExistingDialog } from './AddExistingDialog';
import { clashToggleTitle } from './eventDetails';
import { EventSearch } from './EventSearch';
import { exporters, type ExportKind } from './exportMenu';
import { axisRange, clampScale, MAX_SCALE, MIN_SCALE, NAME_COLUMN, START_SCALE } from './geometry';
import { entryLaneMove, reorderedPlotlines, type LaneDrop } from './laneOrder';
import { LaneHeader, LaneLabel, LaneMenu } from './LaneHeader';
import { useDelayedSaves } from './leaveSaves';
import { StoryOrder } from './StoryGrid';
import { TimeBoard } from './TimeBoard';
import {
  completeCalendar,
  DEFAULT_VIEW_SETTINGS,
  effectiveGrouping,
  formLanes,
  groupingChoices,
  linkedEntryIds,
  manuscriptList,
  periodRange,
  readViewSettings,
  sortedPlotlines,
  uncoveredNotice,
  visibleEvents,
  type Lane,
  type TimelineBackground,
  type ViewSettings,
} from './lanes';
import { PALETTE_COLOURS, type TimelineEvent, type TimelineMarker, type TimelinePlotline } from './records';
import { SettingsPanel, type SettingsSection } from './SettingsPanel';
import type { TimelineCalendar } from './storyCalendar';
import { TimelineHeader } from './TimelineHeader';
import { selectTimelineEvent, timelineStore } from './timelineStore';
import { useEventDetails } from './useEventDetails';
import { useLaneDrag } from './useLaneDrag';
import { pushUndo, reverse, shiftFrom, type UndoEntry } from './undoList';

const plural = (n: number) => (n === 1 ? '' : 's');
const isMac = () => typeof navigator !== 'undefined' && /mac/i.test(navigator.platform);
const undoShortcut = () => (isMac() ? '⌘Z' : 'Ctrl+Z');
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

const SAVED_SHOWN_MS = 1500;
const AMBER = '#d4a853';

// The settings that persist, as the JSON text compared against the last saved one.
const settingsText = (s: ViewSettings) => JSON.stringify({ density: s.density, groupBy: s.groupBy, viewMode: s.viewMode, background: s.background });

function legacyNotice(count: number): string {
  return `${count} event${count === 1 ? ' has' : 's have'} story-date text from an older version.`;
}

function todayIso(): string {
  const d = new Date();
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

const inTextField = (target: EventTarget | null) => {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA' || el.isContentEditable);
};

export function TimelineView() {
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const trashId = useStore(appState, (s) => s.trashId);
  const draftId = useStore(appState, (s) => s.draftId);
  const codexEntries = useStore(codexStore, (s) => s.codexEntries);
  const codexSections = useStore(codexStore, (s) => s.codexSections);
  const typeOptions = useStore(codexStore, (s) => s.codexTypeOptions);
  const unitLabel = useStore(timelineStore, (s) => s.timelineUnitLabel);
  const calendar = useStore(timelineStore, (s) => s.timelineCalendar);
  const focusId = useStore(timelineStore, (s) => s.timelineFocusEventId);
  const selected = useStore(timelineStore, (s) => s.selectedTimelineEvent);

  const [loading, setLoading] = useState(true);
  const [events, setEventsState] = useState<TimelineEvent[]>([]);
  const [plotlines, setPlotlinesState] = useState<TimelinePlotline[]>([]);
  const [markers, setMarkers] = useState<TimelineMarker[]>([]);
  const [settings, setSettings] = useState<ViewSettings>(DEFAULT_VIEW_SETTINGS);
  const [scale, setScaleState] = useState(START_SCALE);
  const [plotlineFilter, setPlotlineFilter] = useState<string | null>(null);
  const [entryFilter, setEntryFilter] = useState<string | null>(null);
  const [readingOrderShown, setReadingOrderShown] = useState(false);
  const [clashFlagsShown, setClashFlagsShown] = useState(true);
  const [undoList, setUndoList] = useState<UndoEntry[]>([]);
  const [settingsSection, setSettingsSection] = useState<SettingsSection | null>(null);
  const [addingTo, setAddingTo] = useState<string | null>(null);
  const [legacyCount, setLegacyCount] = useState(0);
  const [legacyHidden, setLegacyHidden] = useState(false);
  const [legacyBusy, setLegacyBusy] = useState(false);
  const [legacyResult, setLegacyResult] = useState<string | null>(null);
  const [menuFor, setMenuFor] = useState<{ id: string; x: number; y: number } | null>(null);
  const [exportMenuOpen, setExportMenuOpen] = useState(false);
  const [exporting, setExporting] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  // The name of the file the last export wrote, until dismissed or the next export.
  const [exported, setExported] = useState<string | null>(null);
  const [uncoveredHidden, setUncoveredHidden] = useState(false);
  const [deleting, setDeleting] = useState<TimelinePlotline | null>(null);
  const [removingPeriod, setRemovingPeriod] = useState<TimelineMarker | null>(null);
  const [flashId, setFlashId] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);

  const eventsRef = useRef(events);
  eventsRef.current = events;
  const plotlinesRef = useRef(plotlines);
  plotlinesRef.current = plotlines;
  const markersRef = useRef(markers);
  markersRef.current = markers;
  const lastSaved = useRef<string | null>(null);
  const boardHandle = useRef<BoardHandle | null>(null);
  const boardRef = useRef<HTMLDivElement>(null);
  const pointerOverBoard = useRef(false);

  // The lists, mirrored into the shared store for the inspector's editor and the other views.
  const setEvents = useCallback((next: TimelineEvent[]) => {
    eventsRef.current = next;
    setEventsState(next);
    timelineStore.setState({ timelineEvents: next });
  }, []);
  const setPlotlines = useCallback((next: TimelinePlotline[]) => {
    setPlotlinesState(next);
    plotlinesRef.current = next;
    timelineStore.setState({ timelinePlotlines: next });
  }, []);
  const putMarkers = useCallback((next: TimelineMarker[]) => {
    markersRef.current = next;
    setMarkers(next);
  }, []);
  const fetchEvents = useCallback(async () => setEvents(await timelineCommands.getTimelineEvents()), [setEvents]);
  const fetchPlotlines = useCallback(async () => setPlotlines(await timelineCommands.getTimelinePlotlines()), [setPlotlines]);
  const fetchMarkers = useCallback(async () => putMarkers(await timelineCommands.getTimelineMarkers()), [putMarkers]);
  const setScale = useCallback((next: number) => setScaleState(clampScale(next)), []);

  // "Saved" shows for a while after each save.
  const savedTimer = useRef(0);
  const flashSaved = useCallback(() => {
    setSaved(true);
    window.clearTimeout(savedTimer.current);
    savedTimer.current = window.setTimeout(() => setSaved(false), SAVED_SHOWN_MS);
  }, []);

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
      putMarkers(mk);
      timelineStore.setState({ timelineUnitLabel: unit, timelineCalendar: cal });
      const read = readViewSettings(view);
      setSettings(read);
      lastSaved.current = settingsText(read);
      setLoading(false);
      const count = await timelineCommands.storyDateLabelCount();
      if (live) setLegacyCount(count);
      requestAnimationFrame(() => boardHandle.current?.fit());
    })();
    return () => {
      live = false;
    };
  }, [setEvents, setPlotlines, putMarkers]);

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

  // The view settings, the plotlines' names, the unit label and the calendar are saved a moment
  // after their last change, and at once when the view goes.
  const later = useDelayedSaves();
  useEffect(() => {
    if (loading) return;
    const text = settingsText(settings);
    later('view', 300, () => {
      if (text === lastSaved.current) return;
      lastSaved.current = text;
      flashSaved();
      return timelineCommands.setTimelineView(JSON.parse(text)).catch(() => {});
    });
  }, [settings, loading, flashSaved, later]);

  const visible = useMemo(() => visibleEvents(events, documents, trashId), [events, documents, trashId]);
  const choices = useMemo(() => groupingChoices(visible, codexSections, codexEntries), [visible, codexSections, codexEntries]);
  const grouping = effectiveGrouping(settings.groupBy, choices);
  const lanes = useMemo(
    () => formLanes(grouping, visible, plotlines, codexEntries, (entry) => entryChoice(entry, typeOptions)?.color ?? null),
    [grouping, visible, plotlines, codexEntries, typeOptions],
  );
  const laneOf = useMemo(() => {
    const map = new Map<string, Lane>();
    for (const lane of lanes) for (const e of lane.events) if (!map.has(e.id)) map.set(e.id, lane);
    return map;
  }, [lanes]);
  const entriesById = useMemo(() => new Map(codexEntries.map((e) => [e.id, e])), [codexEntries]);
  const firstPlotline = sortedPlotlines(plotlines)[0] as TimelinePlotline | undefined;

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

  // People, reading numbers, places and clashes of the visible events.
  const details = useEventDetails(visible);
  const clashCount = details.clashes.size;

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

  const addUndo = useCallback((entry: UndoEntry) => setUndoList((list) => pushUndo(list, entry)), []);
  const undo = useCallback(async () => {
    const entry = undoList[undoList.length - 1];
    if (!entry) return;
    setUndoList((list) => list.slice(0, -1));
    await reverse(entry, {
      plotlines: () => plotlinesRef.current,
      setPlotlines,
      putEvent: (e) => setEvents(eventsRef.current.map((x) => (x.id === e.id ? e : x))),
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
  }, [undoList, setEvents, setPlotlines, fetchEvents, fetchMarkers, fetchPlotlines]);

  const zoom = useCallback(
    (factor: number) => {
      if (boardHandle.current) boardHandle.current.zoom(factor);
      else setScale(scale * factor);
    },
    [scale, setScale],
  );
  const fit = useCallback(() => boardHandle.current?.fit(), []);

  // Escape closes the popups; Command/Ctrl+Z undoes outside text fields; with the pointer over the
  // time board, Command/Ctrl with + or = zooms in, - or _ out, and 0 fits.
  const viewMode = settings.viewMode;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        setMenuFor(null);
        setExportMenuOpen(false);
      }
      const command = e.metaKey || e.ctrlKey;
      if (command && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'z' && !inTextField(e.target)) {
        e.preventDefault();
        void undo();
        return;
      }
      if (!command || !pointerOverBoard.current || viewMode !== 'time') return;
      const factor = e.key === '+' || e.key === '=' ? 1.5 : e.key === '-' || e.key === '_' ? 1 / 1.5 : null;
      if (factor !== null) {
        e.preventDefault();
        zoom(factor);
      } else if (e.key === '0') {
        e.preventDefault();
        fit();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [undo, zoom, fit, viewMode]);

  const { gripDown, rowClass } = useLaneDrag(boardRef, (laneId, drop) => dropLaneRef.current(laneId, drop));
  const dropLaneRef = useRef<(laneId: string, drop: LaneDrop) => void>(() => {});

  // Plotline operations.
  // The plotline just added, whose name takes the keys for typing over.
  const [namingPlotline, setNamingPlotline] = useState<string | null>(null);
  const addPlotline = async () => {
    const color = PALETTE_COLOURS[plotlinesRef.current.length % PALETTE_COLOURS.length];
    try {
      const made = await timelineCommands.createTimelinePlotline('New Plotline', color, null);
      setPlotlines([...plotlinesRef.current, made]);
      setNamingPlotline(made.id);
      if (settings.groupBy !== 'plotline') setSettings((s) => ({ ...s, groupBy: 'plotline' }));
    } catch (error) {
      setProblem(errorText(error));
    }
  };
  const renamePlotline = (id: string, name: string) => {
    setPlotlines(plotlinesRef.current.map((p) => (p.id === id ? { ...p, name } : p)));
    later(`plotline ${id}`, 500, () => {
      const current = plotlinesRef.current.find((p) => p.id === id);
      return current && timelineCommands.updateTimelinePlotline(current).catch(() => {});
    });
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
    try {
      await timelineCommands.deleteTimelinePlotline(plotline.id);
    } catch (error) {
      setProblem(errorText(error));
      return;
    }
    setPlotlines(plotlinesRef.current.filter((p) => p.id !== plotline.id));
    setEvents(eventsRef.current.map((e) => (e.plotline_id === plotline.id ? { ...e, plotline_id: null } : e)));
  };

  // Reordering lanes: plotlines get the positions 0, 1, 2 … saved one after another; a codex
  // entry moves within its section.
  const dropLane = (laneId: string, drop: LaneDrop) => {
    if (grouping === 'plotline') {
      const before = plotlinesRef.current;
      const after = reorderedPlotlines(before, laneId, drop);
      if (!after) return;
      const name = before.find((p) => p.id === laneId)?.name ?? '';
      addUndo({ kind: 'plotlineOrder', label: `Move ${name}`, positions: before.map((p) => ({ id: p.id, position: p.position })) });
      const changed = new Map(before.map((p) => [p.id, p.position]));
      setPlotlines(after);
      void (async () => {
        try {
          for (const p of after) if (changed.get(p.id) !== p.position) await timelineCommands.updateTimelinePlotline(p);
        } catch {
          await fetchPlotlines();
        }
      })();
      return;
    }
    const moved = entryLaneMove(
      codexEntries,
      lanes.filter((l) => l.kind === 'entry').map((l) => l.id),
      laneId,
      drop,
    );
    const entry = entriesById.get(laneId);
    if (!moved || !entry) return;
    addUndo({ kind: 'entryOrder', label: `Move ${entry.name}`, entryId: entry.id, entryType: entry.entry_type, index: moved.earlierIndex });
    void moveEntry(entry.id, moved.drop);
  };
  dropLaneRef.current = dropLane;

  // A moved or resized event from the board: the undo entry, the screen at once, then storage.
  const moveEvent = useCallback(
    (before: TimelineEvent, after: TimelineEvent, kind: 'Move' | 'Resize') => {
      addUndo({ kind: 'restore', label: `${kind} ${before.title}`, event: before });
      setEvents(eventsRef.current.map((e) => (e.id === after.id ? after : e)));
      // A new lane or chapter sends every field and fetches the events again; a new place on the
      // axis sends only the keys.
      if (after.plotline_id !== before.plotline_id || after.document_id !== before.document_id) {
        void timelineCommands.updateTimelineEvent(after.id, eventArgs(after)).then(fetchEvents, fetchEvents);
        return;
      }
      void timelineCommands.updateTimelineEventSortKey(after.id, after.story_sort_key, after.end_sort_key).catch(() => fetchEvents());
    },
    [addUndo, setEvents, fetchEvents],
  );

  // A new event handed to the inspector's editor.
  const addEventAt = useCallback(
    (lane: Lane, key: number, documentId: string | null = null) => {
      timelineStore.setState({
        newEventDefaultSortKey: key,
        newEventLaneId: lane.kind === 'plotline' ? lane.id : lane.kind === 'entry' ? (firstPlotline?.id ?? null) : null,
        newEventEntryIds: lane.kind === 'entry' ? [lane.entryId] : [],
        newEventDocumentId: documentId,
      });
      selectTimelineEvent('new');
    },
    [firstPlotline],
  );
  const addEvent = (lane: Lane) => {
    const latest = lane.events.reduce((m, e) => Math.max(m, e.story_sort_key), -Infinity);
    addEventAt(lane, lane.events.length > 0 ? latest + 1 : 0);
  };

  // Periods.
  const dataMiddle = () => {
    const range = axisRange(
      visible.map((e) => ({ start: e.story_sort_key, end: e.end_sort_key })),
      markersRef.current.map((m) => ({ start: m.start_key, end: m.end_key })),
    );
    return (range.dataMin + range.dataMax) / 2;
  };
  const saveMarker = (next: TimelineMarker) => {
    putMarkers(markersRef.current.map((m) => (m.id === next.id ? next : m)));
    void timelineCommands
      .updateTimelineMarker(next.id, next.label, next.start_key, next.end_key, next.color)
      .then(flashSaved, () => void fetchMarkers());
  };
  const markerById = (id: string) => markersRef.current.find((m) => m.id === id);
  const periods = {
    add: async () => {
      try {
        const made = await timelineCommands.createTimelineMarker('New period', Math.round(dataMiddle()), null, AMBER);
        putMarkers([...markersRef.current, made]);
        flashSaved();
      } catch (error) {
        setProblem(errorText(error));
      }
    },
    rename: (id: string, label: string) => {
      const m = markerById(id);
      if (m) saveMarker({ ...m, label });
    },
    setRange: (id: string, start: number, end: number | null) => {
      const m = markerById(id);
      if (!m) return;
      const range = periodRange(start, end);
      saveMarker({ ...m, start_key: range.start, end_key: range.end, draw_band: range.end !== null });
    },
    recolour: (id: string, color: string) => {
      const m = markerById(id);
      if (m) saveMarker({ ...m, color });
    },
    remove: (id: string) => setRemovingPeriod(markerById(id) ?? null),
  };
  const removePeriod = async (marker: TimelineMarker) => {
    setRemovingPeriod(null);
    putMarkers(markersRef.current.filter((m) => m.id !== marker.id));
    await timelineCommands.deleteTimelineMarker(marker.id).catch(() => fetchMarkers());
  };

  const changeUnitLabel = (label: string) => {
    timelineStore.setState({ timelineUnitLabel: label });
    later('unit', 500, () => timelineCommands.setTimelineUnitLabel(label.trim() || 'Day').then(flashSaved, () => {}));
  };
  const changeCalendar = (next: TimelineCalendar) => {
    const completed = completeCalendar(timelineStore.getState().timelineCalendar, next, eventsRef.current, todayIso());
    timelineStore.setState({ timelineCalendar: completed });
    later('calendar', 500, () => timelineCommands.setTimelineCalendar(completed).then(flashSaved, () => {}));
  };
  useEffect(() => () => window.clearTimeout(savedTimer.current), []);

  // Moves everything at or after the cut-off.
  const shift = async (fromKey: number, delta: number) => {
    return shiftFrom(fromKey, delta, eventsRef.current, markersRef.current, { addUndo, fetchEvents, fetchMarkers });
  };

  // The background picture: uploaded into the book, keeping the veil and blur it had.
  const chooseBackground = async (path: string) => {
    try {
      const file = await editorCommands.uploadImage(path);
      setSettings((s) => ({ ...s, background: { file, dim: s.background?.dim ?? 55, blur: s.background?.blur ?? 0 } }));
    } catch (error) {
      setProblem(`That picture couldn't be used: ${errorText(error)}`);
    }
  };
  const setBackground = (background: TimelineBackground | null) => setSettings((s) => ({ ...s, background }));

  const runExport = async (kind: ExportKind) => {
    const exporter = exporters[kind];
    if (!exporter || exporting) return;
    setExporting(true);
    setProblem(null);
    setExported(null);
    try {
      const written = await exporter({
        lanes,
        visible,
        markers,
        calendar,
        unitLabel,
        scale,
        readingOrderShown,
        clashFlagsShown,
        plotlineFilterName: plotlines.find((p) => p.id === plotlineFilter)?.name ?? null,
        entryFilterName: entriesById.get(entryFilter ?? '')?.name ?? null,
        density: settings.density,
        details,
        ...(boardHandle.current?.frame?.() ?? { nameColumn: NAME_COLUMN.start, boardWidth: boardRef.current?.clientWidth ?? 0, laneHeights: {} }),
      });
      if (written) setExported(written.slice(written.lastIndexOf('/') + 1));
    } catch (error) {
      setProblem(errorText(error));
    } finally {
      setExporting(false);
    }
  };

  const convertLegacy = async (intoPeriods: boolean) => {
    setLegacyBusy(true);
    try {
      const n = await timelineCommands.convertStoryDates(intoPeriods, PALETTE_COLOURS);
      setLegacyResult(intoPeriods ? `Turned ${n} story date${plural(n)} into periods.` : `Cleared ${n} story date${plural(n)}.`);
    } catch (error) {
      setLegacyResult(errorText(error));
    } finally {
      setLegacyBusy(false);
      setLegacyCount(0);
      await Promise.all([fetchEvents(), fetchMarkers()]);
    }
  };

  const close = () => appState.setState({ activeViewMode: 'editor' });

  const laneHeader = (lane: Lane) =>
    viewMode === 'story' ? (
      <LaneLabel lane={lane} />
    ) : (
      <LaneHeader
        lane={lane}
        entry={lane.kind === 'entry' ? entriesById.get(lane.entryId) : undefined}
        onRename={renamePlotline}
        takeKeys={lane.id === namingPlotline}
        onMenu={(id, x, y) => setMenuFor((m) => (m?.id === id ? null : { id, x, y }))}
        onAddEvent={() => addEvent(lane)}
        onAddExisting={() => setAddingTo(lane.id)}
        gripDown={gripDown(lane.id)}
      />
    );
  const boardProps: BoardProps = {
    lanes,
    visible,
    markers,
    calendar,
    unitLabel,
    density: settings.density,
    filtering,
    matches,
    readingOrderShown,
    clashFlagsShown,
    selectedId: selected && selected !== 'new' ? selected.id : null,
    flashId,
    scale,
    setScale,
    handle: boardHandle,
    groupedByPlotline: grouping === 'plotline',
    openEvent: selectTimelineEvent,
    addEventAt,
    moveEvent,
    laneHeader,
    laneRowClass: rowClass,
    openPeriods: () => setSettingsSection('markers'),
  };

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
  const addingPlotline = addingTo ? plotlines.find((p) => p.id === addingTo) : undefined;

  return (
    <div className={`timeline-view timeline-density-${settings.density}`} data-view-mode={viewMode} data-tour="timeline-view">
      <TimelineHeader
        empty={empty}
        viewMode={viewMode}
        setViewMode={(mode) => setSettings((s) => ({ ...s, viewMode: mode }))}
        grouping={grouping}
        choices={choices}
        setGrouping={(id) => setSettings((s) => ({ ...s, groupBy: id }))}
        plotlines={sortedPlotlines(plotlines)}
        plotlineFilter={plotlineFilter}
        setPlotlineFilter={setPlotlineFilter}
        entries={codexEntries}
        entryFilter={entryFilter}
        setEntryFilter={setEntryFilter}
        search={<EventSearch events={visible} laneOf={laneOf} unitLabel={unitLabel} calendar={calendar} onPick={focusEvent} />}
        canZoomIn={scale < MAX_SCALE}
        canZoomOut={scale > MIN_SCALE}
        zoom={zoom}
        fit={fit}
        readingOrderShown={readingOrderShown}
        toggleReadingOrder={() => setReadingOrderShown((v) => !v)}
        clashCount={clashCount}
        clashTitle={clashToggleTitle(clashCount, clashFlagsShown)}
        clashFlagsShown={clashFlagsShown}
        toggleClashFlags={() => setClashFlagsShown((v) => !v)}
        undoTitle={topUndo ? `Undo: ${topUndo.label} (${undoShortcut()})` : null}
        undo={() => void undo()}
        addPlotline={() => void addPlotline()}
        openSettings={() => setSettingsSection('display')}
        exporting={exporting}
        exportMenuOpen={exportMenuOpen}
        setExportMenuOpen={setExportMenuOpen}
        runExport={(kind) => void runExport(kind)}
        close={close}
      />

      {legacyCount > 0 && !legacyHidden && (
        <Notice>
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
        </Notice>
      )}
      {legacyResult && (
        <Notice onDismiss={() => setLegacyResult(null)}>
          <span>{legacyResult}</span>
        </Notice>
      )}
      {uncovered && !uncoveredHidden && (
        <Notice className="timeline-uncovered">
          <span>{uncovered.text}</span>
          {firstPlotline && (
            <button type="button" onClick={() => setAddingTo(firstPlotline.id)}>
              {uncovered.scenesOnly ? 'Add from scenes' : 'Add from chapters'}
            </button>
          )}
          <button type="button" onClick={() => setUncoveredHidden(true)}>
            Not now
          </button>
        </Notice>
      )}
      {exporting && (
        <Notice>
          <span>Preparing the export…</span>
        </Notice>
      )}
      {exported && (
        <Notice className="timeline-exported" onDismiss={() => setExported(null)}>
          <span>{`Exported to ${exported}.`}</span>
        </Notice>
      )}
      {problem && (
        <Notice className="timeline-problem" onDismiss={() => setProblem(null)}>
          <span>{problem}</span>
        </Notice>
      )}

      <div
        ref={boardRef}
        className="timeline-board"
        onPointerEnter={() => (pointerOverBoard.current = true)}
        onPointerLeave={() => (pointerOverBoard.current = false)}
      >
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
        ) : (
          <>
            {visible.length === 0 && viewMode === 'time' && (
              <div className="timeline-nothing">
                <p>Nothing on the timeline yet.</p>
                <p className="timeline-hint">Double-click a plotline or use its add button, or use “Add from chapters”.</p>
              </div>
            )}
            {viewMode === 'story' ? <StoryOrder {...boardProps} /> : <TimeBoard {...boardProps} details={details} />}
          </>
        )}
      </div>

      {settingsSection && (
        <SettingsPanel
          section={settingsSection}
          setSection={setSettingsSection}
          close={() => setSettingsSection(null)}
          saved={saved}
          density={settings.density}
          setDensity={(density) => setSettings((s) => ({ ...s, density }))}
          background={background}
          backgroundSrc={pictureSrc}
          chooseBackground={(path) => void chooseBackground(path)}
          setBackground={setBackground}
          unitLabel={unitLabel}
          changeUnitLabel={changeUnitLabel}
          calendar={calendar}
          changeCalendar={changeCalendar}
          markers={markers}
          periods={periods}
          shift={shift}
        />
      )}
      {menuFor && menuPlotline && (
        <LaneMenu
          x={menuFor.x}
          y={menuFor.y}
          onColour={(c) => recolourPlotline(menuPlotline.id, c)}
          onAddExisting={() => {
            setMenuFor(null);
            setAddingTo(menuPlotline.id);
          }}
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
      {removingPeriod && (
        <ConfirmDialog title="Delete period" confirmLabel="Delete" onCancel={() => setRemovingPeriod(null)} onConfirm={() => void removePeriod(removingPeriod)}>
          <p>{`Delete the period "${removingPeriod.label || 'this period'}"? Events aren't affected.`}</p>
        </ConfirmDialog>
      )}
      {addingPlotline && (
        <AddExistingDialog
          plotline={addingPlotline}
          events={events}
          plotlines={plotlines}
          calendar={calendar}
          onAdded={(updated, created) => {
            const moved = new Map(updated.map((e) => [e.id, e]));
            setEvents([...eventsRef.current.map((e) => moved.get(e.id) ?? e), ...created]);
            setAddingTo(null);
            requestAnimationFrame(() => boardHandle.current?.fit());
          }}
          onClose={() => setAddingTo(null)}
        />
      )}
    </div>
  );
}

function Notice({ children, className, onDismiss }: { children: ReactNode; className?: string; onDismiss?: () => void }) {
  return (
    <div className={`timeline-notice${className ? ` ${className}` : ''}`} role="status">
      {children}
      {onDismiss && (
        <button type="button" title="Dismiss" aria-label="Dismiss" onClick={onDismiss}>
          ×
        </button>
      )}
    </div>
  );
}
