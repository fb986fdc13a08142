// The rules of the inspector's event editor: the form's starting values, the documents an event may
// link to, the title and elapsed hints, the date fields, pulling characters from the linked
// document, and what a save sends and keeps.
import { childrenOf, type Doc } from '../app/documents';
import type { CodexEntry } from '../codex/records';
import type { EventArgs } from './commands';
import { ageAt } from './eventDetails';
import { linkedEntryIds, toRange } from './lanes';
import type { TimelineEvent } from './records';
import {
  dayNumberToIso,
  dayNumberToKey,
  formatElapsed,
  isoToDayNumber,
  keyToDayNumber,
  pluralizeUnit,
  type TimelineCalendar,
} from './storyCalendar';

export interface EventForm {
  title: string;
  description: string;
  storyDateLabel: string;
  // An emptied number field leaves no start; a save counts it as 0.
  start: number | null;
  end: number | null;
  plotlineId: string | null;
  documentId: string | null;
  entries: string[];
}

// What the timeline view leaves in the shared store for a new event.
export interface NewEventFields {
  newEventDefaultSortKey: number;
  newEventLaneId: string | null;
  newEventDocumentId: string | null;
  newEventEntryIds: readonly string[];
}

export function formStart(selected: TimelineEvent | 'new', fresh: NewEventFields): EventForm {
  if (selected === 'new') {
    return {
      title: '',
      description: '',
      storyDateLabel: '',
      start: fresh.newEventDefaultSortKey,
      end: null,
      plotlineId: fresh.newEventLaneId,
      documentId: fresh.newEventDocumentId,
      entries: [...fresh.newEventEntryIds],
    };
  }
  return {
    title: selected.title,
    description: selected.description,
    storyDateLabel: selected.story_date_label,
    start: selected.story_sort_key,
    end: selected.end_sort_key ?? null,
    plotlineId: selected.plotline_id ?? null,
    documentId: selected.document_id,
    entries: linkedEntryIds(selected),
  };
}

export interface DocumentChoice {
  id: string;
  label: string;
}

const MAX_STEPS = 1000;

// The nearest chapter above a document, its parents followed at most 1000 steps.
function chapterAbove(doc: Doc, byId: Map<string, Doc>): Doc | null {
  let parentId = doc.parent_id ?? null;
  for (let step = 0; parentId && step < MAX_STEPS; step++) {
    const parent = byId.get(parentId);
    if (!parent) return null;
    if (parent.doc_type === 'chapter') return parent;
    parentId = parent.parent_id ?? null;
  }
  return null;
}

// The chapters and scenes below the Draft, then Research, then Notes, each tree depth first in
// position order; a scene below a chapter carries the chapter's name.
export function documentChoices(docs: Doc[], roots: { draftId: string | null; researchId: string | null; notesId: string | null }): DocumentChoice[] {
  const byId = new Map(docs.map((d) => [d.id, d]));
  const out: DocumentChoice[] = [];
  const walk = (parentId: string, prefix: string, depth: number) => {
    if (depth > MAX_STEPS) return;
    for (const doc of childrenOf(docs, parentId)) {
      if (doc.doc_type === 'chapter' || doc.doc_type === 'scene') {
        const chapter = doc.doc_type === 'scene' ? chapterAbove(doc, byId) : null;
        out.push({ id: doc.id, label: prefix + (chapter ? `${chapter.name} › ${doc.name}` : doc.name) });
      }
      walk(doc.id, prefix, depth + 1);
    }
  };
  if (roots.draftId) walk(roots.draftId, '', 0);
  if (roots.researchId) walk(roots.researchId, 'Research › ', 0);
  if (roots.notesId) walk(roots.notesId, 'Notes › ', 0);
  return out;
}

// Whether the title follows the linked document's name, or the name it could take; none while the
// linked document is not among the binder's documents.
export function titleHint(title: string, doc: Pick<Doc, 'name'> | undefined): { follows: true } | { follows: false; name: string } | null {
  if (!doc) return null;
  return title.trim() === doc.name ? { follows: true } : { follows: false, name: doc.name };
}

const round = (x: number, places: number) => Math.round(x * 10 ** places) / 10 ** places;

function gapText(gap: number, calendar: TimelineCalendar, unitLabel: string): string {
  const dated = formatElapsed(gap, calendar);
  if (dated !== null) return dated;
  const n = round(gap, 2);
  return `${n} ${pluralizeUnit(unitLabel, n)}`;
}

// How far the start lies from the events before and after it on the same plotline.
export function elapsedHint(
  events: readonly TimelineEvent[],
  editing: { id: string | null; plotlineId: string | null; start: number | null },
  calendar: TimelineCalendar,
  unitLabel: string,
): string | null {
  if (!editing.plotlineId) return null;
  const start = editing.start ?? 0;
  const others = events
    .filter((e) => e.plotline_id === editing.plotlineId && e.id !== editing.id)
    .sort((a, b) => a.story_sort_key - b.story_sort_key);
  const previous = others.filter((e) => e.story_sort_key < start).pop();
  const next = others.find((e) => e.story_sort_key > start);
  const parts: string[] = [];
  if (previous) parts.push(`${gapText(start - previous.story_sort_key, calendar, unitLabel)} after "${previous.title}"`);
  if (next) parts.push(`${gapText(next.story_sort_key - start, calendar, unitLabel)} before "${next.title}"`);
  return parts.length > 0 ? parts.join(' · ') : null;
}

