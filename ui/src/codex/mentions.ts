// Where the codex's entries are named: ranking entries for a query, the documents counted, one
// entry's mentions per document (for its page) and every entry's per Draft document (for the
// story bible), and the cells of the mention strip.
import { appState } from '../app/appState';
import { childrenOf, type Doc } from '../app/documents';
import { editorCommands } from '../editor/commands';
import type { Appearances } from './codexBook';
import { compareNames, entryAliases, fieldText } from './entryLists';
import { buildNameMatcher, scannedText } from './nameMatcher';
import type { CodexEntry } from './records';

// The entries that best answer a query, at most `limit`: without one, the latest edited first.
export function rankEntries(entries: readonly CodexEntry[], query: string, limit: number): CodexEntry[] {
  const q = query.trim().toLowerCase();
  if (!q) {
    const time = (e: CodexEntry) => Date.parse(e.updated_at) || 0;
    return [...entries].sort((a, b) => time(b) - time(a) || compareNames(a.name, b.name)).slice(0, limit);
  }
  const score = (e: CodexEntry): number | null => {
    const name = e.name.toLowerCase();
    const aliases = entryAliases(e).map((a) => a.toLowerCase());
    if (name.startsWith(q)) return 0;
    if (aliases.some((a) => a.startsWith(q))) return 1;
    if (name.split(/\s+/).some((w) => w.startsWith(q))) return 2;
    if (name.includes(q) || aliases.some((a) => a.includes(q))) return 3;
    if (fieldText(e, 'summary').toLowerCase().includes(q)) return 4;
    return null;
  };
  return entries
    .map((e) => ({ e, s: score(e) }))
    .filter((x): x is { e: CodexEntry; s: number } => x.s !== null)
    .sort((a, b) => a.s - b.s || a.e.name.length - b.e.name.length || compareNames(a.e.name, b.e.name))
    .slice(0, limit)
    .map((x) => x.e);
}

export type Place = 'draft' | 'research' | 'notes';
const PLACES: readonly Place[] = ['draft', 'research', 'notes'];

export interface CountedDocument {
  id: string;
  name: string;
  place: Place;
}

const UNCOUNTED_TYPES = new Set(['folder', 'system_folder', 'imported']);

// The documents whose text is counted, by place (Draft, Research, Notes) and in the binder's order.
export function countedDocuments(): CountedDocument[] {
  const { documents, draftId, researchId, notesId } = appState.getState();
  const docs = documents as Doc[];
  const out: CountedDocument[] = [];
  const walk = (parent: string, place: Place) => {
    for (const child of childrenOf(docs, parent)) {
      if (!UNCOUNTED_TYPES.has(child.doc_type ?? '')) out.push({ id: child.id, name: child.name, place });
      walk(child.id, place);
    }
  };
  const roots: Record<Place, string | null> = { draft: draftId, research: researchId, notes: notesId };
  for (const place of PLACES) {
    const root = roots[place];
    if (root) walk(root, place);
  }
  return out;
}

// A document's text: from the list when it holds the content, else from the back end.
async function documentText(id: string): Promise<string> {
  const held = appState.getState().documents.find((d) => d.id === id)?.content;
  if (typeof held === 'string') return scannedText(held);
  try {
    return scannedText(await editorCommands.getDocumentContent(id));
  } catch {
    return '';
  }
}

export interface Mention extends CountedDocument {
  count: number;
}

export interface EntryMentions {
  // The Draft's documents with their counts, 0 included (the strip).
  draft: Mention[];
  // Every counted document named at least once (the tab).
  named: Mention[];
}

// One entry's mentions, counted with the entry as given (its saved state); null once `stale`
// says a newer count has started.
export async function entryMentions(entry: CodexEntry, entries: readonly CodexEntry[], stale = () => false): Promise<EntryMentions | null> {
  const matcher = buildNameMatcher(entries.map((e) => (e.id === entry.id ? entry : e)));
  const all: Mention[] = [];
  for (const doc of countedDocuments()) {
    const text = await documentText(doc.id);
    if (stale()) return null;
    const count = matcher.scan(text).filter((m) => m.entryId === entry.id).length;
    all.push({ ...doc, count });
  }
  return { draft: all.filter((m) => m.place === 'draft'), named: all.filter((m) => m.count > 0) };
}

let countRound = 0;

// The entry page's count: a count started later makes this one's result be dropped (null).
export function countEntryMentions(entry: CodexEntry, entries: readonly CodexEntry[]): Promise<EntryMentions | null> {
  const round = ++countRound;
  return entryMentions(entry, entries, () => round !== countRound);
}

// Every entry's mentions over the Draft, document by document in manuscript order.
export async function countAllMentions(entries: readonly CodexEntry[]): Promise<Appearances> {
  const matcher = buildNameMatcher(entries);
  const out = new Map<string, { name: string; count: number }[]>();
  if (!matcher.hasTerms) return out;
  for (const doc of countedDocuments().filter((d) => d.place === 'draft')) {
    const counts = new Map<string, number>();
    for (const m of matcher.scan(await documentText(doc.id))) counts.set(m.entryId, (counts.get(m.entryId) ?? 0) + 1);
    for (const [id, count] of counts) out.set(id, [...(out.get(id) ?? []), { name: doc.name, count }]);
  }
  return out;
}

export interface StripCell {
  label: string;
  count: number;
  // The first document of the cell named at least once, which a click opens.
  firstNamed: string | null;
}

// The strip's cells for a width: one per document while they fit, else runs of documents.
export function stripCells(docs: readonly Mention[], width: number): StripCell[] {
  const cells = Math.max(1, Math.floor((Math.max(0, width) + 3) / 5));
  const cell = (run: readonly Mention[]): StripCell => ({
    label: run.length === 1 ? run[0].name : `${run[0].name} – ${run[run.length - 1].name}`,
    count: run.reduce((n, d) => n + d.count, 0),
    firstNamed: run.find((d) => d.count > 0)?.id ?? null,
  });
  if (docs.length <= cells) return docs.map((d) => cell([d]));
  const n = docs.length;
  return Array.from({ length: cells }, (_, i) => cell(docs.slice(Math.floor((i * n) / cells), Math.floor(((i + 1) * n) / cells))));
}
