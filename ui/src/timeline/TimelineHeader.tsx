// The timeline's title bar: the view switch, the grouping, the filters, the search, the zoom group,
// the marks group and the tools, with the groups that lack room moved into an overflow menu one
// level at a time.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { DropDown } from '../app/DropDown';
import type { CodexEntry } from '../codex/records';
import { EXPORT_CHOICES, exporters, type ExportKind } from './exportMenu';
import type { ViewModeChoice } from './lanes';
import type { TimelinePlotline } from './records';

// The groups in the order they leave the bar when it lacks room.
const OVERFLOW_ORDER = ['marks', 'grouping', 'zoom', 'filters', 'search'] as const;
type Group = (typeof OVERFLOW_ORDER)[number];
const levelOf = (group: Group) => OVERFLOW_ORDER.indexOf(group) + 1;

export interface TimelineHeaderProps {
  // No plotlines and no visible events: only the view switch and the tools without the export.
  empty: boolean;
  viewMode: ViewModeChoice;
  setViewMode: (mode: ViewModeChoice) => void;
  grouping: string;
  choices: { id: string; label: string }[];
  setGrouping: (id: string) => void;
  plotlines: TimelinePlotline[];
  plotlineFilter: string | null;
  setPlotlineFilter: (id: string | null) => void;
  entries: CodexEntry[];
  entryFilter: string | null;
  setEntryFilter: (id: string | null) => void;
  search: ReactNode;
  canZoomIn: boolean;
  canZoomOut: boolean;
  zoom: (factor: number) => void;
  fit: () => void;
  readingOrderShown: boolean;
  toggleReadingOrder: () => void;
  clashCount: number;
  clashTitle: string;
  clashFlagsShown: boolean;
  toggleClashFlags: () => void;
  undoTitle: string | null;
  undo: () => void;
  addPlotline: () => void;
  openSettings: () => void;
  exporting: boolean;
  exportMenuOpen: boolean;
  setExportMenuOpen: (open: boolean) => void;
  runExport: (kind: ExportKind) => void;
  close: () => void;
}

// How many groups have to leave the bar: raised while its content overflows, started again from
// none when its width or content changes.
function useOverflowLevel(ref: React.RefObject<HTMLElement | null>, contentKey: string): number {
  const [level, setLevel] = useState(0);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setWidth(el.clientWidth));
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  useLayoutEffect(() => setLevel(0), [width, contentKey]);
  useLayoutEffect(() => {
    const el = ref.current;
    // The close button stands last, pushed to the right edge; past it, the bar lacks room.
    const last = el?.lastElementChild;
    if (!el || !last || level >= OVERFLOW_ORDER.length) return;
    if (last.getBoundingClientRect().right > el.getBoundingClientRect().right + 0.5) setLevel(level + 1);
  });
  return level;
}

