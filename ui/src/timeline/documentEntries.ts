// The codex entries of a document: those it and every document below it are tagged with, and
// those their texts name, in the codex's order.
import type { Doc } from '../app/documents';
import { linkedEntryIds } from '../codex/documentTags';
import type { NameMatcher } from '../codex/nameMatcher';
import { scannedText } from '../codex/nameMatcher';
import type { CodexEntry } from '../codex/records';

export function documentEntries(docId: string, docs: readonly Doc[], entries: readonly CodexEntry[], matcher: NameMatcher): string[] {
  const children = new Map<string, Doc[]>();
  for (const d of docs) if (d.parent_id) children.set(d.parent_id, [...(children.get(d.parent_id) ?? []), d]);
  const start = docs.find((d) => d.id === docId);
  if (!start) return [];
  const found = new Set<string>();
  const seen = new Set<string>();
  const queue: Doc[] = [start];
  for (let i = 0; i < queue.length; i++) {
    const doc = queue[i];
    if (seen.has(doc.id)) continue;
    seen.add(doc.id);
    for (const id of linkedEntryIds(doc)) found.add(id);
    if (matcher.hasTerms && typeof doc.content === 'string') for (const m of matcher.scan(scannedText(doc.content))) found.add(m.entryId);
    queue.push(...(children.get(doc.id) ?? []));
  }
  return entries.filter((e) => found.has(e.id)).map((e) => e.id);
}
