// The binder's tree logic on the in-memory document list: children and orders, the visible rows,
// keyboard moves, selection clicks, where a new node goes, drop targets and places, and the
// in-memory move.
import { SPECIAL_PAGE_TYPES } from '../app/appState';
import { childrenOf, type Doc } from '../app/documents';

export { childrenOf, type Doc };


export type Indicator = 'before' | 'after' | 'inside';
export type Section = 'draft' | 'research' | 'trash';

export interface Roots {
  draftId: string | null;
  notesId: string | null;
  researchId: string | null;
  trashId: string | null;
}

const CONTAINER_KINDS = new Set(['folder', 'chapter', 'part']);

export function isContainerKind(kind: string | undefined): boolean {
  return CONTAINER_KINDS.has(kind ?? '');
}

export function isRoot(doc: Doc | undefined, roots: Roots): boolean {
  if (!doc) return false;
  return [roots.draftId, roots.notesId, roots.researchId, roots.trashId].includes(doc.id);
}

export function byId(docs: Doc[]): Map<string, Doc> {
  return new Map(docs.map((d) => [d.id, d]));
}


// Ancestors from the parent upwards; stops on a loop.
export function ancestorsOf(docs: Doc[], id: string): Doc[] {
  const map = byId(docs);
  const out: Doc[] = [];
  const seen = new Set<string>([id]);
  let parent = map.get(id)?.parent_id ?? null;
  while (parent && !seen.has(parent)) {
    seen.add(parent);
    const doc = map.get(parent);
    if (!doc) break;
    out.push(doc);
    parent = doc.parent_id ?? null;
  }
  return out;
}

// Whether `id` lies inside `ancestorId`'s subtree (the node itself not counted).
export function isInside(docs: Doc[], id: string, ancestorId: string): boolean {
  return ancestorsOf(docs, id).some((d) => d.id === ancestorId);
}

// Which section a document belongs to, by its root folder; null for the Notes tree or unknown.
export function sectionOf(docs: Doc[], id: string, roots: Roots): Section | null {
  const chain = [id, ...ancestorsOf(docs, id).map((d) => d.id)];
  if (roots.draftId && chain.includes(roots.draftId)) return 'draft';
  if (roots.researchId && chain.includes(roots.researchId)) return 'research';
  if (roots.trashId && chain.includes(roots.trashId)) return 'trash';
  return null;
}

// Depth first from the Draft root, descending into folders, chapters and parts.
export function draftOrder(docs: Doc[], draftId: string | null): string[] {
  const out: string[] = [];
  const walk = (parent: string) => {
    for (const child of childrenOf(docs, parent)) {
      out.push(child.id);
      if (isContainerKind(child.doc_type)) walk(child.id);
    }
  };
  if (draftId) walk(draftId);
  return out;
}

// Depth first from the Research root, folders first, descending into folders only.
export function researchOrder(docs: Doc[], researchId: string | null): string[] {
  const out: string[] = [];
  const walk = (parent: string) => {
    for (const child of childrenOf(docs, parent, true)) {
      out.push(child.id);
      if (child.doc_type === 'folder') walk(child.id);
    }
  };
  if (researchId) walk(researchId);
  return out;
}

// Default expansion: the Draft and its top-level rows open; the Research and Trash roots and
// everything deeper closed.
export function defaultExpanded(doc: Doc, roots: Roots): boolean {
  if (doc.id === roots.draftId) return true;
  return (doc.parent_id ?? null) === roots.draftId && roots.draftId !== null;
}

export interface Row {
  id: string;
  depth: number;
  section: Section;
  // Whether the row has an expand arrow, and whether it is open.
  expandable: boolean;
  expanded: boolean;
}

// Whether a row shows children: Draft rows only for containers, Research rows always, Trash
// rows never (the Trash root itself aside).
function showsChildren(doc: Doc, section: Section, isRootRow: boolean): boolean {
  if (isRootRow) return true;
  if (section === 'draft') return isContainerKind(doc.doc_type);
  if (section === 'research') return true;
  return false;
}

