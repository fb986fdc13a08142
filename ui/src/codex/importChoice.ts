// The import dialog's rules: which entries the filter shows, their groups by section, what starts
// ticked, and the words of the note and of the closing message.
import type { CodexImportCandidate, CodexImportSummary } from './records';

// The filter is offered only for a longer list.
export const FILTER_ABOVE = 10;

export function shownCandidates(entries: readonly CodexImportCandidate[], filter: string): CodexImportCandidate[] {
  const f = filter.trim().toLowerCase();
  if (!f) return [...entries];
  return entries.filter((e) => `${e.name} ${e.detail}`.toLowerCase().includes(f));
}

// The entries in groups by section name, groups in the order the list first names them.
export function groupBySection(entries: readonly CodexImportCandidate[]): { section: string; entries: CodexImportCandidate[] }[] {
  const groups = new Map<string, CodexImportCandidate[]>();
  for (const e of entries) {
    const group = groups.get(e.section);
    if (group) group.push(e);
    else groups.set(e.section, [e]);
  }
  return [...groups].map(([section, list]) => ({ section, entries: list }));
}

export function initiallyTicked(entries: readonly CodexImportCandidate[]): Set<string> {
  return new Set(entries.filter((e) => !e.already_here).map((e) => e.id));
}

const count = (n: number) => `${n} ${n === 1 ? 'entry' : 'entries'}`;

// The note over ticked entries this book already has; null when there are none.
export function replaceNote(entries: readonly CodexImportCandidate[], ticked: ReadonlySet<string>, book: string): string | null {
  const n = entries.filter((e) => e.already_here && ticked.has(e.id)).length;
  if (n === 0) return null;
  return `${n === 1 ? '1 entry this book has' : `${n} entries this book has`} will be replaced by the copy from ${book}.`;
}

// "Added 2 entries, updated 1 from Other.": each part only when its number is not 0.
export function importMessage({ added, updated }: CodexImportSummary, book: string): string {
  const parts = [added ? `added ${count(added)}` : '', updated ? `updated ${updated}` : ''].filter(Boolean);
  const text = parts.join(', ') || 'added 0 entries';
  return `${text[0].toUpperCase()}${text.slice(1)} from ${book}.`;
}
