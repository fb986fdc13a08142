// What the timeline shows about an event beyond its title and date: its people with their
// colours and ages, births read from codex fields, reading numbers, the place of its document in
// the book, clash flags, and where the hover card stands.
import type { Doc } from '../app/documents';
import type { CodexEntry } from '../codex/records';
import { linkedEntryIds, type ManuscriptItem } from './lanes';
import { PALETTE_COLOURS, type TimelineEvent } from './records';
import {
  dayNumberToKey,
  dayNumberToYmd,
  keyToDayNumber,
  parseStoryDate,
  pluralizeUnit,
  type DateOrder,
  type TimelineCalendar,
} from './storyCalendar';

const s = (n: number) => (n === 1 ? '' : 's');

export const BIRTH_LABEL = /^\s*(born|birth|birth ?date|date of birth|birthday|dob|d\.o\.b\.?)\s*$/i;
const NUMBER_BIRTH = /^([A-Za-z]+\s+)?(-?\d+(\.\d+)?)$/;

function fieldsObject(text: string): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

// The key of an entry's birth: the first field whose label (or key, without a known label) names
// a birth and whose value reads as a day (calendar on) or a number (calendar off).
export function readBirth(
  entry: Pick<CodexEntry, 'fields'>,
  labelOf: (fieldKey: string) => string | undefined,
  calendar: TimelineCalendar,
  order: DateOrder,
): number | null {
  for (const [key, raw] of Object.entries(fieldsObject(entry.fields))) {
    if (!BIRTH_LABEL.test(labelOf(key) ?? key)) continue;
    const value = typeof raw === 'string' ? raw.trim() : typeof raw === 'number' ? String(raw) : '';
    if (value === '') continue;
    if (calendar.enabled) {
      const day = parseStoryDate(value, order);
      const birth = day === null ? null : dayNumberToKey(day, calendar);
      if (birth !== null) return birth;
      continue;
    }
    const match = NUMBER_BIRTH.exec(value);
    if (match) return Number(match[2]);
  }
  return null;
}

export function readBirths(
  entries: readonly CodexEntry[],
  labelOf: (fieldKey: string) => string | undefined,
  calendar: TimelineCalendar,
  order: DateOrder,
): Map<string, number> {
  const births = new Map<string, number>();
  for (const entry of entries) {
    const birth = readBirth(entry, labelOf, calendar, order);
    if (birth !== null) births.set(entry.id, birth);
  }
  return births;
}

// A person's age at an event: whole years, months or days by the calendar, or whole units.
export function ageAt(start: number, birth: number, calendar: TimelineCalendar, unitLabel: string): string | null {
  if (start < birth) return null;
  const eventDay = keyToDayNumber(start, calendar);
  const birthDay = keyToDayNumber(birth, calendar);
  if (eventDay !== null && birthDay !== null) {
    const e = dayNumberToYmd(eventDay);
    const b = dayNumberToYmd(birthDay);
    const years = e.y - b.y - (e.m < b.m || (e.m === b.m && e.d < b.d) ? 1 : 0);
    if (years >= 1) return String(years);
    const months = (e.y - b.y) * 12 + (e.m - b.m) - (e.d < b.d ? 1 : 0);
    if (months >= 1) return `${months} month${s(months)}`;
    const days = eventDay - birthDay;
    return `${days} day${s(days)}`;
  }
  const n = Math.floor(start - birth);
  return `${n} ${pluralizeUnit(unitLabel || 'Day', n)}`;
}

export interface Person {
  id: string;
  name: string;
  portrait: string | null;
  colour: string;
  age: string | null;
}

export interface PeopleContext {
  entriesById: ReadonlyMap<string, CodexEntry>;
  births: ReadonlyMap<string, number>;
  // The colour of an entry's category tag, when it has one.
  tagColour: (entry: CodexEntry) => string | null;
  calendar: TimelineCalendar;
  unitLabel: string;
}

export function eventPeople(event: Pick<TimelineEvent, 'linked_entry_ids' | 'story_sort_key'>, ctx: PeopleContext): Person[] {
  const people: Person[] = [];
  linkedEntryIds(event).forEach((id, index) => {
    const entry = ctx.entriesById.get(id);
    if (!entry) return;
    const birth = ctx.births.get(id);
    people.push({
      id,
      name: entry.name,
      portrait: entry.portrait_path || null,
      colour: ctx.tagColour(entry) ?? PALETTE_COLOURS[index % PALETTE_COLOURS.length],
      age: birth === undefined ? null : ageAt(event.story_sort_key, birth, ctx.calendar, ctx.unitLabel),
    });
  });
  return people;
}

