// The details of the visible events, computed once per change of the events, the codex, the
// documents or the calendar: people with ages, reading numbers, places and clash flags.
import { useMemo } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { codexStore } from '../codex/codexStore';
import type { CodexEntry } from '../codex/records';
import { entryChoice } from '../codex/typeOptions';
import { clashFlags, documentPlace, eventPeople, readBirths, readingNumbers, type Person } from './eventDetails';
import { manuscriptList } from './lanes';
import type { TimelineEvent } from './records';
import { localDateOrder } from './storyCalendar';
import { timelineStore } from './timelineStore';

export interface EventDetails {
  people: (event: TimelineEvent) => Person[];
  readingNumber: (event: TimelineEvent) => number | null;
  place: (event: TimelineEvent) => string | null;
  // The flag text of every clashing event, by event id.
  clashes: ReadonlyMap<string, string>;
}

// The birth keys of the codex entries whose birth can be read, by entry id; read again whenever
// the entries, their field labels or the calendar change.
export function useBirths(): ReadonlyMap<string, number> {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const entryFields = useStore(codexStore, (s) => s.codexEntryFields);
  const templateFields = useStore(codexStore, (s) => s.codexTemplateFields);
  const calendar = useStore(timelineStore, (s) => s.timelineCalendar);
  return useMemo(() => {
    const labels = new Map<string, string>();
    for (const f of templateFields) labels.set(f.id, f.label);
    for (const f of entryFields) labels.set(f.id, f.label);
    return readBirths(entries, (key) => labels.get(key), calendar, localDateOrder());
  }, [entries, entryFields, templateFields, calendar]);
}

export function useEventDetails(visible: readonly TimelineEvent[]): EventDetails {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const typeOptions = useStore(codexStore, (s) => s.codexTypeOptions);
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const draftId = useStore(appState, (s) => s.draftId);
  const trashId = useStore(appState, (s) => s.trashId);
  const researchId = useStore(appState, (s) => s.researchId);
  const notesId = useStore(appState, (s) => s.notesId);
  const calendar = useStore(timelineStore, (s) => s.timelineCalendar);
  const unitLabel = useStore(timelineStore, (s) => s.timelineUnitLabel);

  const entriesById = useMemo(() => new Map(entries.map((e) => [e.id, e])), [entries]);
  const births = useBirths();
  const manuscript = useMemo(() => manuscriptList(documents, draftId, trashId), [documents, draftId, trashId]);
  const numbers = useMemo(() => readingNumbers(manuscript), [manuscript]);
  const clashes = useMemo(() => clashFlags(visible, entriesById), [visible, entriesById]);

  return useMemo(() => {
    const ctx = {
      entriesById,
      births,
      tagColour: (entry: CodexEntry) => entryChoice(entry, typeOptions)?.color ?? null,
      calendar,
      unitLabel,
    };
    // Events are replaced, never changed, when they are edited: each object keeps its people.
    const cache = new WeakMap<TimelineEvent, Person[]>();
    return {
      people: (event) => {
        let known = cache.get(event);
        if (!known) {
          known = eventPeople(event, ctx);
          cache.set(event, known);
        }
        return known;
      },
      readingNumber: (event) => (event.document_id ? (numbers.get(event.document_id) ?? null) : null),
      place: (event) => documentPlace(event.document_id, documents, manuscript, { researchId, notesId }),
      clashes,
    };
  }, [entriesById, births, typeOptions, calendar, unitLabel, numbers, documents, manuscript, researchId, notesId, clashes]);
}
