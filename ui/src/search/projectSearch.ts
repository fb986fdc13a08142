// The project search: finds a term in every document's title, text, synopsis and notes, groups
// the results by area and document, and replaces matches in stored content (the JSON of the text,
// walked as the editor walks its blocks) and in synopses and notes.
import { plainTextOf } from '../app/plainText';
import { convertQuotes } from '../editor/typingAids';
import { OBJECT_CHAR, findPattern, matchOffsets, type FindOptions } from '../editor/search/findText';
import { jsonBlocks, parseContent, treeOrder, type JsonBlock, type JsonNode } from '../editor/search/projectWalk';

export type SearchField = 'title' | 'synopsis' | 'notes' | null;
export type AreaId = 'draft' | 'research' | 'trash';

export interface SearchMatch {
  docId: string;
  docName: string;
  // Index of the match within its field (within the whole text for the text).
  index: number;
  before: string;
  text: string;
  after: string;
  field: SearchField;
}

export interface DocGroup {
  docId: string;
  name: string;
  matches: SearchMatch[];
  collapsed: boolean;
}

export interface SearchArea {
  id: AreaId;
  label: string;
  groups: DocGroup[];
  collapsed: boolean;
}

export interface SearchResults {
  areas: SearchArea[];
  total: number;
  capped: boolean;
}

export const MATCH_CAP = 1000;
const CONTEXT = 40;
const AREA_LABELS: Record<AreaId, string> = { draft: 'Manuscript', research: 'Research', trash: 'Trash' };
export const FIELD_TAGS: Record<Exclude<SearchField, null>, string> = { title: 'Title', notes: 'Notes', synopsis: 'Synopsis' };
const FOLDER_TYPES = new Set(['folder', 'system_folder']);

export interface SearchDoc {
  id: string;
  name: string;
  parent_id?: unknown;
  position?: unknown;
  doc_type?: string;
  content?: string;
  synopsis?: unknown;
  notes?: unknown;
  [key: string]: unknown;
}

export interface RootIds {
  draftId: string | null;
  researchId: string | null;
  trashId: string | null;
}

function shown(text: string): string {
  return text.split(OBJECT_CHAR).join('').replace(/\n/g, ' ');
}

function contextMatches(
  doc: SearchDoc,
  text: string,
  pattern: RegExp,
  field: SearchField,
  firstIndex: number,
): SearchMatch[] {
  return matchOffsets(text, pattern).map(([start, end], i) => ({
    docId: doc.id,
    docName: doc.name,
    index: firstIndex + i,
    before: shown(text.slice(Math.max(0, start - CONTEXT), start)),
    text: shown(text.slice(start, end)),
    after: shown(text.slice(end, end + CONTEXT)),
    field,
  }));
}

// The matches of a document's stored text, in order.
export function textMatches(doc: SearchDoc, content: string, pattern: RegExp): SearchMatch[] {
  const json = parseContent(content);
  if (!json) {
    const plain = content.trimStart().startsWith('<') ? plainTextOf(content) : content;
    return contextMatches(doc, plain, pattern, null, 0);
  }
  const found: SearchMatch[] = [];
  for (const block of jsonBlocks(json)) found.push(...contextMatches(doc, block.text, pattern, null, found.length));
  return found;
}

// Every match of one document: title, text, synopsis, notes.
export function documentMatches(doc: SearchDoc, content: string, pattern: RegExp): SearchMatch[] {
  return [
    ...contextMatches(doc, doc.name ?? '', pattern, 'title', 0),
    ...textMatches(doc, content, pattern),
    ...contextMatches(doc, String(doc.synopsis ?? ''), pattern, 'synopsis', 0),
    ...contextMatches(doc, String(doc.notes ?? ''), pattern, 'notes', 0),
  ];
}

// --- Order and areas.

// Documents that are not folders in binder order: the Draft, Research and Trash trees depth first,
// then the rest in the order given.
export function binderOrder(docs: SearchDoc[], roots: RootIds): SearchDoc[] {
  const seen = new Set<string>();
  const ordered = treeOrder(docs, [roots.draftId, roots.researchId, roots.trashId], seen);
  for (const doc of docs) if (!seen.has(doc.id)) ordered.push(doc);
  return ordered.filter((doc) => !FOLDER_TYPES.has(String(doc.doc_type ?? '')));
}

// The area of the root folder a document lies under; anything else counts as the manuscript.
export function areaOf(doc: SearchDoc, byId: Map<string, SearchDoc>, roots: RootIds): AreaId {
  let current: SearchDoc | undefined = doc;
  const seen = new Set<string>();
  while (current && typeof current.parent_id === 'string' && !seen.has(current.id)) {
    seen.add(current.id);
    if (current.parent_id === roots.trashId) return 'trash';
    if (current.parent_id === roots.researchId) return 'research';
    if (current.parent_id === roots.draftId) return 'draft';
    current = byId.get(current.parent_id);
  }
  return 'draft';
}

// The documents a Replace All goes through: every one outside the Trash, in binder order, also
// those whose matches lie beyond the list's cap.
export function replaceAllScope(docs: SearchDoc[], roots: RootIds): string[] {
  const byId = new Map(docs.map((doc) => [doc.id, doc]));
  return binderOrder(docs, roots)
    .filter((doc) => areaOf(doc, byId, roots) !== 'trash')
    .map((doc) => doc.id);
}

// What a Replace All says it did.
export function replacedText(matches: number, documents: number): string {
  if (matches === 0) return 'Nothing was replaced.';
  const many = (n: number, one: string, more: string) => `${n.toLocaleString('en-US')} ${n === 1 ? one : more}`;
  return `Replaced ${many(matches, 'match', 'matches')} in ${many(documents, 'document', 'documents')}.`;
}

