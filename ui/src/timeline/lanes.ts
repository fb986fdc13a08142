// The rules the timeline's views share: which events are visible, how lanes form from the
// grouping, the grouping choices, the event search, the date line and the stored view settings.
import { childrenOf, type Doc } from '../app/documents';
import type { CodexEntry, CodexSection } from '../codex/records';
import { PALETTE_COLOURS, type TimelineEvent, type TimelinePlotline } from './records';
import { detectCalendar, formatDayNumber, keyToDayNumber, type TimelineCalendar } from './storyCalendar';

export const NONE_LANE_ID = '__none__';
export const NONE_LANE_COLOUR = '#8a8f98';

export type Lane =
  | { id: string; name: string; color: string; kind: 'plotline'; plotline: TimelinePlotline; events: TimelineEvent[] }
  | { id: string; name: string; color: string; kind: 'entry'; entryId: string; events: TimelineEvent[] }
  | { id: string; name: string; color: string; kind: 'none'; events: TimelineEvent[] };

// The ids of an event's codex entries; anything but a JSON array of strings reads as none.
export function linkedEntryIds(event: Pick<TimelineEvent, 'linked_entry_ids'>): string[] {
  try {
    const value: unknown = JSON.parse(event.linked_entry_ids);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

// Whether a document lies inside the Trash, its parents walked up to 1000 steps.
export function isInTrash(docId: string, docs: readonly Doc[], trashId: string | null): boolean {
  if (!trashId) return false;
  const byId = new Map(docs.map((d) => [d.id, d]));
  let current = byId.get(docId);
  for (let step = 0; current && step < 1000; step++) {
    const parent = current.parent_id ?? null;
    if (parent === trashId) return true;
    if (!parent) return false;
    current = byId.get(parent);
  }
  return false;
}

export function visibleEvents(events: readonly TimelineEvent[], docs: readonly Doc[], trashId: string | null): TimelineEvent[] {
  return events.filter((e) => !e.document_id || (e.document_id !== trashId && !isInTrash(e.document_id, docs, trashId)));
}

const bySortKey = (a: TimelineEvent, b: TimelineEvent) => a.story_sort_key - b.story_sort_key;
const byPositionThenName = <T extends { position?: number; name: string }>(a: T, b: T) =>
  (a.position ?? 0) - (b.position ?? 0) || a.name.localeCompare(b.name);

export function sortedPlotlines(plotlines: readonly TimelinePlotline[]): TimelinePlotline[] {
  return [...plotlines].sort(byPositionThenName);
}

// The lanes of a grouping ("plotline" or a codex section id) over the visible events.
export function formLanes(
  groupBy: string,
  events: readonly TimelineEvent[],
  plotlines: readonly TimelinePlotline[],
  entries: readonly CodexEntry[],
  entryColour: (entry: CodexEntry) => string | null = () => null,
): Lane[] {
  if (groupBy === 'plotline') {
    const ordered = sortedPlotlines(plotlines);
    const known = new Set(ordered.map((p) => p.id));
    const lanes: Lane[] = ordered.map((p) => ({
      id: p.id,
      name: p.name,
      color: p.color,
      kind: 'plotline',
      plotline: p,
      events: events.filter((e) => e.plotline_id === p.id).sort(bySortKey),
    }));
    const loose = events.filter((e) => !e.plotline_id || !known.has(e.plotline_id)).sort(bySortKey);
    if (loose.length > 0) lanes.push({ id: NONE_LANE_ID, name: 'No plotline', color: NONE_LANE_COLOUR, kind: 'none', events: loose });
    return lanes;
  }
  const sectionEntries = entries.filter((e) => e.entry_type === groupBy).sort(byPositionThenName);
  const ids = new Set(sectionEntries.map((e) => e.id));
  const lanes: Lane[] = [];
  for (const entry of sectionEntries) {
    const mine = events.filter((e) => linkedEntryIds(e).includes(entry.id)).sort(bySortKey);
    if (mine.length === 0) continue;
    const color = entryColour(entry) ?? PALETTE_COLOURS[lanes.length % PALETTE_COLOURS.length];
    lanes.push({ id: entry.id, name: entry.name, color, kind: 'entry', entryId: entry.id, events: mine });
  }
  const untagged = events.filter((e) => !linkedEntryIds(e).some((id) => ids.has(id))).sort(bySortKey);
  if (untagged.length > 0) lanes.push({ id: NONE_LANE_ID, name: 'Not tagged', color: NONE_LANE_COLOUR, kind: 'none', events: untagged });
  return lanes;
}

// "Plotlines" and, by position, every section with an entry linked to some event.
export function groupingChoices(
  events: readonly TimelineEvent[],
  sections: readonly CodexSection[],
  entries: readonly CodexEntry[],
): { id: string; label: string }[] {
  const linked = new Set(events.flatMap(linkedEntryIds));
  const used = new Set(entries.filter((e) => linked.has(e.id)).map((e) => e.entry_type));
  const choices = [{ id: 'plotline', label: 'Plotlines' }];
  for (const s of [...sections].sort(byPositionThenName)) if (used.has(s.id)) choices.push({ id: s.id, label: s.name });
  return choices;
}

// The grouping in effect: a stored one that is not among the choices shows as "Plotlines".
export function effectiveGrouping(groupBy: string, choices: readonly { id: string }[]): string {
  return choices.some((c) => c.id === groupBy) ? groupBy : 'plotline';
}

// At most 8 events scored against the text: title start 3, a word's start 2, inside the title 1,
// only the description 0; then by story order.
export function searchEvents(events: readonly TimelineEvent[], text: string): TimelineEvent[] {
  const q = text.trim().toLowerCase();
  if (q === '') return [];
  const scored: { event: TimelineEvent; score: number }[] = [];
  for (const event of events) {
    const title = event.title.toLowerCase();
    let score = -1;
    if (title.startsWith(q)) score = 3;
    else if (title.split(/[^a-z0-9']+/).some((w) => w !== '' && w.startsWith(q))) score = 2;
    else if (title.includes(q)) score = 1;
    else if (event.description.toLowerCase().includes(q)) score = 0;
    if (score >= 0) scored.push({ event, score });
  }
  scored.sort((a, b) => b.score - a.score || a.event.story_sort_key - b.event.story_sort_key);
  return scored.slice(0, 8).map((s) => s.event);
}

// A start and an optional end as a range: no usable end, or one equal to the start, gives none;
// an end before the start swaps the two.
export function toRange(start: number, end?: number | null): { start: number; end: number | null } {
  if (end === null || end === undefined || !Number.isFinite(end) || end === start) return { start, end: null };
  return end < start ? { start: end, end: start } : { start, end };
}

function keyText(key: number, unitLabel: string, calendar: TimelineCalendar): string {
  const day = keyToDayNumber(key, calendar);
  if (day !== null) return formatDayNumber(day, 'day');
  return `${unitLabel || 'Day'} ${Math.round(key * 100) / 100}`;
}

export function dateLine(event: Pick<TimelineEvent, 'story_sort_key' | 'end_sort_key'>, unitLabel: string, calendar: TimelineCalendar): string {
  const start = keyText(event.story_sort_key, unitLabel, calendar);
  const end = event.end_sort_key;
  if (end === null || end === undefined || !(end > event.story_sort_key)) return start;
  return `${start} – ${keyText(end, unitLabel, calendar)}`;
}

export type Density = 'compact' | 'comfortable' | 'detailed';
export type ViewModeChoice = 'time' | 'story';

export interface TimelineBackground {
  file: string;
  dim: number;
  blur: number;
}

export interface ViewSettings {
  density: Density;
  groupBy: string;
  viewMode: ViewModeChoice;
  background: TimelineBackground | null;
}

export const DEFAULT_VIEW_SETTINGS: ViewSettings = { density: 'comfortable', groupBy: 'plotline', viewMode: 'time', background: null };

const clampNumber = (value: unknown, low: number, high: number, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.min(high, Math.max(low, value)) : fallback;

// A stored view object read field by field; anything it does not accept keeps the default.
export function readViewSettings(stored: Record<string, unknown>): ViewSettings {
  const out = { ...DEFAULT_VIEW_SETTINGS };
  if (stored.density === 'compact' || stored.density === 'comfortable' || stored.density === 'detailed') out.density = stored.density;
  if (typeof stored.groupBy === 'string' && stored.groupBy !== '') out.groupBy = stored.groupBy;
  if (stored.viewMode === 'time' || stored.viewMode === 'story') out.viewMode = stored.viewMode;
  const bg = stored.background as Record<string, unknown> | null | undefined;
  if (bg && typeof bg === 'object' && typeof bg.file === 'string' && bg.file !== '') {
    out.background = { file: bg.file, dim: clampNumber(bg.dim, 0, 90, 55), blur: clampNumber(bg.blur, 0, 16, 0) };
  }
  return out;
}

export interface ManuscriptItem {
  doc: Doc;
  chapterId: string | null;
}

// The Draft's chapters and scenes, depth first in position order, each with its enclosing chapter.
export function manuscriptList(docs: Doc[], draftId: string | null, trashId: string | null): ManuscriptItem[] {
  const out: ManuscriptItem[] = [];
  if (!draftId) return out;
  const walk = (parentId: string, chapterId: string | null, depth: number) => {
    if (depth > 1000) return;
    for (const doc of childrenOf(docs, parentId)) {
      if (doc.id === trashId) continue;
      const chapter = doc.doc_type === 'chapter' ? doc.id : chapterId;
      if (doc.doc_type === 'chapter' || doc.doc_type === 'scene') out.push({ doc, chapterId: chapter });
      walk(doc.id, chapter, depth + 1);
    }
  };
  walk(draftId, null, 0);
  return out;
}

// The notice for chapters and scenes that no event names, directly or through a document below
// them; none when every one is on the timeline.
export function uncoveredNotice(
  items: readonly ManuscriptItem[],
  docs: readonly Doc[],
  events: readonly TimelineEvent[],
): { text: string; scenesOnly: boolean } | null {
  const named = new Set(events.map((e) => e.document_id).filter((id): id is string => !!id));
  const parents = new Map(docs.map((d) => [d.id, d.parent_id ?? null]));
  // Every document named by an event, and all its ancestors, is covered.
  const covered = new Set<string>();
  for (const id of named) {
    let current: string | null = id;
    for (let step = 0; current && step < 1000 && !covered.has(current); step++) {
      covered.add(current);
      current = parents.get(current) ?? null;
    }
  }
  const missing = items.filter((i) => !covered.has(i.doc.id));
  if (missing.length === 0) return null;
  const scenes = missing.filter((i) => i.doc.doc_type === 'scene').length;
  const n = missing.length;
  let what: string;
  if (scenes === n) what = n === 1 ? 'scene isn’t' : 'scenes aren’t';
  else if (scenes === 0) what = n === 1 ? 'chapter isn’t' : 'chapters aren’t';
  else what = 'chapters and scenes aren’t';
  return { text: `${n} ${what} on the timeline yet.`, scenesOnly: scenes === n };
}

// A period's date text: its start, and " – " and its end for a ranged one, through the calendar at
// day precision, or the plain keys when the calendar gives no day.
export function periodDateText(marker: { start_key: number; end_key: number | null }, calendar: TimelineCalendar): string {
  const text = (key: number) => {
    const day = keyToDayNumber(key, calendar);
    return day !== null ? formatDayNumber(day, 'day') : String(key);
  };
  return marker.end_key === null ? text(marker.start_key) : `${text(marker.start_key)} – ${text(marker.end_key)}`;
}

// A period's new range: an end that is not after the start is dropped.
export function periodRange(start: number, end: number | null): { start: number; end: number | null } {
  return { start, end: end !== null && Number.isFinite(end) && end > start ? end : null };
}

// A calendar being switched on without a start date is completed: with the calendar guessed from
// the events' story-date labels when one is found, else from `today` at one day per step.
export function completeCalendar(
  before: TimelineCalendar,
  next: TimelineCalendar,
  events: readonly Pick<TimelineEvent, 'story_date_label' | 'story_sort_key'>[],
  today: string,
): TimelineCalendar {
  if (!next.enabled || before.enabled || next.epoch_date !== '') return next;
  const guessed = detectCalendar(events).calendar;
  if (guessed) return { ...next, epoch_date: guessed.epoch_date, days_per_unit: guessed.days_per_unit };
  return { ...next, epoch_date: today, days_per_unit: 1 };
}
