// Reordering lanes: where a dragged lane would drop, the plotlines' new positions, and the codex
// entry move that a drop among entry lanes gives.
import { entryDrop, sectionEntries, type EntryDrop } from '../codex/entryLists';
import type { CodexEntry } from '../codex/records';
import { NONE_LANE_ID, sortedPlotlines } from './lanes';
import type { TimelinePlotline } from './records';

// Before or after the lane with this id.
export interface LaneDrop {
  id: string;
  after: boolean;
}

export interface LaneRowBox {
  id: string;
  top: number;
  bottom: number;
}

// The drop place for a pointer at y over rows in screen order: over a lane, before it in its upper
// half and after it otherwise, but always before the catch-all lane; above all, before the first;
// below all, after the last (before the catch-all lane when that is last); over the dragged lane,
// nowhere.
export function laneDropPlace(rows: readonly LaneRowBox[], draggedId: string, y: number): LaneDrop | null {
  if (rows.length === 0) return null;
  const first = rows[0];
  const last = rows[rows.length - 1];
  let drop: LaneDrop;
  if (y < first.top) drop = { id: first.id, after: false };
  else if (y >= last.bottom) drop = { id: last.id, after: last.id !== NONE_LANE_ID };
  else {
    const row = rows.find((r) => y >= r.top && y < r.bottom);
    if (!row) return null;
    if (row.id === draggedId) return null;
    drop = { id: row.id, after: row.id !== NONE_LANE_ID && y >= (row.top + row.bottom) / 2 };
  }
  return drop.id === draggedId ? null : drop;
}

// The plotlines with the dragged one put at the drop place (last for a drop at the catch-all lane)
// and every plotline at its index; null when order and positions already are those.
export function reorderedPlotlines(plotlines: readonly TimelinePlotline[], draggedId: string, drop: LaneDrop): TimelinePlotline[] | null {
  const ordered = sortedPlotlines(plotlines);
  const dragged = ordered.find((p) => p.id === draggedId);
  if (!dragged) return null;
  const others = ordered.filter((p) => p.id !== draggedId);
  let index = others.length;
  if (drop.id !== NONE_LANE_ID) {
    const at = others.findIndex((p) => p.id === drop.id);
    if (at < 0) return null;
    index = at + (drop.after ? 1 : 0);
  }
  const order = [...others.slice(0, index), dragged, ...others.slice(index)];
  if (order.every((p, i) => p.id === ordered[i].id && p.position === i)) return null;
  return order.map((p, i) => (p.position === i ? p : { ...p, position: i }));
}

// The move of a dragged entry lane within its section, and the index it had before; null when the
// drop changes nothing. A drop before the catch-all lane goes after the last other entry lane.
export function entryLaneMove(
  entries: readonly CodexEntry[],
  laneEntryIds: readonly string[],
  draggedId: string,
  drop: LaneDrop,
): { drop: EntryDrop; earlierIndex: number } | null {
  const dragged = entries.find((e) => e.id === draggedId);
  if (!dragged) return null;
  let target: LaneDrop = drop;
  if (drop.id === NONE_LANE_ID) {
    const others = laneEntryIds.filter((id) => id !== draggedId);
    if (others.length === 0) return null;
    target = { id: others[others.length - 1], after: true };
  }
  const moved = entryDrop(entries, draggedId, { kind: 'entry', id: target.id, after: target.after });
  if (!moved || moved.sectionId !== dragged.entry_type) return null;
  const earlierIndex = sectionEntries(entries, dragged.entry_type).findIndex((e) => e.id === draggedId);
  return { drop: moved, earlierIndex };
}
