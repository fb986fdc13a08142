// How the codex views order, group and label entries: sections in order, a section's entries in
// sidebar order, the uncategorized ones, kind and field labels, aliases and gallery lists,
// initials, tints, the home page's lines, new positions of moved sections and dropped entries,
// and the sidebar's width.
import type { CodexEntry, CodexEntryField, CodexSection } from './records';
import { entryFields } from './typeOptions';

const collator = new Intl.Collator();
export const compareNames = (a: string, b: string) => collator.compare(a, b);

export function sortedSections(sections: readonly CodexSection[]): CodexSection[] {
  return [...sections].sort((a, b) => a.position - b.position);
}

// A section's entries as the sidebar lists them: by position, then by name.
export function sectionEntries(entries: readonly CodexEntry[], sectionId: string): CodexEntry[] {
  return entries
    .filter((e) => e.entry_type === sectionId)
    .sort((a, b) => a.position - b.position || compareNames(a.name, b.name));
}

// Entries whose section no longer exists, by name.
export function uncategorizedEntries(entries: readonly CodexEntry[], sections: readonly CodexSection[]): CodexEntry[] {
  const ids = new Set(sections.map((s) => s.id));
  return entries.filter((e) => !ids.has(e.entry_type)).sort((a, b) => compareNames(a.name, b.name));
}

// Every entry in sidebar order: sections by position, then the uncategorized ones.
export function entriesInSidebarOrder(entries: readonly CodexEntry[], sections: readonly CodexSection[]): CodexEntry[] {
  return [
    ...sortedSections(sections).flatMap((s) => sectionEntries(entries, s.id)),
    ...uncategorizedEntries(entries, sections),
  ];
}

const KIND_LABELS: Readonly<Record<string, string>> = { character: 'Character', location: 'Location', item: 'Item' };

// What kind of thing an entry is, said in a word.
export function kindLabel(entryType: string, sections: readonly CodexSection[]): string {
  return KIND_LABELS[entryType] ?? sections.find((s) => s.id === entryType)?.name ?? 'Entry';
}

const FIXED_LABELS: Readonly<Record<string, string>> = {
  notes: 'Description',
  summary: 'Summary',
  role: 'Role',
  loc_type: 'Type',
  item_type: 'Type',
  category: 'Category',
  age: 'Age',
};

// The label of a key of an entry's `fields`: a fixed key's, else its entry field's; null when
// neither names it.
export function fieldKeyLabel(key: string, fields: readonly CodexEntryField[]): string | null {
  return FIXED_LABELS[key] ?? fields.find((f) => f.id === key)?.label ?? null;
}

// The strings of a JSON list; anything else reads as none.
function stringList(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function entryAliases(entry: Pick<CodexEntry, 'aliases'>): string[] {
  return stringList(parsed(entry.aliases));
}

// The gallery's stored picture names from the text under "media": a JSON list, or one name.
export function mediaList(text: unknown): string[] {
  if (typeof text !== 'string') return [];
  const value = parsed(text);
  if (typeof value === 'string') return value ? [value] : [];
  return stringList(value).filter((name) => name !== '');
}

export function fieldText(entry: Pick<CodexEntry, 'fields'>, key: string): string {
  const value = entryFields(entry)[key];
  return typeof value === 'string' ? value : '';
}

// The first letter of the first word and, for two or more words, of the last, upper-cased.
export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '·';
  const first = [...words[0]][0];
  const last = words.length > 1 ? [...words[words.length - 1]][0] : '';
  return (first + last).toUpperCase();
}

const SECTION_COLORS: Readonly<Record<string, string>> = {
  character: '#d9825b',
  location: '#6fae86',
  item: '#d2a453',
  custom: '#7f9bd6',
};
const SECTION_PALETTE = ['#d9825b', '#6fae86', '#d2a453', '#7f9bd6', '#b98ad8', '#d07f9c', '#5fb0b4'] as const;

// A section's tint: its own for the built-in ones, else the palette at its place in the order.
export function sectionColor(sectionId: string, sections: readonly CodexSection[]): string {
  const fixed = SECTION_COLORS[sectionId];
  if (fixed) return fixed;
  const index = Math.max(0, sortedSections(sections).findIndex((s) => s.id === sectionId));
  return SECTION_PALETTE[index % SECTION_PALETTE.length];
}

// White space runs made single spaces, cut to `max` characters at the last word boundary with "…".
export function shortened(text: string, max: number): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  const chars = [...flat];
  if (chars.length <= max) return flat;
  const cut = chars.slice(0, max).join('');
  const space = cut.lastIndexOf(' ');
  return (space > 0 ? cut.slice(0, space) : cut).trimEnd() + '…';
}

// The home page's line under an entry: its summary, else its description shortened, else a note.
export function homeLine(entry: Pick<CodexEntry, 'fields'>): string {
  const summary = fieldText(entry, 'summary');
  if (summary.trim()) return summary;
  const notes = fieldText(entry, 'notes');
  if (notes.trim()) return shortened(notes, 140);
  return 'Nothing written yet';
}

// Up to six entries edited after their creation, the latest first.
export function recentlyEdited(entries: readonly CodexEntry[]): CodexEntry[] {
  return entries
    .filter((e) => e.updated_at !== e.created_at)
    .sort((a, b) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0))
    .slice(0, 6);
}

// The position a section takes when moved one place up (-1) or down (+1): halfway between the
// neighbour and the one beyond it, or one past the neighbour when there is none beyond. Null at
// the ends.
export function movedSectionPosition(sections: readonly CodexSection[], id: string, step: -1 | 1): number | null {
  const order = sortedSections(sections);
  const index = order.findIndex((s) => s.id === id);
  const neighbour = order[index + step];
  if (index < 0 || !neighbour) return null;
  const beyond = order[index + 2 * step];
  return beyond ? (neighbour.position + beyond.position) / 2 : neighbour.position + step;
}

export type DropTarget = { kind: 'entry'; id: string; after: boolean } | { kind: 'section'; id: string };

export interface EntryDrop {
  sectionId: string;
  // The index within the target section counted without the dragged entry.
  index: number;
  // The target section's entries in their new order.
  order: CodexEntry[];
}

// Where a dragged entry lands; null when the target is unknown or nothing would change.
export function entryDrop(entries: readonly CodexEntry[], draggedId: string, target: DropTarget): EntryDrop | null {
  const dragged = entries.find((e) => e.id === draggedId);
  if (!dragged) return null;
  const sectionId = target.kind === 'section' ? target.id : entries.find((e) => e.id === target.id)?.entry_type;
  if (sectionId === undefined) return null;
  const before = sectionEntries(entries, sectionId);
  const others = before.filter((e) => e.id !== draggedId);
  let index: number;
  if (target.kind === 'section') index = others.length;
  else {
    const at = others.findIndex((e) => e.id === target.id);
    if (at < 0) return null;
    index = at + (target.after ? 1 : 0);
  }
  index = Math.max(0, Math.min(index, others.length));
  const order = [...others.slice(0, index), dragged, ...others.slice(index)];
  if (sectionId === dragged.entry_type && order.every((e, i) => e.id === before[i]?.id)) return null;
  return { sectionId, index, order };
}

// The sidebar's width from the setting (0: 22 % of the window, within 240..340), kept between 200
// and half the window.
export function sidebarWidth(setting: number, windowWidth: number): number {
  const wanted = setting > 0 ? setting : Math.min(340, Math.max(240, Math.round(windowWidth * 0.22)));
  return Math.max(200, Math.min(wanted, Math.max(200, windowWidth / 2)));
}