export function TimelineHeader(p: TimelineHeaderProps) {
  const ref = useRef<HTMLElement>(null);
  const contentKey = [p.empty, p.viewMode, p.clashCount > 0, p.plotlines.length > 0, p.entries.length > 0, !!p.plotlineFilter, !!p.entryFilter].join();
  const level = useOverflowLevel(ref, contentKey);
  const [moreOpen, setMoreOpen] = useState(false);
  const moreRef = useRef<HTMLDivElement>(null);
  const exportRef = useRef<HTMLDivElement>(null);
  useClickOutside(moreRef, moreOpen, () => setMoreOpen(false));
  useClickOutside(exportRef, p.exportMenuOpen, () => p.setExportMenuOpen(false));
  useEffect(() => {
    if (level === 0) setMoreOpen(false);
  }, [level]);
  const inBar = (group: Group) => levelOf(group) > level;
  const zoomOff = p.viewMode === 'story';

  const groups: Record<Group, ReactNode> = {
    grouping: (
      <span className="timeline-grouping" key="grouping">
        Lanes
        <DropDown label="Lanes" choices={p.choices} value={p.grouping} placeholder="Plotlines" onPick={p.setGrouping} />
      </span>
    ),
    filters: (
      <div className="timeline-filters" key="filters">
        {p.plotlines.length > 0 && (
          <span className="timeline-filter">
            <DropDown
              label="Plotline filter"
              choices={p.plotlines.map((pl) => ({ id: pl.id, label: pl.name, colour: pl.color }))}
              value={p.plotlineFilter}
              placeholder="All plotlines"
              onPick={p.setPlotlineFilter}
            />
            {p.plotlineFilter && (
              <button type="button" title="Clear the plotline filter" aria-label="Clear the plotline filter" onClick={() => p.setPlotlineFilter(null)}>
                ×
              </button>
            )}
          </span>
        )}
        {p.entries.length > 0 && (
          <span className="timeline-filter">
            <DropDown
              label="Character filter"
              choices={p.entries.map((c) => ({ id: c.id, label: c.name }))}
              value={p.entryFilter}
              placeholder="Everyone"
              onPick={p.setEntryFilter}
            />
            {p.entryFilter && (
              <button type="button" title="Clear the character filter" aria-label="Clear the character filter" onClick={() => p.setEntryFilter(null)}>
                ×
              </button>
            )}
          </span>
        )}
      </div>
    ),
    search: (
      <div className="timeline-search-group" key="search">
        {p.search}
      </div>
    ),
    zoom: (
      <div className="timeline-zoom" role="group" aria-label="Zoom" key="zoom">
        <button type="button" title="Zoom out (Ctrl -)" aria-label="Zoom out (Ctrl -)" disabled={zoomOff || !p.canZoomOut} onClick={() => p.zoom(1 / 1.5)}>
          −
        </button>
        <button type="button" title="Fit the whole story (Ctrl 0)" disabled={zoomOff} onClick={p.fit}>
          Fit
        </button>
        <button type="button" title="Zoom in (Ctrl +)" aria-label="Zoom in (Ctrl +)" disabled={zoomOff || !p.canZoomIn} onClick={() => p.zoom(1.5)}>
          +
        </button>
      </div>
    ),
    marks: (
      <div className="timeline-marks" key="marks">
        <button
          type="button"
          className="timeline-reading-order"
          aria-pressed={p.readingOrderShown}
          title="Reading order — each event numbered by its chapter's place in the book, so a flashback shows as a number out of sequence"
          onClick={p.toggleReadingOrder}
        >
          1·2·3
        </button>
        {p.clashCount > 0 && (
          <button
            type="button"
            className="timeline-clash-toggle"
            aria-pressed={p.clashFlagsShown}
            title={p.clashTitle}
            onClick={p.toggleClashFlags}
          >
            {`⚠ ${p.clashCount}`}
          </button>
        )}
        <button type="button" className="timeline-undo" disabled={!p.undoTitle} title={p.undoTitle ?? 'Nothing to undo'} onClick={p.undo}>
          Undo
        </button>
      </div>
    ),
  };
  const barOrder: Group[] = ['grouping', 'filters', 'search', 'zoom', 'marks'];
  const overflowed = p.empty ? [] : barOrder.filter((g) => !inBar(g));

  return (
    <header ref={ref} className="timeline-header" data-overflow-level={level}>
      <h2>Timeline</h2>
      <div className="timeline-switch" role="group" aria-label="View">
        <button type="button" aria-pressed={p.viewMode === 'time'} onClick={() => p.setViewMode('time')}>
          Timeline
        </button>
        <button type="button" aria-pressed={p.viewMode === 'story'} onClick={() => p.setViewMode('story')}>
          Story order
        </button>
      </div>
      {!p.empty && barOrder.filter(inBar).map((g) => groups[g])}
      {overflowed.length > 0 && (
        <div className="timeline-more" ref={moreRef}>
          <button type="button" title="More" aria-label="More" aria-expanded={moreOpen} onClick={() => setMoreOpen(!moreOpen)}>
            ⋯
          </button>
          {moreOpen && <div className="timeline-more-menu">{overflowed.map((g) => groups[g])}</div>}
        </div>
      )}
      <div className="timeline-tools">
        <button type="button" onClick={p.addPlotline}>
          Add plotline
        </button>
        <button type="button" title="Timeline settings" onClick={p.openSettings}>
          Settings
        </button>
        {!p.empty && (
          <div className="timeline-export" ref={exportRef}>
            <button type="button" disabled={p.exporting} aria-expanded={p.exportMenuOpen} onClick={() => p.setExportMenuOpen(!p.exportMenuOpen)}>
              Export…
            </button>
            {p.exportMenuOpen && (
              <div className="timeline-export-menu" role="menu">
                {EXPORT_CHOICES.map((c) => (
                  <button
                    key={c.kind}
                    type="button"
                    role="menuitem"
                    disabled={!exporters[c.kind]}
                    onClick={() => {
                      p.setExportMenuOpen(false);
                      p.runExport(c.kind);
                    }}
                  >
                    {c.label}
                  </button>
                ))}
              </div>
            )}
          </div>
        )}
      </div>
      <button type="button" className="timeline-close" title="Close the Timeline" aria-label="Close the Timeline" onClick={p.close}>
        ×
      </button>
    </header>
  );
}

// Closes a popup on a press outside it.
function useClickOutside(ref: React.RefObject<HTMLElement | null>, open: boolean, close: () => void) {
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const down = (e: MouseEvent) => {
      if (ref.current && !ref.current.contains(e.target as Node)) closeRef.current();
    };
    document.addEventListener('mousedown', down);
    return () => document.removeEventListener('mousedown', down);
  }, [ref, open]);
}
