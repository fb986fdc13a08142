// The timeline's undo list: at most the last 50 entries, newest last, and what reverses each kind.
import { eventArgs, timelineCommands } from './commands';
import type { TimelineEvent, TimelinePlotline } from './records';

export const UNDO_LIMIT = 50;

export type UndoEntry =
  | { kind: 'restore'; label: string; event: TimelineEvent }
  | { kind: 'plotlineOrder'; label: string; positions: { id: string; position: number }[] }
  | { kind: 'entryOrder'; label: string; entryId: string; entryType: string; index: number }
  | { kind: 'shift'; label: string; delta: number; ids: string[]; markerIds: string[] };

export function pushUndo(list: readonly UndoEntry[], entry: UndoEntry): UndoEntry[] {
  return [...list, entry].slice(-UNDO_LIMIT);
}

// What reversing needs of the view: the lists as they are now, and how to refresh them.
export interface UndoContext {
  plotlines: () => TimelinePlotline[];
  setPlotlines: (plotlines: TimelinePlotline[]) => void;
  putEvent: (event: TimelineEvent) => void;
  fetchEvents: () => Promise<void>;
  fetchMarkers: () => Promise<void>;
  fetchPlotlines: () => Promise<void>;
  moveEntry: (entryId: string, entryType: string, index: number) => Promise<void>;
}

// Saves every plotline whose position differs from the earlier list, one after another; on a
// failure the plotlines are fetched again.
export async function savePlotlinePositions(
  before: readonly TimelinePlotline[],
  after: readonly TimelinePlotline[],
  fetchPlotlines: () => Promise<void>,
): Promise<void> {
  const earlier = new Map(before.map((p) => [p.id, p.position]));
  try {
    for (const p of after) if (earlier.get(p.id) !== p.position) await timelineCommands.updateTimelinePlotline(p);
  } catch {
    await fetchPlotlines();
  }
}

export async function reverse(entry: UndoEntry, ctx: UndoContext): Promise<void> {
  switch (entry.kind) {
    case 'restore': {
      const e = entry.event;
      ctx.putEvent(e);
      await timelineCommands
        .updateTimelineEvent(e.id, eventArgs(e))
        .catch(() => {});
      await ctx.fetchEvents();
      return;
    }
    case 'plotlineOrder': {
      const before = ctx.plotlines();
      const earlier = new Map(entry.positions.map((p) => [p.id, p.position]));
      const after = before.map((p) => (earlier.has(p.id) ? { ...p, position: earlier.get(p.id)! } : p));
      ctx.setPlotlines(after);
      await savePlotlinePositions(before, after, ctx.fetchPlotlines);
      return;
    }
    case 'entryOrder':
      await ctx.moveEntry(entry.entryId, entry.entryType, entry.index);
      return;
    case 'shift':
      await timelineCommands.shiftTimelineEvents(-entry.delta, { ids: entry.ids, markerIds: entry.markerIds }).catch(() => 0);
      await Promise.all([ctx.fetchEvents(), ctx.fetchMarkers()]);
      return;
  }
}

// Shifts everything at or after `fromKey` by `delta`. The events and periods it will move are
// recorded first; the undo entry is added and the lists fetched again whenever either list was
// non-empty, since the back end counts only the events it moved. Answers that count and the
// number of periods recorded.
export async function shiftFrom(
  fromKey: number,
  delta: number,
  events: readonly TimelineEvent[],
  markers: readonly { id: string; start_key: number }[],
  done: { addUndo: (entry: UndoEntry) => void; fetchEvents: () => Promise<void>; fetchMarkers: () => Promise<void> },
): Promise<{ events: number; periods: number }> {
  const ids = events.filter((e) => e.story_sort_key >= fromKey).map((e) => e.id);
  const markerIds = markers.filter((m) => m.start_key >= fromKey).map((m) => m.id);
  const moved = await timelineCommands.shiftTimelineEvents(delta, { fromKey });
  const result = { events: moved, periods: markerIds.length };
  if (ids.length === 0 && markerIds.length === 0) return result;
  done.addUndo({ kind: 'shift', label: `Shift from ${fromKey}`, delta, ids, markerIds });
  await Promise.all([done.fetchEvents(), done.fetchMarkers()]);
  return result;
}
