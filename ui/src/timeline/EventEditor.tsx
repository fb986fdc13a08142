// The inspector while the timeline shows: the form in which one event is created, edited and
// deleted, or, with nothing selected, the way to start.
import './eventEditor.css';
import '../annotations/annotations.css';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { DropDown } from '../app/DropDown';
import { emit } from '../app/events';
import { isStorageFailure, trackWrite, type SaveRoad } from '../app/failingSaves';
import { ConfirmDialog } from '../annotations/ConfirmDialog';
import { openDocument, revealInBinder } from '../binder/binderActions';
import { CodexEntryPicker } from '../codex/CodexEntryPicker';
import { codexStore } from '../codex/codexStore';
import { buildNameMatcher } from '../codex/nameMatcher';
import { FieldEditor } from '../editor/FieldEditor';
import { timelineCommands, type EventArgs } from './commands';
import { documentEntries } from './documentEntries';
import {
  documentChoices,
  elapsedHint,
  followMove,
  formAges,
  formEdited,
  formStart,
  heldKey,
  isoFieldToKey,
  keyToIsoField,
  pullEntries,
  realDatesOn,
  saveArgs,
  savedCopy,
  spanOf,
  titleHint,
  unsavedArgs,
  type EventForm,
  type HeldForm,
  type Span,
} from './eventForm';
import { DatePartsField } from './DatePartsField';
import { track, useSaveOnLeave } from './leaveSaves';
import type { TimelineEvent } from './records';
import { exitTimelineAutoHide, timelineStore } from './timelineStore';
import { useBirths } from './useEventDetails';

const closeInspector = () => appState.setState({ showInspector: false });

function CloseButton() {
  return (
    <button type="button" className="timeline-inspector-close" title="Close" aria-label="Close inspector" onClick={closeInspector}>
      ×
    </button>
  );
}

export function TimelineInspector() {
  const selected = useStore(timelineStore, (s) => s.selectedTimelineEvent);
  return (
    <aside className="inspector timeline-inspector" aria-label="Event details">
      {selected === null ? (
        <>
          <CloseButton />
          <p className="timeline-inspector-empty">Click an event to edit it, or + on a plotline to add one.</p>
        </>
      ) : (
        <EventEditor selected={selected} />
      )}
    </aside>
  );
}

// Stores an event as the form sends it: the answered event for a new one, else the old record with
// the values sent.
async function writeEvent(event: TimelineEvent | 'new', args: EventArgs): Promise<TimelineEvent> {
  if (event === 'new') return timelineCommands.createTimelineEvent(args);
  await timelineCommands.updateTimelineEvent(event.id, args);
  return savedCopy(event, args);
}

// The values last sent for each event (and for the new one), which a failing save sends again.
const lastSent = new Map<string, { event: TimelineEvent | 'new'; args: EventArgs }>();

function eventRoad(key: string): SaveRoad<{ event: TimelineEvent | 'new'; args: EventArgs }> {
  return {
    what: () => `the timeline event “${lastSent.get(key)?.args.title ?? ''}”`,
    read: () => lastSent.get(key) ?? null,
    write: async ({ event, args }) => {
      const saved = await writeEvent(event, args);
      // Stored by the retry: the form's held edits for it are done.
      if (lastSent.get(key)?.args === args) lastSent.delete(key);
      hold(event, null);
      showSaved(event, saved);
    },
  };
}

// Stores an event as the form sends it, and rejects when it could not, so that the form shows why
// and holds the edits. A disk that fails also puts it among the window's failing saves: shown as
// not saved, sent again until it goes through, and asked about before the book is left.
async function storeEvent(event: TimelineEvent | 'new', args: EventArgs): Promise<TimelineEvent> {
  const key = `timeline:${event === 'new' ? 'new' : event.id}`;
  lastSent.set(key, { event, args });
  let saved: TimelineEvent | null = null;
  let failure: unknown = 'the event was not saved';
  const stored = await trackWrite(key, eventRoad(key) as SaveRoad<unknown>, async () => {
    try {
      saved = await writeEvent(event, args);
    } catch (error) {
      failure = error;
      if (isStorageFailure(error)) throw error;
    }
  });
  if (!stored || !saved) throw failure;
  if (lastSent.get(key)?.args === args) lastSent.delete(key);
  return saved;
}

// After a save: the selection, while it is still the event saved, becomes the event as saved, and
// the views reload.
function showSaved(event: TimelineEvent | 'new', saved: TimelineEvent) {
  if (timelineStore.getState().selectedTimelineEvent === event) timelineStore.setState({ selectedTimelineEvent: saved });
  emit('timeline-events-updated');
}

