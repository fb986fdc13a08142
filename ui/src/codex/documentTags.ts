// Tagging binder documents with codex entries: a document's list of entry ids as the workspace
// holds it, and adding or removing one entry (the workspace's list first, then the command).
import { appState } from '../app/appState';
import { codexCommands } from './commands';
import { runCodexCommand } from './codexStore';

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
