// "On the timeline" in a document's Synopsis tab: the events linked to the document or to one of
// its direct children, each leading to the timeline.
import './eventEditor.css';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { on } from '../app/events';
import { timelineCommands } from './commands';
import { dateLine, NONE_LANE_COLOUR } from './lanes';
import type { TimelineEvent, TimelinePlotline } from './records';
import type { TimelineCalendar } from './storyCalendar';
import { timelineStore } from './timelineStore';

export interface TimelineRow {
  id: string;
  title: string;
  color: string;
  meta: string;
}

export function documentTimelineRows(
  docId: string,
  docs: readonly Doc[],
  fetched: { events: readonly TimelineEvent[]; plotlines: readonly TimelinePlotline[]; calendar: TimelineCalendar; unitLabel: string },
): TimelineRow[] {
  const own = new Set([docId, ...docs.filter((d) => d.parent_id === docId).map((d) => d.id)]);
  const plotlines = new Map(fetched.plotlines.map((p) => [p.id, p]));
  return fetched.events
    .filter((e) => e.document_id !== null && own.has(e.document_id))
    .sort((a, b) => a.story_sort_key - b.story_sort_key)
    .map((e) => {
      const plotline = e.plotline_id ? plotlines.get(e.plotline_id) : undefined;
      return {
        id: e.id,
        title: e.title,
        color: plotline?.color ?? NONE_LANE_COLOUR,
        meta: `${dateLine(e, fetched.unitLabel, fetched.calendar)} · ${plotline?.name ?? 'No plotline'}`,
      };
    });
}

type Fetched = Parameters<typeof documentTimelineRows>[2] & { docId: string };

export function OnTheTimeline({ doc }: { doc: Doc }) {
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const viewMode = useStore(appState, (s) => s.activeViewMode);
  const [fetched, setFetched] = useState<Fetched | null>(null);
  const current = useRef(doc.id);
  current.current = doc.id;

  const load = useCallback(async (docId: string) => {
    const [events, plotlines, calendar, unitLabel] = await Promise.all([
      timelineCommands.getTimelineEvents(),
      timelineCommands.getTimelinePlotlines(),
      timelineCommands.getTimelineCalendar(),
      timelineCommands.getTimelineUnitLabel(),
    ]);
    // An answer for a document that is no longer the active one is dropped.
    if (current.current === docId) setFetched({ docId, events, plotlines, calendar, unitLabel });
  }, []);

  useEffect(() => {
    setFetched(null);
    if (viewMode !== 'timeline') void load(doc.id);
  }, [doc.id, viewMode, load]);
  useEffect(() => on('timeline-events-updated', () => void load(current.current)), [load]);

  if (!fetched || fetched.docId !== doc.id) return null;
  const rows = documentTimelineRows(doc.id, documents, fetched);
  if (rows.length === 0) return null;
  return (
    <section className="timeline-on-list" data-testid="on-the-timeline">
      <h4>On the timeline</h4>
      {rows.map((row) => (
        <button
          key={row.id}
          type="button"
          className="timeline-on-row"
          title="Show on the Timeline"
          onClick={() => {
            timelineStore.setState({ timelineFocusEventId: row.id });
            appState.setState({ activeViewMode: 'timeline' });
          }}
        >
          <span className="timeline-dot" style={{ background: row.color }} />
          <span className="timeline-on-title">{row.title}</span>
          <span className="timeline-on-meta">{row.meta}</span>
        </button>
      ))}
    </section>
  );
}
