// The outliner's rules on the document list: filters, words, numbers, meta lines, counts, the
// list view's rows and its stored view settings.
import { SPECIAL_PAGE_LABELS } from '../app/appState';
import { childrenOf, isContainerKind, type Doc, type Roots } from './tree';

export interface Filters {
  type: '' | 'scene' | 'chapter' | 'folder';
  labelId: string;
  statusId: string;
  search: string;
  // The codex entries chosen, and whether a document passes them (tagged with one of them, or
  // naming one, itself or below it); none while no entry is chosen.
  entryIds: string[];
  entryMatch: ((doc: Doc) => boolean) | null;
}

export const NO_FILTERS: Filters = { type: '', labelId: '', statusId: '', search: '', entryIds: [], entryMatch: null };

export function filtersActive(f: Filters): boolean {
  return f.type !== '' || f.labelId !== '' || f.statusId !== '' || f.search.trim() !== '' || f.entryIds.length > 0;
}

const rootIds = (roots: Roots) => [roots.draftId, roots.notesId, roots.researchId, roots.trashId];

// Whether a document passes the filters (root folders never do).
export function passes(doc: Doc, f: Filters, roots: Roots): boolean {
  if (rootIds(roots).includes(doc.id) || doc.doc_type === 'system_folder') return false;
  if (f.type && doc.doc_type !== f.type) return false;
  if (f.labelId && doc.label_id !== f.labelId) return false;
  if (f.statusId && doc.status_id !== f.statusId) return false;
  if (f.entryMatch && !f.entryMatch(doc)) return false;
  const needle = f.search.trim().toLowerCase();
  if (needle) {
    const hay = `${doc.name}\n${String(doc.synopsis ?? '')}`.toLowerCase();
    if (!hay.includes(needle)) return false;
  }
  return true;
}

// A folder's children, or with Flat all its descendants depth first through folders, parts and
// chapters.
export function shownChildren(docs: Doc[], folderId: string, flat: boolean): Doc[] {
  if (!flat) return childrenOf(docs, folderId);
  const out: Doc[] = [];
  const walk = (parent: string) => {
    for (const child of childrenOf(docs, parent)) {
      out.push(child);
      if (isContainerKind(child.doc_type)) walk(child.id);
    }
  };
  walk(folderId);
  return out;
}

// A document's own words (0 for a note) plus those of its children that are neither root folders
// nor notes, recursively.
export function wordsOf(docs: Doc[], counts: Record<string, [number, number]>, id: string, roots: Roots): number {
  const doc = docs.find((d) => d.id === id);
  const own = doc?.doc_type === 'note' ? 0 : (counts[id]?.[0] ?? 0);
  return childrenOf(docs, id)
    .filter((c) => !rootIds(roots).includes(c.id) && c.doc_type !== 'note')
    .reduce((sum, c) => sum + wordsOf(docs, counts, c.id, roots), own);
}

const DISPLAY: Record<string, string> = {
  chapter: 'Chapter',
  scene: 'Scene',
  part: 'Part',
  folder: 'Folder',
  note: 'Note',
  imported: 'File',
  ...SPECIAL_PAGE_LABELS,
};

export function displayName(kind: string | undefined): string {
  return DISPLAY[kind ?? ''] ?? 'Document';
}

// Chapter numbers of the Draft in tree order, skipping chapters with a chapter kind; any other
// chapter or scene is numbered among its parent's children of its type.
export function numberOf(docs: Doc[], id: string, draftId: string | null): number | null {
  const doc = docs.find((d) => d.id === id);
  if (!doc || (doc.doc_type !== 'chapter' && doc.doc_type !== 'scene')) return null;
  if (doc.doc_type === 'chapter') {
    if (doc.chapter_kind) return null;
    let n = 0;
    let found: number | null = null;
    const walk = (parent: string) => {
      for (const child of childrenOf(docs, parent)) {
        if (found !== null) return;
        if (child.doc_type === 'chapter' && !child.chapter_kind) {
          n += 1;
          if (child.id === id) found = n;
        }
        if (['folder', 'part', 'chapter'].includes(child.doc_type ?? '')) walk(child.id);
      }
    };
    if (draftId) walk(draftId);
    if (found !== null) return found;
  }
  const same = childrenOf(docs, doc.parent_id ?? null).filter((d) => d.doc_type === doc.doc_type);
  return same.findIndex((d) => d.id === id) + 1;
}

const grouped = (n: number) => n.toLocaleString();
export const wordCount = (n: number) => `${grouped(n)} word${n === 1 ? '' : 's'}`;

// "3 scenes", "1 chapter", "4 items".
export function itemCount(children: Doc[]): string {
  const kinds = new Set(children.map((c) => c.doc_type));
  const one = kinds.size === 1 ? [...kinds][0] : undefined;
  const noun = one && ['chapter', 'scene', 'part', 'folder', 'note'].includes(one) ? one : 'item';
  return `${grouped(children.length)} ${noun}${children.length === 1 ? '' : 's'}`;
}

