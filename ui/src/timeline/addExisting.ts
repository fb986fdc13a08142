// Adding existing chapters and scenes to a plotline: what the events already say about each
// document, the manuscript in book order, which rows show, the selection, and where new events go.
import type { Doc } from '../app/documents';
import { childrenOf } from '../app/documents';
import type { TimelineEvent, TimelinePlotline } from './records';
import { dayNumberToKey, isoToDayNumber, type TimelineCalendar } from './storyCalendar';

// What the events say about documents, for one plotline.
export interface DocumentStanding {
  // Documents with an event on this plotline, to that event's start.
  anchors: Map<string, number>;
  // Documents with no event here but one on another plotline, to that plotline's name.
  elsewhere: Map<string, string>;
  // Documents whose event has no plotline (or one that is gone), to that event.
  unplaced: Map<string, TimelineEvent>;
}

export function documentStanding(events: readonly TimelineEvent[], plotlines: readonly TimelinePlotline[], plotlineId: string): DocumentStanding {
  const names = new Map(plotlines.map((p) => [p.id, p.name]));
  const anchors = new Map<string, number>();
  const elsewhere = new Map<string, string>();
  const unplaced = new Map<string, TimelineEvent>();
  for (const e of events) if (e.document_id && e.plotline_id === plotlineId) anchors.set(e.document_id, e.story_sort_key);
  for (const e of events) {
    const doc = e.document_id;
    if (!doc) continue;
    if (e.plotline_id && names.has(e.plotline_id)) {
      if (e.plotline_id !== plotlineId && !anchors.has(doc)) elsewhere.set(doc, names.get(e.plotline_id)!);
    } else if (!unplaced.has(doc)) unplaced.set(doc, e);
  }
  return { anchors, elsewhere, unplaced };
}

export interface ManuscriptRow {
  doc: Doc;
  depth: number;
}

// Every document below the Draft, depth first in position order, with its depth; null without a
// Draft.
export function draftDocuments(docs: Doc[]): ManuscriptRow[] | null {
  const draft = docs.find((d) => d.system_role === 'draft');
  if (!draft) return null;
  const rows: ManuscriptRow[] = [];
  const walk = (parentId: string, depth: number) => {
    if (depth > 1000) return;
    for (const doc of childrenOf(docs, parentId)) {
      rows.push({ doc, depth });
      walk(doc.id, depth + 1);
    }
  };
  walk(draft.id, 0);
  return rows;
}

export const isChapterOrScene = (doc: Doc) => doc.doc_type === 'chapter' || doc.doc_type === 'scene';

// A document's date: its value of the calendar's date field read as an ISO date and made a key.
export function documentDate(docId: string, calendar: TimelineCalendar, valueOf: (docId: string, fieldId: string) => string): number | null {
  if (!calendar.date_field_id) return null;
  const day = isoToDayNumber(valueOf(docId, calendar.date_field_id));
  return day === null ? null : dayNumberToKey(day, calendar);
}

export interface RowFilter {
  chapters: boolean;
  scenes: boolean;
  search: string;
  // Codex entries of which a row must have at least one (none: no condition).
  entryIds: readonly string[];
  entriesOf: (docId: string) => readonly string[];
}

export function shownRows(rows: readonly ManuscriptRow[], f: RowFilter): ManuscriptRow[] {
  const q = f.search.trim().toLowerCase();
  return rows.filter(({ doc }) => {
    if (doc.doc_type === 'chapter' ? !f.chapters : doc.doc_type === 'scene' ? !f.scenes : true) return false;
    if (q && !doc.name.toLowerCase().includes(q) && !String(doc.synopsis ?? '').toLowerCase().includes(q)) return false;
    if (f.entryIds.length > 0) {
      const mine = new Set(f.entriesOf(doc.id));
      if (!f.entryIds.some((id) => mine.has(id))) return false;
    }
    return true;
  });
}

// A press on a row's box: toggles it, or with Shift after an earlier press ticks every unlocked
// row between the two. Anchored rows are locked.
export function clickRow(
  selection: ReadonlySet<string>,
  shown: readonly ManuscriptRow[],
  index: number,
  lastIndex: number | null,
  shift: boolean,
  anchors: ReadonlyMap<string, number>,
): Set<string> {
  const next = new Set(selection);
  const id = shown[index]?.doc.id;
  if (!id || anchors.has(id)) return next;
  if (shift && lastIndex !== null && shown[lastIndex]) {
    const [from, to] = lastIndex < index ? [lastIndex, index] : [index, lastIndex];
    for (const row of shown.slice(from, to + 1)) if (!anchors.has(row.doc.id)) next.add(row.doc.id);
    return next;
  }
  if (next.has(id)) next.delete(id);
  else next.add(id);
  return next;
}

// The shown rows that "Select all" ticks: neither anchored nor elsewhere.
export function newRows(shown: readonly ManuscriptRow[], standing: DocumentStanding): string[] {
  return shown.map((r) => r.doc.id).filter((id) => !standing.anchors.has(id) && !standing.elsewhere.has(id));
}

// "Select all" ticked or not: the anchored documents, the shown documents elsewhere that were
// selected and, when ticked, every new shown row.
export function selectAll(selection: ReadonlySet<string>, shown: readonly ManuscriptRow[], standing: DocumentStanding, on: boolean): Set<string> {
  const shownIds = new Set(shown.map((r) => r.doc.id));
  const next = new Set(standing.anchors.keys());
  for (const id of selection) if (standing.elsewhere.has(id) && shownIds.has(id)) next.add(id);
  if (on) for (const id of newRows(shown, standing)) next.add(id);
  return next;
}

// A spacing field's number: 0, blank or not a number gives 10.
export function spacingOf(text: string): number {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) && n !== 0 ? n : 10;
}

// The keys of the documents to place, walking the book order: an anchor or a dated document closes
// the run of undated ones before it, which share the room evenly (or follow the last anchor at the
// spacing, or start at 0 without one).
export function placeDocuments(
  bookOrder: readonly string[],
  anchors: ReadonlyMap<string, number>,
  toPlace: ReadonlySet<string>,
  dateOf: (docId: string) => number | null,
  spacing: number,
): Map<string, number> {
  const keys = new Map<string, number>();
  let last: number | null = null;
  let pending: string[] = [];
  const close = (next: number | null) => {
    const k = pending.length;
    pending.forEach((id, i) => {
      const n = i + 1;
      if (last === null) keys.set(id, i * spacing);
      else if (next !== null) keys.set(id, last + ((next - last) * n) / (k + 1));
      else keys.set(id, last + spacing * n);
    });
    pending = [];
  };
  for (const id of bookOrder) {
    const anchor = anchors.get(id);
    if (anchor !== undefined) {
      close(anchor);
      last = anchor;
    } else if (toPlace.has(id)) {
      const date = dateOf(id);
      if (date !== null) {
        keys.set(id, date);
        close(date);
        last = date;
      } else pending.push(id);
    }
  }
  close(null);
  return keys;
}

// The preview of where the new events would go.
export function spanPreview(keys: ReadonlyMap<string, number>, dated: number): string | null {
  if (keys.size === 0) return null;
  const values = [...keys.values()];
  const span = Math.round((Math.max(...values) - Math.min(...values)) * 100) / 100;
  return dated > 0 ? `${dated} dated, rest evenly spaced · spans ${span}` : `Spans ${span} in total`;
}