// The rows of the three sections in screen order, root rows at depth 0.
export function visibleRows(docs: Doc[], roots: Roots, expanded: (doc: Doc) => boolean): Row[] {
  const map = byId(docs);
  const rows: Row[] = [];
  const add = (doc: Doc, depth: number, section: Section, isRootRow: boolean) => {
    const kids = showsChildren(doc, section, isRootRow)
      ? childrenOf(docs, doc.id, section === 'research')
      : [];
    const open = expanded(doc);
    // A research folder keeps its arrow while empty, so that it can open on "Empty".
    const expandable = kids.length > 0 || (section === 'research' && !isRootRow && doc.doc_type === 'folder');
    rows.push({ id: doc.id, depth, section, expandable, expanded: open && expandable });
    if (open) for (const kid of kids) add(kid, depth + 1, section, false);
  };
  const sections: [string | null, Section][] = [
    [roots.draftId, 'draft'],
    [roots.researchId, 'research'],
    [roots.trashId, 'trash'],
  ];
  for (const [id, section] of sections) {
    const doc = id ? map.get(id) : undefined;
    if (doc) add(doc, 0, section, true);
  }
  return rows;
}

export type KeyMove =
  | { kind: 'focus'; id: string }
  | { kind: 'expand'; id: string }
  | { kind: 'collapse'; id: string }
  | { kind: 'click'; id: string }
  | { kind: 'none' };

// What a key does on the focused row of the tree.
export function keyMove(rows: Row[], focusedId: string | null, key: string): KeyMove {
  if (rows.length === 0) return { kind: 'none' };
  const at = rows.findIndex((r) => r.id === focusedId);
  if (key === 'Home') return { kind: 'focus', id: rows[0].id };
  if (key === 'End') return { kind: 'focus', id: rows[rows.length - 1].id };
  if (at < 0) return key === 'ArrowDown' || key === 'ArrowUp' ? { kind: 'focus', id: rows[0].id } : { kind: 'none' };
  const row = rows[at];
  switch (key) {
    case 'ArrowDown':
      return at + 1 < rows.length ? { kind: 'focus', id: rows[at + 1].id } : { kind: 'none' };
    case 'ArrowUp':
      return at > 0 ? { kind: 'focus', id: rows[at - 1].id } : { kind: 'none' };
    case 'ArrowRight':
      if (!row.expandable) return { kind: 'none' };
      if (!row.expanded) return { kind: 'expand', id: row.id };
      return at + 1 < rows.length && rows[at + 1].depth > row.depth
        ? { kind: 'focus', id: rows[at + 1].id }
        : { kind: 'none' };
    case 'ArrowLeft':
      if (row.expandable && row.expanded) return { kind: 'collapse', id: row.id };
      for (let i = at - 1; i >= 0; i--) {
        if (rows[i].depth === row.depth - 1) return { kind: 'focus', id: rows[i].id };
      }
      return { kind: 'none' };
    case 'Enter':
      return { kind: 'click', id: row.id };
    default:
      return { kind: 'none' };
  }
}

export interface Selection {
  ids: string[];
  lastClicked: string | null;
}

export interface Modifiers {
  toggle: boolean; // Ctrl or Cmd
  range: boolean; // Shift
}

// A selection click: Ctrl/Cmd toggles, Shift takes the range in `order` from the last clicked
// row, anything else selects the row alone. `keepOnMissing` is false only for the continuous
// selection, which then becomes the clicked row alone.
export function selectionClick(
  sel: Selection,
  id: string,
  mods: Modifiers,
  order: string[],
  keepOnMissing = true,
): Selection {
  if (mods.toggle) {
    const ids = sel.ids.includes(id) ? sel.ids.filter((x) => x !== id) : [...sel.ids, id];
    return { ids, lastClicked: id };
  }
  if (mods.range && sel.lastClicked) {
    const a = order.indexOf(sel.lastClicked);
    const b = order.indexOf(id);
    if (a < 0 || b < 0) return keepOnMissing ? sel : { ids: [id], lastClicked: id };
    const [from, to] = a <= b ? [a, b] : [b, a];
    return { ids: order.slice(from, to + 1), lastClicked: sel.lastClicked };
  }
  return { ids: [id], lastClicked: id };
}