// The edits held for an event's form; setting none lets them go (`only` when they are still those).
const heldFor = (of: TimelineEvent | 'new') => timelineStore.getState().heldEventForms[heldKey(of)] ?? null;
function hold(of: TimelineEvent | 'new', held: HeldForm | null, only?: HeldForm) {
  const forms = { ...timelineStore.getState().heldEventForms };
  const key = heldKey(of);
  if (only && forms[key] !== only) return;
  if (held) forms[key] = held;
  else delete forms[key];
  timelineStore.setState({ heldEventForms: forms });
}

// A number field's text as a key: blank gives none.
const numberOrNone = (text: string) => (text.trim() === '' ? null : Number(text));

function EventEditor({ selected }: { selected: TimelineEvent | 'new' }) {
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const draftId = useStore(appState, (s) => s.draftId);
  const researchId = useStore(appState, (s) => s.researchId);
  const notesId = useStore(appState, (s) => s.notesId);
  const codexEntries = useStore(codexStore, (s) => s.codexEntries);
  const events = useStore(timelineStore, (s) => s.timelineEvents);
  const calendar = useStore(timelineStore, (s) => s.timelineCalendar);
  const unitLabel = useStore(timelineStore, (s) => s.timelineUnitLabel);
  const births = useBirths();

  // The form is filled whenever the selection becomes another value (another event, "new", or the
  // copy a save puts there), during the render that sees it.
  const [filledFrom, setFilledFrom] = useState<TimelineEvent | 'new' | null>(null);
  const [fills, setFills] = useState(0);
  const [form, setForm] = useState<EventForm>(() => formStart(selected, timelineStore.getState()));
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [pullNote, setPullNote] = useState<string | null>(null);
  const [pullFlash, setPullFlash] = useState(false);
  const [confirming, setConfirming] = useState(false);
  // The save under way, if any: the event it saves and the event as saved, or null when it failed.
  const running = useRef<{ of: TimelineEvent | 'new'; done: Promise<TimelineEvent | null> } | null>(null);
  // The form as last changed and the selection it was filled from, ahead of the render that shows
  // them: the saves when the form goes or shows another event read them.
  const formNow = useRef(form);
  const shown = useRef(selected);
  const filled = useRef(form);
  const flashTimer = useRef<number | undefined>(undefined);
  // The start and end last taken in from the event, and whether the author has edited them since.
  const base = useRef<Span>({ start: null, end: null });
  const edited = useRef({ start: false, end: false });
  // The form as it stood when the selection became another event, saved after that render.
  const left = useRef<HeldForm | null>(null);
  const current = (): HeldForm => ({ of: shown.current, form: formNow.current, base: base.current, edited: { ...edited.current }, error: null });
  if (filledFrom !== selected) {
    // The same event opened again keeps what the form shows; edits of another are saved, and
    // edits held for this one come back.
    const was = filledFrom !== null && shown.current !== selected ? current() : null;
    const same = was && was.of !== 'new' && selected !== 'new' && was.of.id === selected.id;
    if (was && !same) left.current = was;
    const held = same ? was : heldFor(selected);
    const start = held?.form ?? formStart(selected, timelineStore.getState());
    setFilledFrom(selected);
    setFills((n) => n + 1);
    formNow.current = start;
    shown.current = selected;
    filled.current = held ? formStart(selected, timelineStore.getState()) : start;
    setForm(start);
    setSaving(false);
    setError(held?.error ?? null);
    setPullNote(null);
    setPullFlash(false);
    setConfirming(false);
    base.current = held?.base ?? { start: start.start, end: start.end };
    edited.current = held ? { ...held.edited } : { start: false, end: false };
  }
  useEffect(() => {
    window.clearTimeout(flashTimer.current);
  }, [fills]);
  useEffect(() => () => window.clearTimeout(flashTimer.current), []);

  // The board may move or resize the open event meanwhile: the form follows while the author has
  // not edited the start or the end, so a save does not put the old place back. Only a new list
  // tells of a move: just after a save the list still holds the event as it was before.
  useEffect(() => {
    const open = shown.current;
    if (open === 'new') return;
    const stored = events.find((e) => e.id === open.id);
    if (!stored) return;
    const next = followMove(formNow.current, base.current, stored, edited.current);
    if (!next) return;
    base.current = next.base;
    changeForm(next.form);
  }, [events]);

  const titleRef = useRef<HTMLInputElement>(null);
  // A new event's title takes the keys from whatever made it (a lane's "+", a key); an event
  // opened takes them when nothing else has them.
  useEffect(() => {
    const active = document.activeElement;
    if (selected === 'new' || !active || active === document.body) titleRef.current?.focus();
    // Read once, as the form opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const choices = useMemo(() => documentChoices(documents, { draftId, researchId, notesId }), [documents, draftId, researchId, notesId]);
  const linkedDoc = form.documentId ? documents.find((d) => d.id === form.documentId) : undefined;
  const hint = titleHint(form.title, linkedDoc);
  const elapsed = elapsedHint(events, { id: selected === 'new' ? null : selected.id, plotlineId: form.plotlineId, start: form.start }, calendar, unitLabel);
  const ages = formAges(form.entries, codexEntries, births, form.start, calendar, unitLabel);
  const dates = realDatesOn(calendar);
  const isNew = selected === 'new';
  const canSave = form.title.trim() !== '' && !saving;

  function changeForm(next: EventForm) {
    formNow.current = next;
    setForm(next);
  }
  const update = (change: Partial<EventForm>) => changeForm({ ...formNow.current, ...change });
  const setStart = (start: number | null) => {
    edited.current.start = true;
    update({ start });
  };
  const setEnd = (end: number | null) => {
    edited.current.end = true;
    update({ end });
  };

  const jump = () => {
    if (!linkedDoc) return;
    openDocument(linkedDoc.id);
    // Leaving the timeline here, so that the binder stays shown rather than as it was before.
    exitTimelineAutoHide();
    appState.setState({ activeViewMode: 'editor', showBinder: true });
    revealInBinder(linkedDoc.id);
  };

  const pull = () => {
    if (!form.documentId) return;
    const found = documentEntries(form.documentId, documents, codexEntries, buildNameMatcher(codexEntries));
    const pulled = pullEntries(form.entries, found);
    update({ entries: pulled.entries });
    setPullNote(pulled.note);
    setPullFlash(true);
    window.clearTimeout(flashTimer.current);
    flashTimer.current = window.setTimeout(() => setPullFlash(false), 400);
  };

  const send = async (): Promise<TimelineEvent | null> => {
    const event = shown.current;
    setSaving(true);
    setError(null);
    const { args, start, end } = saveArgs(formNow.current);
    changeForm({ ...formNow.current, start, end });
    try {
      const saved = await storeEvent(event, args);
      if (shown.current === event) {
        shown.current = saved;
        base.current = { start, end };
      }
      showSaved(event, saved);
      return saved;
    } catch (failure) {
      if (shown.current === event) setError(String(failure));
      return null;
    } finally {
      setSaving(false);
    }
  };
  const save = () => {
    if (formNow.current.title.trim() === '' || running.current) return running.current?.done;
    const done = send().finally(() => (running.current = null));
    running.current = { of: shown.current, done };
    return done;
  };

  // The event a form left for `of` is to be saved onto, once any save under way has answered: the
  // event as that save stored it when it was the same one.
  const settled = async (of: TimelineEvent | 'new'): Promise<{ event: TimelineEvent | 'new'; base: Span | null }> => {
    const under = running.current;
    const saved = under ? await under.done : null;
    return under?.of === of && saved ? { event: saved, base: spanOf(saved) } : { event: of, base: null };
  };

  // A form that is no longer shown (`leaving`: it went away; else it shows another event now) is
  // saved as its Save would save it. What cannot be saved is held for the form's return to that
  // selection, with the failure; after a failure while another event is shown, the event the
  // edits belong to is shown again.
  const keepLeft = async (was: HeldForm, leaving: boolean) => {
    if (leaving && formEdited(was.form, filled.current, was.base)) hold(was.of, was);
    const { event, base: savedBase } = await settled(was.of);
    const args = unsavedArgs(was.form, event, savedBase ?? was.base);
    if (!args) {
      // Saved by the Save under way.
      if (event !== was.of) hold(was.of, null, was);
      return;
    }
    try {
      const saved = await storeEvent(event, args);
      hold(was.of, null, was);
      showSaved(event, saved);
    } catch (failure) {
      hold(event, { ...was, of: event, error: String(failure) });
      if (!leaving) timelineStore.setState({ selectedTimelineEvent: event });
    }
  };
  useLayoutEffect(() => {
    // Held edits come back once.
    if (heldFor(shown.current)) hold(shown.current, null);
    const was = left.current;
    left.current = null;
    if (was) void track(keepLeft(was, false));
  }, [fills]);

  // When the form goes (the timeline is left, the inspector closed) and before the book is left or
  // the window closes: what is typed is saved as the Save button would save it. The first await lets
  // a date still being typed reach the form.
  const gone = useRef(false);
  useSaveOnLeave(async (leaving) => {
    await null;
    if (gone.current) return;
    if (!leaving) {
      const { event, base: savedBase } = await settled(shown.current);
      if (unsavedArgs(formNow.current, event, savedBase ?? base.current)) await save();
      return;
    }
    // The selection was cleared (the event deleted, the book closed): nothing of it is kept.
    if (timelineStore.getState().selectedTimelineEvent !== shown.current) return;
    await keepLeft(current(), true);
  });

  const remove = async () => {
    setConfirming(false);
    if (selected === 'new') return;
    try {
      await timelineCommands.deleteTimelineEvent(selected.id);
      gone.current = true;
      timelineStore.setState({ selectedTimelineEvent: null });
      emit('timeline-events-updated');
    } catch (failure) {
      setError(String(failure));
    }
  };

  return (
    <div className="timeline-event-editor" data-testid="timeline-event-editor">
      <header className="timeline-editor-head">
        <h3>{isNew ? 'New Timeline Event' : 'Timeline Event'}</h3>
        <CloseButton />
      </header>

      <label className="timeline-editor-field">
        <input ref={titleRef} className="timeline-editor-title" placeholder="Title" aria-label="Title" value={form.title} onChange={(e) => update({ title: e.target.value })} />
      </label>
      {hint && (
        <p className="timeline-editor-hint" data-testid="title-hint">
          {hint.follows ? (
            'Follows the chapter’s name'
          ) : (
            <>
              Keeps its own title{' '}
              <button type="button" className="timeline-link-button" onClick={() => update({ title: hint.name })}>
                {`Use “${hint.name}”`}
              </button>
            </>
          )}
        </p>
      )}

      <div className="timeline-editor-range">
        {dates ? (
          <>
            <DatePartsField
              label="Starts"
              caption={<span>Starts</span>}
              value={keyToIsoField(form.start, calendar)}
              onTake={(iso) => {
                const key = isoFieldToKey(iso, calendar);
                if (key !== null) setStart(key);
              }}
            />
            <DatePartsField
              label="Ends"
              caption={
                <span>
                  Ends <small>if it lasts</small>
                </span>
              }
              emptiable
              value={keyToIsoField(form.end, calendar)}
              onTake={(iso) => setEnd(isoFieldToKey(iso, calendar))}
            />
          </>
        ) : (
          <>
            <label className="timeline-editor-field">
              <span>Start</span>
              <input type="number" step="any" aria-label="Start" value={form.start ?? ''} onChange={(e) => setStart(numberOrNone(e.target.value))} />
            </label>
            <label className="timeline-editor-field">
              <span>
                End <small>if it lasts</small>
              </span>
              <input type="number" step="any" aria-label="End" placeholder="—" value={form.end ?? ''} onChange={(e) => setEnd(numberOrNone(e.target.value))} />
            </label>
          </>
        )}
      </div>
      {elapsed && <p className="timeline-editor-hint timeline-editor-elapsed">{elapsed}</p>}

      <div className="timeline-editor-field">
        <span>Linked chapter/scene</span>
        <div className="timeline-editor-row">
          <DropDown
            label="Linked chapter/scene"
            choices={
              form.documentId && !choices.some((c) => c.id === form.documentId)
                ? [{ id: form.documentId, label: `${linkedDoc?.name ?? 'A document'} (not in the list)` }, ...choices]
                : choices
            }
            value={form.documentId ?? null}
            placeholder="Not linked to a document"
            onPick={(id) => {
              update({ documentId: id });
              setPullNote(null);
            }}
          />
          {form.documentId && (
            <button type="button" title="Open this document in the editor" onClick={jump}>
              Jump to document
            </button>
          )}
        </div>
      </div>
      {form.documentId && (
        <div className="timeline-editor-field">
          <label className="timeline-editor-check">
            <input type="checkbox" checked={pullFlash} onChange={pull} />
            Pull characters from linked document
          </label>
          {pullNote && <p className="timeline-editor-hint timeline-pull-note">{pullNote}</p>}
        </div>
      )}

      <div className="timeline-editor-field">
        <span>Linked characters/entities</span>
        <CodexEntryPicker entries={codexEntries} selected={form.entries} onChange={(entries) => update({ entries })} />
        {ages.length > 0 && (
          <ul className="timeline-editor-ages">
            {ages.map((a) => (
              <li key={a.id}>
                {a.name} <strong>{a.age}</strong>
              </li>
            ))}
          </ul>
        )}
      </div>

      <div className="timeline-editor-field">
        <span>Notes</span>
        <FieldEditor key={fills} className="timeline-editor-notes" label="Notes" value={form.description} onInput={(description) => update({ description })} />
      </div>

      {error && (
        <p className="timeline-editor-error" role="alert">
          <span aria-hidden="true">⚠</span> {error}
        </p>
      )}

      <footer className="timeline-editor-actions">
        {!isNew && (
          <button type="button" className="danger" onClick={() => setConfirming(true)}>
            Delete
          </button>
        )}
        <button type="button" className="primary" disabled={!canSave} onClick={() => void save()}>
          {saving ? 'Saving…' : isNew ? 'Create Event' : 'Save'}
        </button>
      </footer>
      {confirming && !isNew && (
        <ConfirmDialog title="Delete event" confirmLabel="Delete" onCancel={() => setConfirming(false)} onConfirm={() => void remove()}>
          <p>{`Delete "${selected.title}"? This can't be undone.`}</p>
        </ConfirmDialog>
      )}
    </div>
  );
}