// Real dates replace the number fields once the calendar is on and has a start date.
export function realDatesOn(calendar: TimelineCalendar): boolean {
  return calendar.enabled && calendar.epoch_date !== '';
}

// A key as the date field shows it: empty when the calendar gives no day.
export function keyToIsoField(key: number | null, calendar: TimelineCalendar): string {
  if (key === null) return '';
  const day = keyToDayNumber(key, calendar);
  return day === null ? '' : dayNumberToIso(day);
}

// A chosen date as a key, rounded to 4 decimals; none when any step gives nothing.
export function isoFieldToKey(iso: string, calendar: TimelineCalendar): number | null {
  const day = isoToDayNumber(iso);
  if (day === null) return null;
  const key = dayNumberToKey(day, calendar);
  return key === null ? null : Math.round(key * 10_000) / 10_000;
}

// The list after a pull: the present ids, then the found ones not yet among them; and its note.
export function pullEntries(present: readonly string[], found: readonly string[]): { entries: string[]; note: string } {
  if (found.length === 0) return { entries: [...present], note: 'No Codex entries are named or tagged in that document.' };
  const fresh = found.filter((id) => !present.includes(id));
  if (fresh.length === 0) return { entries: [...present], note: 'Everyone in it is already linked.' };
  return { entries: [...present, ...fresh], note: `Added ${fresh.length}.` };
}

// What a save sends: the trimmed title and the start and end put in order.
export function saveArgs(form: EventForm): { args: EventArgs; start: number; end: number | null } {
  const start = typeof form.start === 'number' && Number.isFinite(form.start) ? form.start : 0;
  const range = toRange(start, form.end);
  return {
    start: range.start,
    end: range.end,
    args: {
      title: form.title.trim(),
      description: form.description,
      storyDateLabel: form.storyDateLabel,
      storySortKey: range.start,
      plotlineId: form.plotlineId,
      documentId: form.documentId,
      endSortKey: range.end,
      linkedEntryIds: JSON.stringify(form.entries),
    },
  };
}

// Whether the form holds edits that `from` (the values it was filled with, its start and end
// replaced by `base`, the span last taken in from the event) does not.
export function formEdited(form: EventForm, from: EventForm, base: Span): boolean {
  return JSON.stringify(saveArgs(form).args) !== JSON.stringify(saveArgs({ ...from, ...base }).args);
}

// What the form's Save would send for edits not yet saved, or none: nothing without a title, and
// for an event only what differs from it as it stands (`base`: the start and end last taken from it).
export function unsavedArgs(form: EventForm, shown: TimelineEvent | 'new', base: Span): EventArgs | null {
  if (form.title.trim() === '') return null;
  if (shown !== 'new' && !formEdited(form, formStart(shown, NO_NEW_EVENT), base)) return null;
  return saveArgs(form).args;
}

const NO_NEW_EVENT: NewEventFields = { newEventDefaultSortKey: 0, newEventLaneId: null, newEventDocumentId: null, newEventEntryIds: [] };

// The span of an event as stored.
export const spanOf = (event: TimelineEvent): Span => ({ start: event.story_sort_key, end: event.end_sort_key ?? null });

// A form that went away with edits not yet saved (it had no title, or its save failed): shown
// again, with the failure, when the form next shows the same event (or a new one).
export interface HeldForm {
  of: TimelineEvent | 'new';
  form: EventForm;
  base: Span;
  edited: { start: boolean; end: boolean };
  error: string | null;
}

export const heldKey = (of: TimelineEvent | 'new'): string => (of === 'new' ? 'new' : of.id);

// The event as saved: the old record with the values sent, its time stamps as they were.
export function savedCopy(old: TimelineEvent, args: EventArgs): TimelineEvent {
  return {
    ...old,
    title: args.title,
    description: args.description,
    story_date_label: args.storyDateLabel,
    story_sort_key: args.storySortKey,
    plotline_id: args.plotlineId,
    document_id: args.documentId,
    end_sort_key: args.endSortKey,
    linked_entry_ids: args.linkedEntryIds,
  };
}

export interface Span {
  start: number | null;
  end: number | null;
}

// The form after the board moved or resized the open event: the stored start and end replace those
// the author has not edited since the form was filled. None when the stored span is the one the
// form last took in (`base`).
export function followMove(form: EventForm, base: Span, stored: TimelineEvent, edited: { start: boolean; end: boolean }): { form: EventForm; base: Span } | null {
  const now: Span = { start: stored.story_sort_key, end: stored.end_sort_key ?? null };
  if (now.start === base.start && now.end === base.end) return null;
  return {
    base: now,
    form: { ...form, start: edited.start ? form.start : now.start, end: edited.end ? form.end : now.end },
  };
}

// The ages of the linked people whose birth can be read, at the form's start, in the list's order.
export function formAges(
  ids: readonly string[],
  entries: readonly Pick<CodexEntry, 'id' | 'name'>[],
  births: ReadonlyMap<string, number>,
  start: number | null,
  calendar: TimelineCalendar,
  unitLabel: string,
): { id: string; name: string; age: string }[] {
  const out: { id: string; name: string; age: string }[] = [];
  for (const id of ids) {
    const entry = entries.find((e) => e.id === id);
    const birth = births.get(id);
    if (!entry || birth === undefined) continue;
    out.push({ id, name: entry.name, age: ageAt(start ?? 0, birth, calendar, unitLabel) ?? 'not yet born' });
  }
  return out;
}