// The stored picture name of a portrait: the last component of its path.
export function portraitName(path: string | null): string | null {
  const name = (path ?? '').split(/[/\\]/).pop() ?? '';
  return name && name !== '.' && name !== '..' ? name : null;
}

// Each document's place (from 1) in the manuscript list.
export function readingNumbers(manuscript: readonly ManuscriptItem[]): Map<string, number> {
  return new Map(manuscript.map((item, i) => [item.doc.id, i + 1]));
}

export interface PlaceFolders {
  researchId: string | null;
  notesId: string | null;
}

// Where a document stands in the book, as the hover card and the outline write it.
export function documentPlace(docId: string | null, docs: readonly Doc[], manuscript: readonly ManuscriptItem[], folders: PlaceFolders): string | null {
  if (!docId) return null;
  const byId = new Map(docs.map((d) => [d.id, d]));
  const doc = byId.get(docId);
  if (!doc) return null;
  let chapter: Doc | null = null;
  let prefix = '';
  let current: Doc | undefined = doc;
  for (let step = 0; current && step < 1000; step++) {
    if (!chapter && current.doc_type === 'chapter') chapter = current;
    const parent: string | null = current.parent_id ?? null;
    if (parent && parent === folders.researchId) prefix ||= 'Research › ';
    if (parent && parent === folders.notesId) prefix ||= 'Notes › ';
    current = parent ? byId.get(parent) : undefined;
  }
  const chapters = manuscript.filter((i) => i.doc.doc_type === 'chapter');
  const k = chapter ? chapters.findIndex((i) => i.doc.id === chapter!.id) + 1 : 0;
  if (chapter && k > 0) return chapter.id === doc.id ? `Chapter ${k} · ${chapter.name}` : `Chapter ${k} · ${chapter.name} › ${doc.name}`;
  if (chapter && chapter.id !== doc.id) return `${prefix}${chapter.name} › ${doc.name}`;
  return `${prefix}${doc.name}`;
}

type ClashEvent = Pick<TimelineEvent, 'id' | 'title' | 'story_sort_key' | 'end_sort_key' | 'linked_entry_ids'>;

// The flag text of every event that puts someone in two places at once.
export function clashFlags(events: readonly ClashEvent[], entriesById: ReadonlyMap<string, Pick<CodexEntry, 'name'>>): Map<string, string> {
  const byEntry = new Map<string, ClashEvent[]>();
  const ordered = [...events].sort((a, b) => a.story_sort_key - b.story_sort_key);
  for (const event of ordered) {
    for (const id of new Set(linkedEntryIds(event))) {
      const list = byEntry.get(id);
      if (list) list.push(event);
      else byEntry.set(id, [event]);
    }
  }
  const found = new Map<string, { other: string; name: string }[]>();
  const add = (event: ClashEvent, other: ClashEvent, name: string) => {
    const clash = { other: other.title || 'Untitled', name };
    const list = found.get(event.id);
    if (list) list.push(clash);
    else found.set(event.id, [clash]);
  };
  for (const [entryId, list] of byEntry) {
    if (list.length < 2) continue;
    const name = entriesById.get(entryId)?.name || 'someone';
    for (let i = 0; i < list.length; i++) {
      const a = list[i];
      const end = a.end_sort_key !== null && a.end_sort_key > a.story_sort_key ? a.end_sort_key : a.story_sort_key;
      for (let j = i + 1; j < list.length; j++) {
        if (list[j].story_sort_key > end) break;
        add(a, list[j], name);
        add(list[j], a, name);
      }
    }
  }
  const flags = new Map<string, string>();
  for (const [id, clashes] of found) {
    const first = `${clashes[0].name} is also in "${clashes[0].other}" at this time`;
    const more = clashes.length - 1;
    flags.set(id, more > 0 ? `${first} (and ${more} more)` : first);
  }
  return flags;
}

export function clashToggleTitle(count: number, shown: boolean): string {
  return `${shown ? 'Hide' : 'Show'} clash flags — ${count} event${s(count)} put someone in two places at once`;
}

// The hover card's corner: right of and below the pointer, flipped to the left or above where it
// would come within 8 px of the window's edge.
export function hoverCardPlace(
  pointer: { x: number; y: number },
  card: { width: number; height: number },
  window: { width: number; height: number },
): { left: number; top: number } {
  let left = pointer.x + 14;
  let top = pointer.y + 18;
  if (left + card.width > window.width - 8) left = Math.max(8, pointer.x - 14 - card.width);
  if (top + card.height > window.height - 8) top = Math.max(8, pointer.y - 12 - card.height);
  return { left, top };
}