// The documents under a node: below it in Draft order, descending into folders, chapters and
// parts but leaving folders and parts themselves out; a chapter or a part comes first itself.
export function documentsUnder(docs: Doc[], id: string): Doc[] {
  const node = docs.find((d) => d.id === id);
  if (!node) return [];
  const out: Doc[] = node.doc_type === 'chapter' || node.doc_type === 'part' ? [node] : [];
  const walk = (parent: string) => {
    for (const child of childrenOf(docs, parent)) {
      if (child.doc_type !== 'folder' && child.doc_type !== 'part') out.push(child);
      if (isContainerKind(child.doc_type)) walk(child.id);
    }
  };
  walk(id);
  return out;
}

// A click on a Draft row in the continuous view. Shift alone takes the range in Draft order from
// the last selected row (the row alone when either is missing from it); a container selects the
// documents under it (Ctrl/Cmd adds them), the last of them becoming the last selected; a note
// changes nothing; any other row is an ordinary selection click. The Draft root itself selects
// everything under the Draft.
export function continuousClick(sel: Selection, docs: Doc[], draftId: string | null, id: string, mods: Modifiers): Selection {
  const doc = docs.find((d) => d.id === id);
  if (!doc) return sel;
  if (mods.range && !mods.toggle) return selectionClick(sel, id, mods, draftOrder(docs, draftId), false);
  if (id === draftId || isContainerKind(doc.doc_type)) {
    const under = documentsUnder(docs, id).map((d) => d.id);
    const ids = mods.toggle && id !== draftId ? [...sel.ids, ...under.filter((x) => !sel.ids.includes(x))] : under;
    return { ids, lastClicked: under.length ? under[under.length - 1] : mods.toggle ? sel.lastClicked : null };
  }
  if (doc.doc_type === 'note') return sel;
  return selectionClick(sel, id, mods, draftOrder(docs, draftId), false);
}

export interface Placement {
  parentId: string;
  index: number;
}

// Where a new node of `kind` goes from the Draft's add menu, given the context document (the
// more recent of the last clicked and the active document inside the Draft), or null.
export function addPlacement(docs: Doc[], draftId: string, contextId: string | null, kind: string): Placement {
  const map = byId(docs);
  const append = (parent: string) => ({ parentId: parent, index: childrenOf(docs, parent).length });
  let context = contextId ? map.get(contextId) : undefined;
  if (!context || context.id === draftId) return append(draftId);
  const t = context.doc_type;
  if (t === 'folder' || (t === 'part' && kind !== 'part') || (t === 'chapter' && kind === 'scene')) {
    return append(context.id);
  }
  if (kind === 'part') {
    while (context && context.parent_id && context.parent_id !== draftId && map.get(context.parent_id)?.doc_type === 'chapter') {
      context = map.get(context.parent_id);
    }
  }
  if (!context || !context.parent_id) return append(draftId);
  const siblings = childrenOf(docs, context.parent_id);
  return { parentId: context.parent_id, index: siblings.findIndex((d) => d.id === context!.id) + 1 };
}

// Front and back matter go to the Draft's top level, right after the top-level ancestor of the
// anchor; without an anchor inside the Draft they are appended.
export function matterPlacement(docs: Doc[], draftId: string, anchorId: string | null): Placement {
  const map = byId(docs);
  const top = childrenOf(docs, draftId);
  let node = anchorId ? map.get(anchorId) : undefined;
  const seen = new Set<string>();
  while (node && node.parent_id && node.parent_id !== draftId && !seen.has(node.id)) {
    seen.add(node.id);
    node = map.get(node.parent_id);
  }
  const at = node && node.parent_id === draftId ? top.findIndex((d) => d.id === node!.id) : -1;
  return { parentId: draftId, index: at >= 0 ? at + 1 : top.length };
}

// Whether a page of the type stands in the book, outside the Trash.
export function hasPageOfType(docs: Doc[], trashId: string | null, type: string): boolean {
  return docs.some((d) => d.doc_type === type && !(trashId && (d.id === trashId || isInside(docs, d.id, trashId))));
}

// The types the back-matter menu offers: "References" only when the style has citations on and no
// references page exists outside the Trash, "Index" only when no index page does.
export function offeredBackMatter(docs: Doc[], trashId: string | null, citationsEnabled: boolean, types: readonly string[]): string[] {
  const present = (type: string) => hasPageOfType(docs, trashId, type);
  return types.filter((type) => {
    if (type === 'references') return citationsEnabled && !present('references');
    if (type === 'index') return !present('index');
    return true;
  });
}