// Searches every document; `load` reads the content of a document the workspace holds none of
// (a failure leaves the document out). Answers null without a pattern.
export async function searchProject(
  term: string,
  options: FindOptions,
  docs: SearchDoc[],
  roots: RootIds,
  load: (id: string) => Promise<string>,
): Promise<SearchResults | null> {
  const pattern = findPattern(term, options);
  if (!pattern) return null;
  const byId = new Map(docs.map((doc) => [doc.id, doc]));
  const areas = new Map<AreaId, SearchArea>();
  let total = 0;
  for (const doc of binderOrder(docs, roots)) {
    if (total >= MATCH_CAP) break;
    let content = typeof doc.content === 'string' ? doc.content : '';
    if (!content) {
      try {
        content = (await load(doc.id)) ?? '';
      } catch {
        continue;
      }
    }
    const matches = documentMatches(doc, content, pattern).slice(0, MATCH_CAP - total);
    if (matches.length === 0) continue;
    total += matches.length;
    const id = areaOf(doc, byId, roots);
    if (!areas.has(id)) areas.set(id, { id, label: AREA_LABELS[id], groups: [], collapsed: id === 'trash' });
    areas.get(id)!.groups.push({ docId: doc.id, name: doc.name, matches, collapsed: false });
  }
  const ordered = (['draft', 'research', 'trash'] as AreaId[]).flatMap((id) => (areas.has(id) ? [areas.get(id)!] : []));
  return { areas: ordered, total, capped: total >= MATCH_CAP };
}

// Every match in display order.
export function flatMatches(results: SearchResults | null): SearchMatch[] {
  return results ? results.areas.flatMap((area) => area.groups.flatMap((group) => group.matches)) : [];
}

export function sameMatch(a: SearchMatch | null, b: SearchMatch | null): boolean {
  return !!a && !!b && a.docId === b.docId && a.field === b.field && a.index === b.index;
}

// The summary under the field.
export function summaryText(results: SearchResults | null, running: boolean, current: SearchMatch | null): string {
  if (running) return 'Searching\u2026';
  if (!results) return '';
  if (results.total === 0) return 'No results';
  const all = flatMatches(results);
  const at = current ? all.findIndex((m) => sameMatch(m, current)) : -1;
  const total = results.capped ? `${MATCH_CAP}+` : String(results.total);
  if (at >= 0) return `${at + 1} of ${total}`;
  if (results.capped) {
    const documents = results.areas.reduce((sum, area) => sum + area.groups.length, 0);
    return `${MATCH_CAP}+ results in ${documents} ${documents === 1 ? 'document' : 'documents'}`;
  }
  return `${results.total} ${results.total === 1 ? 'result' : 'results'}`;
}

// --- Replacing.

// Replaces the stretch [start, end) of a block's text; the new text goes into the first text child
// the stretch touches and keeps its marks; children inside the stretch go, and emptied text nodes
// are dropped.
function replaceInBlock(block: JsonBlock, start: number, end: number, replacement: string): void {
  const children = block.node.content ?? [];
  const kept: JsonNode[] = [];
  let placed = !replacement;
  children.forEach((child, i) => {
    const from = block.starts[i];
    const to = block.starts[i + 1];
    if (child?.type === 'text') {
      const text = String(child.text ?? '');
      if (to <= start || from >= end) {
        kept.push(child);
        return;
      }
      let next = text.slice(0, Math.max(0, start - from));
      if (!placed) {
        next += replacement;
        placed = true;
      }
      next += text.slice(Math.max(0, end - from));
      if (next) kept.push({ ...child, text: next });
      return;
    }
    const inside = to > from ? from >= start && to <= end : from > start && from < end;
    if (!inside) {
      kept.push(child);
      return;
    }
    if (!placed) {
      kept.push({ type: 'text', text: replacement });
      placed = true;
    }
  });
  block.node.content = kept;
}

// Replaces matches of the text of stored content: the one with index `only`, or all of them.
// Answers the new content text and how many were replaced; HTML and unreadable content are never
// changed.
export function replaceInContent(
  content: string,
  pattern: RegExp,
  replacement: string,
  only: number | null,
): { content: string; replaced: number } {
  const json = parseContent(content);
  if (!json) return { content, replaced: 0 };
  const targets: Array<{ block: JsonBlock; start: number; end: number }> = [];
  for (const block of jsonBlocks(json)) {
    for (const [start, end] of matchOffsets(block.text, pattern)) targets.push({ block, start, end });
  }
  const chosen = only === null ? targets : targets[only] ? [targets[only]] : [];
  for (let i = chosen.length - 1; i >= 0; i--) {
    const { block, start, end } = chosen[i];
    const before = start > 0 ? Array.from(block.text.slice(Math.max(0, start - 2), start)).pop() ?? null : null;
    replaceInBlock(block, start, end, replacement ? convertQuotes(replacement, before) : '');
  }
  return chosen.length ? { content: JSON.stringify(json), replaced: chosen.length } : { content, replaced: 0 };
}

// Replaces the match with index `only` (or every match) of a plain text, literally.
export function replaceInPlain(text: string, pattern: RegExp, replacement: string, only: number | null): string {
  const matches = matchOffsets(text, pattern);
  const chosen = only === null ? matches : matches[only] ? [matches[only]] : [];
  let out = text;
  for (let i = chosen.length - 1; i >= 0; i--) {
    const [start, end] = chosen[i];
    out = out.slice(0, start) + replacement + out.slice(end);
  }
  return out;
}
