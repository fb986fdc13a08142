// What the inspector derives from the document list: a document's included descendants and its
// words with everything inside.
import type { Doc } from './tree';

// The included descendants: not notes, not excluded from export; the walk does not go below a
// document it leaves out.
export function previewInsideOf(docs: Doc[], id: string): Doc[] {
  const out: Doc[] = [];
  const walk = (parent: string) => {
    for (const d of docs) {
      if (d.parent_id !== parent || d.doc_type === 'note' || d.excluded_from_compile) continue;
      out.push(d);
      walk(d.id);
    }
  };
  walk(id);
  return out;
}

// The words of a document with everything included inside it, or null when nothing is inside.
export function wordsWithInside(docs: Doc[], counts: Record<string, [number, number]>, id: string): number | null {
  const inside = previewInsideOf(docs, id);
  if (inside.length === 0) return null;
  return [id, ...inside.map((d) => d.id)].reduce((sum, x) => sum + (counts[x]?.[0] ?? 0), 0);
}

// When a research item was imported, as a local date and time; "—" when that is not known.
export function importedAt(createdAt: unknown): string {
  const when = typeof createdAt === 'string' && createdAt ? new Date(createdAt) : null;
  if (!when || Number.isNaN(when.getTime())) return '—';
  return when.toLocaleString(undefined, { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' });
}
