// Tagging binder documents with codex entries: a document's list of entry ids as the workspace
// holds it, adding or removing one entry (the workspace's list first, then the command), and the
// outliner's filter by entries.
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { codexCommands } from './commands';
import { codexStore, runCodexCommand } from './codexStore';
import { buildNameMatcher, scannedText } from './nameMatcher';

// The entry ids a document is tagged with; a text that is not a list reads as none.
export function linkedEntryIds(doc: Record<string, unknown> | undefined): string[] {
  const text = doc?.linked_entry_ids;
  if (Array.isArray(text)) return text.filter((v): v is string => typeof v === 'string');
  if (typeof text !== 'string') return [];
  try {
    const value: unknown = JSON.parse(text);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

// Writes a document's whole list: into the workspace's document, then to the book.
export async function setDocumentTags(docId: string, ids: string[]): Promise<void> {
  const text = JSON.stringify(ids);
  appState.setState((s) => ({ documents: s.documents.map((d) => (d.id === docId ? { ...d, linked_entry_ids: text } : d)) }));
  await runCodexCommand(() => codexCommands.updateDocumentLinkedEntries(docId, text));
}

// Tags (or untags) a document with an entry; nothing when it already is as asked.
export async function tagDocument(docId: string, entryId: string, tagged: boolean): Promise<void> {
  const doc = appState.getState().documents.find((d) => d.id === docId);
  if (!doc) return;
  const ids = linkedEntryIds(doc);
  if (ids.includes(entryId) === tagged) return;
  await setDocumentTags(docId, tagged ? [...ids, entryId] : ids.filter((id) => id !== entryId));
}

// Whether a document, or one below it, is tagged with one of the chosen entries or names one of
// them in its text (of the texts the workspace holds).
export function matchesCodexEntries(docs: Doc[], ids: string[]): (doc: Doc) => boolean {
  const chosen = new Set(ids);
  const matcher = buildNameMatcher(codexStore.getState().codexEntries);
  const byParent = new Map<string, Doc[]>();
  for (const d of docs) if (d.parent_id) byParent.set(d.parent_id, [...(byParent.get(d.parent_id) ?? []), d]);
  const known = new Map<string, boolean>();
  const self = (d: Doc) =>
    linkedEntryIds(d).some((id) => chosen.has(id)) ||
    (typeof d.content === 'string' && matcher.scan(scannedText(d.content)).some((m) => chosen.has(m.entryId)));
  const test = (d: Doc, seen: Set<string>): boolean => {
    const held = known.get(d.id);
    if (held !== undefined) return held;
    if (seen.has(d.id)) return false;
    seen.add(d.id);
    const result = self(d) || (byParent.get(d.id) ?? []).some((child) => test(child, seen));
    known.set(d.id, result);
    return result;
  };
  return (doc) => test(doc, new Set());
}