// One row as the pointer finds it during a drag.
export interface PointerOnRow {
  id: string;
  // Where the pointer is: 0 at the row's top, 1 at its bottom.
  fraction: number;
  // The pointer's x less the row's left edge.
  x: number;
  depth: number;
  expanded: boolean;
}

export interface DropTarget {
  id: string;
  indicator: Indicator;
}

export const INDENT = 14;

// The target of a drag under the pointer. `depthOf` answers a row's depth in the tree (root rows
// 0) so that a drop after a last child can climb to its ancestors.
export function dropTarget(
  docs: Doc[],
  roots: Roots,
  draggedId: string,
  pointer: PointerOnRow | null,
): DropTarget | null {
  if (!pointer) return null;
  const map = byId(docs);
  const doc = map.get(pointer.id);
  if (!doc) return null;
  if (isRoot(doc, roots)) return doc.id === draggedId ? null : { id: doc.id, indicator: 'inside' };
  let indicator: Indicator;
  if (isContainerKind(doc.doc_type)) {
    indicator = pointer.fraction < 0.25 ? 'before' : pointer.fraction >= 0.75 ? 'after' : 'inside';
  } else {
    indicator = pointer.fraction < 0.5 ? 'before' : 'after';
  }
  let target = doc;
  let depth = pointer.depth;
  if (indicator === 'after' && pointer.expanded && target.id !== draggedId) {
    const first = childrenOf(docs, target.id).find((d) => d.id !== draggedId);
    if (first) return { id: first.id, indicator: 'before' };
  }
  if (indicator === 'after') {
    for (;;) {
      const parent = target.parent_id ? map.get(target.parent_id) : undefined;
      if (!parent || isRoot(parent, roots)) break;
      const siblings = childrenOf(docs, parent.id).filter((d) => d.id !== draggedId || d.id === target.id);
      const isLast = siblings.length > 0 && siblings[siblings.length - 1].id === target.id;
      if (!isLast || pointer.x >= (depth - 1) * INDENT + 8) break;
      target = parent;
      depth -= 1;
    }
  }
  if (target.id === draggedId) return null;
  return { id: target.id, indicator };
}

// The parent and index a drop means.
export function dropPlace(docs: Doc[], target: DropTarget, draggedId: string): Placement | null {
  const map = byId(docs);
  const doc = map.get(target.id);
  if (!doc) return null;
  if (target.indicator === 'inside') {
    return { parentId: doc.id, index: childrenOf(docs, doc.id).filter((d) => d.id !== draggedId).length };
  }
  if (!doc.parent_id) return null;
  const siblings = childrenOf(docs, doc.parent_id).filter((d) => d.id !== draggedId);
  const at = siblings.findIndex((d) => d.id === doc.id);
  const index = target.indicator === 'before' ? Math.max(0, at) : at + 1;
  return { parentId: doc.parent_id, index };
}

// Whether the in-memory move refuses: unknown document, a move into itself or its own subtree, or
// a part into a chapter.
export function moveRefused(docs: Doc[], id: string, parentId: string): boolean {
  const map = byId(docs);
  const doc = map.get(id);
  if (!doc || parentId === id) return true;
  if (isInside(docs, parentId, id)) return true;
  return doc.doc_type === 'part' && map.get(parentId)?.doc_type === 'chapter';
}

// The list after moving `id` to `index` among `parentId`'s children: the new siblings, and the
// old ones when the parent changes, are renumbered from 0. An index past the end appends.
export function applyMove(docs: Doc[], id: string, parentId: string, index: number): Doc[] {
  const map = byId(docs);
  const doc = map.get(id);
  if (!doc) return docs;
  const oldParent = doc.parent_id ?? null;
  const newSiblings = childrenOf(docs, parentId).filter((d) => d.id !== id);
  const at = Math.max(0, Math.min(index, newSiblings.length));
  newSiblings.splice(at, 0, doc);
  const patch = new Map<string, Partial<Doc>>();
  newSiblings.forEach((d, i) => patch.set(d.id, { position: i }));
  patch.set(id, { parent_id: parentId, position: at });
  if (oldParent !== parentId) {
    childrenOf(docs, oldParent)
      .filter((d) => d.id !== id)
      .forEach((d, i) => patch.set(d.id, { position: i }));
  }
  return docs.map((d) => (patch.has(d.id) ? { ...d, ...patch.get(d.id) } : d));
}