// The meta line of a card or row.
export function metaLine(
  docs: Doc[],
  counts: Record<string, [number, number]>,
  doc: Doc,
  roots: Roots,
  withItemCount: boolean,
): string {
  const kids = childrenOf(docs, doc.id);
  const words = wordsOf(docs, counts, doc.id, roots);
  const name = displayName(doc.doc_type);
  if (doc.doc_type === 'part' || doc.doc_type === 'folder') {
    return kids.length === 0 ? `${name} · empty` : `${name} · ${itemCount(kids)} · ${wordCount(words)}`;
  }
  const number = numberOf(docs, doc.id, roots.draftId);
  const parts = [number ? `${name} ${number}` : name];
  if (['chapter', 'scene', 'note'].includes(doc.doc_type ?? '') || words > 0) parts.push(wordCount(words));
  if (withItemCount && kids.length > 0) parts.push(itemCount(kids));
  return parts.join(' · ');
}

export interface ListRow {
  doc: Doc;
  depth: number;
  hasChildren: boolean;
}

// The list view: every descendant of the folder depth first, skipping the children of collapsed
// rows, filtered.
export function listRows(docs: Doc[], folderId: string, collapsed: Set<string>, f: Filters, roots: Roots): ListRow[] {
  const out: ListRow[] = [];
  const walk = (parent: string, depth: number) => {
    for (const child of childrenOf(docs, parent)) {
      const kids = childrenOf(docs, child.id);
      if (passes(child, f, roots)) out.push({ doc: child, depth, hasChildren: kids.length > 0 });
      if (!collapsed.has(child.id)) walk(child.id, depth + 1);
    }
  };
  walk(folderId, 0);
  if (out.length === 0 && childrenOf(docs, folderId).length === 0) {
    const folder = docs.find((d) => d.id === folderId);
    if (folder?.doc_type === 'chapter') return [{ doc: folder, depth: 0, hasChildren: false }];
  }
  return out;
}

// Stored view settings: a value that cannot be read falls back; a failed write is ignored.
export function readSetting<T>(key: string, fallback: T, valid: (value: unknown) => boolean): T {
  try {
    const text = localStorage.getItem(key);
    if (text === null) return fallback;
    const value = JSON.parse(text);
    return valid(value) ? (value as T) : fallback;
  } catch {
    return fallback;
  }
}

export function writeSetting(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A preference that cannot be kept is not worth an error.
  }
}

// The card groups of a folder that holds parts or folders: each part or folder child heads a group
// of its filtered children, and the runs of other children between them form groups without a
// heading. Null when no child is a part or folder. While a filter is active, groups with nothing
// shown are left out; a run without a heading is never shown empty.
export interface CardGroup {
  heading: Doc | null;
  parentId: string;
  items: Doc[];
}

export function cardGroups(docs: Doc[], folderId: string, f: Filters, roots: Roots): CardGroup[] | null {
  const kids = childrenOf(docs, folderId);
  const isGroup = (d: Doc) => d.doc_type === 'part' || d.doc_type === 'folder';
  if (!kids.some(isGroup)) return null;
  const groups: CardGroup[] = [];
  let run: Doc[] = [];
  const endRun = () => {
    const items = run.filter((d) => passes(d, f, roots));
    if (items.length > 0) groups.push({ heading: null, parentId: folderId, items });
    run = [];
  };
  for (const kid of kids) {
    if (!isGroup(kid)) {
      run.push(kid);
      continue;
    }
    endRun();
    const items = childrenOf(docs, kid.id).filter((d) => passes(d, f, roots));
    if (items.length > 0 || !filtersActive(f)) groups.push({ heading: kid, parentId: kid.id, items });
  }
  endRun();
  return groups;
}

// Where a card dropped between shown neighbours goes among its new parent's real children (the
// dragged one left out): just after the card before it, else just before the card after it, else
// at the end. Hidden siblings keep their places.
export function neighbourIndex(docs: Doc[], parentId: string, draggedId: string, before: string | null, after: string | null): number {
  const siblings = childrenOf(docs, parentId).filter((d) => d.id !== draggedId);
  const at = (id: string | null) => (id ? siblings.findIndex((d) => d.id === id) : -1);
  if (at(before) >= 0) return at(before) + 1;
  if (at(after) >= 0) return at(after);
  return siblings.length;
}

// The list view's columns in their order, and the ones that start hidden once.
export const COLUMNS: [string, string][] = [
  ['title', 'Title'],
  ['synopsis', 'Synopsis'],
  ['words', 'Words'],
  ['target', 'Target'],
  ['status', 'Status'],
  ['label', 'Label'],
];
export const HIDDEN_BY_DEFAULT = ['target'];

// Hides each default-hidden column the first time it is seen; afterwards it stays as the author
// left it.
export function withColumnDefaults(hidden: string[], seen: string[]): { hidden: string[]; seen: string[] } {
  const fresh = HIDDEN_BY_DEFAULT.filter((id) => !seen.includes(id));
  return { hidden: [...hidden, ...fresh.filter((id) => !hidden.includes(id))], seen: [...seen, ...fresh] };
}

