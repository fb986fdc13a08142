// The story-order grid's rules: its columns (the book's chapters and loose scenes in reading order,
// then Research, Notes and "Not in a chapter"), the column of an event, the cells of lanes by
// columns, the start of an event added in a column, and what a card dropped into a cell changes.
import type { Doc } from '../app/documents';
import type { Lane, ManuscriptItem } from './lanes';
import type { TimelineEvent } from './records';

export const IN_RESEARCH = '__in-research__';
export const IN_NOTES = '__in-notes__';
export const NOT_IN_BOOK = '__not-in-book__';

export interface GridColumn {
  id: string;
  // The chapter's number; none for a scene column and the three columns after the book.
  number: number | null;
  name: string;
  scene: boolean;
  // The document a card dropped here links to; none for the three columns after the book.
  docId: string | null;
  // Research and Notes: cards show there, but none is added or dropped in from another column.
  linked: boolean;
}

export interface GridFolders {
  researchId: string | null;
  notesId: string | null;
}

const MAX_STEPS = 1000;

// The document and its parents, nearest first, walked at most 1000 steps.
function lineage(docId: string, byId: ReadonlyMap<string, Doc>): Doc[] {
  const out: Doc[] = [];
  let current = byId.get(docId);
  for (let step = 0; current && step <= MAX_STEPS; step++) {
    out.push(current);
    const parent = current.parent_id ?? null;
    current = parent ? byId.get(parent) : undefined;
  }
  return out;
}

// Tells every event's column, given the columns of the book.
export function columnFinder(docs: readonly Doc[], bookColumns: ReadonlySet<string>, folders: GridFolders): (event: Pick<TimelineEvent, 'document_id'>) => string {
  const byId = new Map(docs.map((d) => [d.id, d]));
  const known = new Map<string, string>();
  const find = (docId: string): string => {
    const chain = lineage(docId, byId);
    const chapter = chain.find((d) => d.doc_type === 'chapter');
    const scene = chapter ? undefined : [...chain].reverse().find((d) => d.doc_type === 'scene' && bookColumns.has(d.id));
    const columnDoc = chapter ?? scene;
    if (columnDoc && bookColumns.has(columnDoc.id)) return columnDoc.id;
    const ids = new Set(chain.map((d) => d.parent_id ?? null));
    if (folders.researchId && ids.has(folders.researchId)) return IN_RESEARCH;
    if (folders.notesId && ids.has(folders.notesId)) return IN_NOTES;
    return NOT_IN_BOOK;
  };
  return (event) => {
    if (!event.document_id) return NOT_IN_BOOK;
    let column = known.get(event.document_id);
    if (column === undefined) {
      column = find(event.document_id);
      known.set(event.document_id, column);
    }
    return column;
  };
}

export interface GridShape {
  columns: GridColumn[];
  columnOf: (event: Pick<TimelineEvent, 'document_id'>) => string;
}

// The columns over the visible events: every chapter and every scene outside a chapter, then the
// three others when an event stands in them.
export function gridColumns(manuscript: readonly ManuscriptItem[], docs: readonly Doc[], visible: readonly TimelineEvent[], folders: GridFolders): GridShape {
  const columns: GridColumn[] = [];
  let chapters = 0;
  for (const { doc, chapterId } of manuscript) {
    if (doc.doc_type === 'chapter') columns.push({ id: doc.id, number: ++chapters, name: doc.name, scene: false, docId: doc.id, linked: false });
    else if (chapterId === null) columns.push({ id: doc.id, number: null, name: doc.name, scene: true, docId: doc.id, linked: false });
  }
  const columnOf = columnFinder(docs, new Set(columns.map((c) => c.id)), folders);
  const used = new Set(visible.map(columnOf));
  if (used.has(IN_RESEARCH)) columns.push({ id: IN_RESEARCH, number: null, name: 'In Research', scene: false, docId: null, linked: true });
  if (used.has(IN_NOTES)) columns.push({ id: IN_NOTES, number: null, name: 'In Notes', scene: false, docId: null, linked: true });
  if (used.has(NOT_IN_BOOK)) columns.push({ id: NOT_IN_BOOK, number: null, name: 'Not in a chapter', scene: false, docId: null, linked: false });
  return { columns, columnOf };
}

export const cellKey = (laneId: string, columnId: string) => `${laneId}|${columnId}`;

// Each lane's events by column, in the lane's order.
export function gridCells(lanes: readonly Lane[], columnOf: GridShape['columnOf']): Map<string, TimelineEvent[]> {
  const cells = new Map<string, TimelineEvent[]>();
  for (const lane of lanes) {
    for (const event of lane.events) {
      const key = cellKey(lane.id, columnOf(event));
      const cell = cells.get(key);
      if (cell) cell.push(event);
      else cells.set(key, [event]);
    }
  }
  return cells;
}

// The start of an event added in a column: one after the latest end (or start) there, or after the
// axis's data maximum, rounded, when the column is empty.
export function addedKey(columnId: string, visible: readonly TimelineEvent[], columnOf: GridShape['columnOf'], dataMax: number): number {
  let latest = -Infinity;
  for (const e of visible) if (columnOf(e) === columnId) latest = Math.max(latest, e.end_sort_key ?? e.story_sort_key);
  return latest === -Infinity ? Math.round(dataMax) + 1 : latest + 1;
}

// Whether a card may land in a cell: its lane only while lanes are plotlines or it is the card's
// own, its column unless that is a linked column other than the card's own.
export function dropAllowed(
  card: { laneId: string; columnId: string },
  cell: { laneId: string; columnId: string; linked: boolean },
  lanesMovable: boolean,
): { lane: boolean; column: boolean } {
  return {
    lane: lanesMovable || cell.laneId === card.laneId,
    column: !cell.linked || cell.columnId === card.columnId,
  };
}

// The event after a drop into a lane and a column, or none when nothing changes.
export function movedEvent(
  event: TimelineEvent,
  target: { lane: Pick<Lane, 'id' | 'kind'>; column: GridColumn },
  ownColumn: string,
  groupedByPlotline: boolean,
  docs: readonly Pick<Doc, 'id' | 'name'>[],
): TimelineEvent | null {
  const { lane, column } = target;
  const plotlineId = groupedByPlotline ? (lane.kind === 'plotline' ? lane.id : null) : event.plotline_id;
  if (column.linked && column.id !== ownColumn) return null;
  const documentId = column.id === ownColumn ? event.document_id : column.id === NOT_IN_BOOK ? null : column.docId;
  if (plotlineId === event.plotline_id && documentId === event.document_id) return null;
  // The title follows the document when it was the old document's name.
  const oldDoc = event.document_id ? docs.find((d) => d.id === event.document_id) : undefined;
  const newDoc = documentId ? docs.find((d) => d.id === documentId) : undefined;
  const follows = !!oldDoc && event.title === oldDoc.name && !!newDoc && newDoc.id !== oldDoc.id;
  return { ...event, plotline_id: plotlineId, document_id: documentId, title: follows ? newDoc.name : event.title };
}

// The catch-all lane takes no new events.
export const laneTakesNewEvents = (lane: Pick<Lane, 'kind'>) => lane.kind !== 'none';

