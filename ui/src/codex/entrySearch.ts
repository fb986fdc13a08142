// The codex sidebar's search: which entries a text finds (in names, aliases and field values) and
// the snippet that shows where, when the name itself does not hold it.
import { entryAliases, fieldKeyLabel } from './entryLists';
import type { CodexEntry, CodexEntryField } from './records';
import { entryFields } from './typeOptions';

// The query as compared: trimmed and lower-cased; '' means no search.
export function searchQuery(text: string): string {
  return text.trim().toLowerCase();
}

export function entryMatches(entry: CodexEntry, q: string): boolean {
  if (!q) return true;
  const has = (text: string) => text.toLowerCase().includes(q);
  if (has(entry.name)) return true;
  if (entryAliases(entry).some(has)) return true;
  return Object.values(entryFields(entry)).some((v) => typeof v === 'string' && has(v));
}

export interface Snippet {
  label: string;
  text: string;
}

const BEFORE = 28;
const AFTER = 40;

// The text around the first place of q in `value`: up to 28 characters before it and 40 after,
// white space made single spaces, "…" where it was cut.
export function snippetText(value: string, at: number, length: number): string {
  const start = Math.max(0, at - BEFORE);
  const end = Math.min(value.length, at + length + AFTER);
  const middle = value.slice(start, end).replace(/\s+/g, ' ');
  return (start > 0 ? '…' : '') + middle + (end < value.length ? '…' : '');
}

// Where q occurs outside the name: an alias first ("Also called"), then a labelled field value in
// the object's order; null when the name holds it or no labelled place does.
export function entrySnippet(entry: CodexEntry, q: string, fields: readonly CodexEntryField[]): Snippet | null {
  if (!q || entry.name.toLowerCase().includes(q)) return null;
  for (const alias of entryAliases(entry)) {
    const at = alias.toLowerCase().indexOf(q);
    if (at >= 0) return { label: 'Also called', text: snippetText(alias, at, q.length) };
  }
  for (const [key, value] of Object.entries(entryFields(entry))) {
    if (typeof value !== 'string' || key === 'media' || key === 'match_case') continue;
    const label = key === 'not_names' ? 'Not this entry' : fieldKeyLabel(key, fields);
    if (label === null) continue;
    const at = value.toLowerCase().indexOf(q);
    if (at >= 0) return { label, text: snippetText(value, at, q.length) };
  }
  return null;
}

// The name split around the first place of q, for marking it; null when the name lacks it.
export function markedName(name: string, q: string): [string, string, string] | null {
  const at = q ? name.toLowerCase().indexOf(q) : -1;
  if (at < 0) return null;
  return [name.slice(0, at), name.slice(at, at + q.length), name.slice(at + q.length)];
}