// The kinds that may cross between the Draft and the Research tree: the writing kinds and every
// special page.
export const CROSSING_KINDS = new Set<string>(['chapter', 'scene', 'note', 'folder', 'part', ...SPECIAL_PAGE_TYPES]);

// The documents a multi-row drop moves: the selection in `order`, leaving out the new parent and
// anything that contains it.
export function movableSelection(docs: Doc[], selected: string[], order: string[], parentId: string): string[] {
  const chosen = new Set(selected);
  return order.filter((id) => chosen.has(id) && id !== parentId && !isInside(docs, parentId, id));
}

export type ConvertKind = 'chapter' | 'scene' | 'part';
export type SkipReason = 'nested' | 'text' | 'inChapter' | 'failed' | 'notConvertible';

// Whether a TipTap JSON text holds any text that is not blank.
export function hasBodyText(content: unknown): boolean {
  if (typeof content !== 'string' || !content) return false;
  try {
    let found = false;
    const walk = (node: unknown) => {
      if (found || !node || typeof node !== 'object') return;
      const n = node as { text?: unknown; content?: unknown[] };
      if (typeof n.text === 'string' && n.text.trim() !== '') found = true;
      if (Array.isArray(n.content)) n.content.forEach(walk);
    };
    walk(JSON.parse(content));
    return found;
  } catch {
    return content.trim() !== '';
  }
}

// Which rows "Convert To" converts and why it skips the others, checked before any command.
export function convertPlan(docs: Doc[], ids: string[], kind: ConvertKind, roots: Roots) {
  const map = byId(docs);
  const convert: string[] = [];
  const skipped: SkipReason[] = [];
  for (const id of ids) {
    const doc = map.get(id);
    const t = doc?.doc_type ?? '';
    if (!doc || isRoot(doc, roots) || !['chapter', 'scene', 'part', 'folder'].includes(t) || t === kind || (t === 'folder' && kind === 'scene')) {
      skipped.push('notConvertible');
    } else if (kind === 'scene' && docs.some((d) => d.parent_id === id)) {
      skipped.push('nested');
    } else if (kind === 'part' && hasBodyText(doc.content)) {
      skipped.push('text');
    } else if (kind === 'part' && doc.parent_id && map.get(doc.parent_id)?.doc_type === 'chapter') {
      skipped.push('inChapter');
    } else {
      convert.push(id);
    }
  }
  return { convert, skipped };
}

const ONE_ROW: Record<SkipReason, string> = {
  nested: "This can't be converted to a Scene because it has nested items.",
  text: 'This chapter has text that will be lost from the export if converted to a Part.',
  inChapter: "A Part can't be nested directly inside a Chapter. Move it out first.",
  failed: 'Conversion failed. Nothing was saved.',
  notConvertible: "Nothing to convert. It's already that type.",
};

const REASON: Record<SkipReason, string> = {
  nested: 'have nested items',
  text: 'have text that would be lost',
  inChapter: 'are nested directly inside a Chapter',
  failed: 'failed to save',
  notConvertible: 'were already that type or not convertible',
};

// The message after converting `rows` rows, `converted` of them, skipping for `skipped`; null
// when there is nothing to say.
export function convertMessage(rows: number, converted: number, skipped: SkipReason[]): string | null {
  if (rows === 1 && converted === 0 && skipped.length > 0) return ONE_ROW[skipped[0]];
  if (skipped.length === 0) return null;
  const order: SkipReason[] = ['nested', 'text', 'inChapter', 'failed', 'notConvertible'];
  const reasons = order
    .map((r) => [r, skipped.filter((s) => s === r).length] as const)
    .filter(([, n]) => n > 0)
    .map(([r, n]) => `${n} ${REASON[r]}`)
    .join('; ');
  return converted > 0 ? `Converted ${converted}. Skipped ${skipped.length}: ${reasons}.` : `Nothing converted: ${reasons}.`;
}

// The nearest document at or above `id` that is excluded from export, or null.
export function excludedFrom(docs: Doc[], id: string): Doc | null {
  const doc = docs.find((d) => d.id === id);
  if (doc?.excluded_from_compile) return doc;
  return ancestorsOf(docs, id).find((d) => d.excluded_from_compile) ?? null;
}