const isTextList = (v: unknown) => Array.isArray(v) && v.every((x) => typeof x === 'string');

// The stored hidden and seen columns with the defaults applied (and stored again when they changed).
export function readColumnVisibility(): string[] {
  const hidden = readSetting<string[]>('tavlen.outliner.hiddenCols', [], isTextList);
  const seen = readSetting<string[]>('tavlen.outliner.seenCols', [], isTextList);
  const next = withColumnDefaults(hidden, seen);
  if (next.seen.length !== seen.length) {
    writeSetting('tavlen.outliner.hiddenCols', next.hidden);
    writeSetting('tavlen.outliner.seenCols', next.seen);
  }
  return next.hidden;
}

// The text of a target cell: the percentage of words to target and the target, and its tooltip.
export function targetCellText(progress: { percent: number; target: number; own: boolean }): { text: string; title: string } {
  const text = `${progress.percent}% of ${grouped(progress.target)}`;
  return { text, title: `${text} words${progress.own ? '' : ' (the targets inside it, added up)'}` };
}

// The row that Arrow Up or Arrow Down on a title cell moves to: the one above or below, or null at
// either end or for any other key.
export function rowStep(ids: string[], id: string, key: string): string | null {
  const at = ids.indexOf(id);
  if (at < 0) return null;
  if (key === 'ArrowUp') return ids[at - 1] ?? null;
  if (key === 'ArrowDown') return ids[at + 1] ?? null;
  return null;
}

// The "Wrap text" switch is stored as plain "1" or "0", not JSON; anything else reads as off.
export function readWrapText(): boolean {
  try {
    return localStorage.getItem('tavlen.outliner.wrapText') === '1';
  } catch {
    return false;
  }
}

export function writeWrapText(on: boolean): void {
  try {
    localStorage.setItem('tavlen.outliner.wrapText', on ? '1' : '0');
  } catch {
    // A preference that cannot be kept is not worth an error.
  }
}

// Column widths in pixels by column id: the stored width, else the column's default (custom
// columns 140). Dragging a column's edge never takes it below 20 px.
const DEFAULT_WIDTHS: Record<string, number> = { title: 220, synopsis: 240, words: 80, target: 120, status: 130, label: 120 };
export const ADD_COLUMN_WIDTH = 68;
export const GRIP_COLUMN_WIDTH = 26;

export function columnWidth(widths: Record<string, number>, id: string): number {
  return widths[id] ?? DEFAULT_WIDTHS[id] ?? 140;
}

export function resizedWidth(start: number, delta: number): number {
  return Math.max(20, Math.round(start + delta));
}

// The column that takes the table's spare width, its own width being its minimum.
export function stretchColumn(shown: string[]): string {
  return shown.includes('synopsis') ? 'synopsis' : 'title';
}

export function tableMinWidth(widths: Record<string, number>, shown: string[]): number {
  return shown.reduce((sum, id) => sum + columnWidth(widths, id), GRIP_COLUMN_WIDTH + ADD_COLUMN_WIDTH);
}

const isWidthMap = (v: unknown) =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && Object.values(v).every((w) => typeof w === 'number' && Number.isFinite(w) && w >= 20);

export function readColumnWidths(): Record<string, number> {
  return readSetting<Record<string, number>>('tavlen.outliner.colWidths.v3', {}, isWidthMap);
}

// The card grid's columns: a stored card size wins; with none, a stored column count gives that
// many equal columns; otherwise columns of at least the size's width (medium by default) fill it.
export const CARD_WIDTH = { small: 170, medium: 220, large: 300 } as const;
export type CardSize = keyof typeof CARD_WIDTH;

export function gridTemplate(cardSize: CardSize | null, columnCount: number | null): string {
  if (!cardSize && columnCount) return `repeat(${columnCount}, minmax(0, 1fr))`;
  return `repeat(auto-fill, minmax(${CARD_WIDTH[cardSize ?? 'medium']}px, 1fr))`;
}

export const isColumnCount = (v: unknown) => v === null || (typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= 24);

// A list row's indentation: guides for up to six levels, and past that a mark with the number of
// further levels, titled with the whole depth.
export const MAX_GUIDES = 6;

export function depthMark(depth: number): { guides: number; extra: { text: string; title: string } | null } {
  const guides = Math.min(depth, MAX_GUIDES);
  const extra = depth > MAX_GUIDES ? { text: `+${depth - MAX_GUIDES}`, title: `${depth} levels in` } : null;
  return { guides, extra };
}

// Where a row dragged over another row goes, from the pointer's place on that row (0 at its top,
// 1 at its bottom): over a container the top quarter is before, the bottom quarter after and the
// middle inside; over any other row the upper half is before and the lower half after.
export function rowZone(container: boolean, fraction: number): 'before' | 'after' | 'inside' {
  if (!container) return fraction < 0.5 ? 'before' : 'after';
  return fraction < 0.25 ? 'before' : fraction >= 0.75 ? 'after' : 'inside';
}
