// The settings panel's sections past the display: the axis unit, the story calendar, the periods,
// shifting a run of events, and the characters' births.
import { useMemo, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { annotationsStore } from '../annotations/annotationStore';
import type { CustomFieldDef } from '../annotations/records';
import { codexStore } from '../codex/codexStore';
import { sectionEntries } from '../codex/entryLists';
import { DatePartsField } from './DatePartsField';
import { useSaveOnLeave } from './leaveSaves';
import { periodDateText } from './lanes';
import { PALETTE_COLOURS, type TimelineMarker } from './records';
import type { SettingsPanelProps } from './SettingsPanel';
import { isoFieldToKey, keyToIsoField, realDatesOn } from './eventForm';
import { birthText, shiftButtonLabel, shiftMessage, shiftUnitWord } from './settingsRules';
import { localDateOrder, pluralizeUnit } from './storyCalendar';
import { timelineStore } from './timelineStore';

const blurOnEnter = (e: ReactKeyboardEvent<HTMLInputElement>) => {
  if (e.key === 'Enter') e.currentTarget.blur();
};

// A number typed into a field, or the fallback when the text is blank or not a number.
const numberOr = <T,>(text: string, fallback: T): number | T => {
  const n = Number(text);
  return text.trim() !== '' && Number.isFinite(n) ? n : fallback;
};

// A number field that keeps what is being typed while it has the focus, handing each change on.
function NumberField({ label, value, placeholder, min, onText }: { label: string; value: string; placeholder?: string; min?: number; onText: (text: string) => void }) {
  const [text, setText] = useState<string | null>(null);
  return (
    <input
      type="number"
      step="any"
      aria-label={label}
      placeholder={placeholder}
      min={min}
      value={text ?? value}
      onChange={(e) => {
        setText(e.target.value);
        onText(e.target.value);
      }}
      onBlur={() => setText(null)}
    />
  );
}

export function UnitSection(p: SettingsPanelProps) {
  return (
    <fieldset>
      <legend>Unit</legend>
      <p className="timeline-hint">What the axis counts in: Day by default, or Age, Year, Turn, Chapter — whatever your story keeps time by.</p>
      {realDatesOn(p.calendar) && <p className="timeline-hint">With real dates on, it is only used where a date can't be shown.</p>}
      <input type="text" aria-label="Unit" placeholder="Day" value={p.unitLabel} onChange={(e) => p.changeUnitLabel(e.target.value)} />
    </fieldset>
  );
}

export function DatesSection(p: SettingsPanelProps) {
  const defs = useStore(annotationsStore, (s) => s.customFieldDefs) as unknown as CustomFieldDef[];
  const dateFields = defs.filter((d) => d.field_type === 'date');
  const cal = p.calendar;
  return (
    <fieldset>
      <legend>Dates</legend>
      <p className="timeline-hint">Show real dates on the ruler, and read the time between events as weeks and months.</p>
      <p className="timeline-hint">Nothing moves — this changes how the axis is labelled, and turning it off puts every number back.</p>
      <label>
        <input type="checkbox" checked={cal.enabled} onChange={(e) => p.changeCalendar({ ...cal, enabled: e.target.checked })} />
        Show real dates
      </label>
      {cal.enabled && (
        <>
          <DatePartsField label="The story starts on" value={cal.epoch_date} onTake={(iso) => p.changeCalendar({ ...cal, epoch_date: iso })} />
          <label>
            Days per step
            <NumberField
              label="Days per step"
              min={0}
              value={String(cal.days_per_unit)}
              onText={(text) => p.changeCalendar({ ...cal, days_per_unit: numberOr(text, 0) || 1 })}
            />
          </label>
          {cal.epoch_date === '' && <p className="timeline-warning">Choose the date the story starts on. Until then the ruler shows numbers.</p>}
          <label>
            Take chapter dates from
            <select value={cal.date_field_id ?? ''} onChange={(e) => p.changeCalendar({ ...cal, date_field_id: e.target.value || null })}>
              <option value="">Nothing — space them evenly</option>
              {dateFields.map((d) => (
                <option key={d.id} value={d.id}>
                  {d.name}
                </option>
              ))}
            </select>
          </label>
          <p className="timeline-hint">
            {dateFields.length === 0
              ? 'Add a Date column in the Outliner to date your chapters and scenes; it will appear here, and anything dated lands on its day when added to a plotline.'
              : 'Chapters and scenes with a date in this column land on that day when added to a plotline. Undated ones are spaced evenly.'}
          </p>
        </>
      )}
    </fieldset>
  );
}

export function PeriodsSection(p: SettingsPanelProps) {
  const [swatchesFor, setSwatchesFor] = useState<string | null>(null);
  const rows = useMemo(() => [...p.markers].sort((a, b) => a.start_key - b.start_key), [p.markers]);
  return (
    <fieldset>
      <legend>Periods</legend>
      <p className="timeline-hint">
        Named stretches of story time, shown on the ruler and across the board — "The Long Winter", "Before the siege". Leave the end empty to
        mark a single moment.
      </p>
      {rows.length === 0 && <p>No periods yet.</p>}
      {rows.map((m) => (
        <PeriodRow key={m.id} marker={m} open={swatchesFor === m.id} toggle={() => setSwatchesFor((id) => (id === m.id ? null : m.id))} {...p} />
      ))}
      <button type="button" onClick={() => void p.periods.add()}>
        Add period
      </button>
    </fieldset>
  );
}

function PeriodRow({ marker: m, open, toggle, ...p }: SettingsPanelProps & { marker: TimelineMarker; open: boolean; toggle: () => void }) {
  const [name, setName] = useState<string | null>(null);
  const dates = realDatesOn(p.calendar);
  const takeName = () => {
    if (name !== null && name !== m.label) p.periods.rename(m.id, name);
    setName(null);
  };
  useSaveOnLeave(takeName);
  return (
    <div className="timeline-period-row" data-period-id={m.id}>
      <button
        type="button"
        className="timeline-dot"
        title="Change colour"
        aria-label={`Change the colour of ${m.label}`}
        aria-expanded={open}
        style={{ background: m.color }}
        onClick={toggle}
      />
      <input
        type="text"
        aria-label="Period name"
        placeholder="Name (e.g. The Long Winter)"
        value={name ?? m.label}
        onChange={(e) => setName(e.target.value)}
        onBlur={takeName}
        onKeyDown={blurOnEnter}
      />
      <button type="button" title="Remove" aria-label={`Remove ${m.label}`} onClick={() => p.periods.remove(m.id)}>
        Remove
      </button>
      {open && (
        <div className="timeline-swatches">
          {PALETTE_COLOURS.map((c) => (
            <button
              key={c}
              type="button"
              aria-label={`Colour ${c}`}
              style={{ background: c }}
              onClick={() => {
                p.periods.recolour(m.id, c);
                toggle();
              }}
            />
          ))}
        </div>
      )}
      <div className="timeline-period-dates">
        {dates ? (
          <>
            <DatePartsField
              label="Starts"
              value={keyToIsoField(m.start_key, p.calendar)}
              onTake={(iso) => {
                const key = isoFieldToKey(iso, p.calendar);
                if (key !== null) p.periods.setRange(m.id, key, m.end_key);
              }}
            />
            <DatePartsField
              label="Ends (empty for a single moment)"
              emptiable
              value={keyToIsoField(m.end_key, p.calendar)}
              onTake={(iso) => {
                if (iso === '') p.periods.setRange(m.id, m.start_key, null);
                else {
                  const key = isoFieldToKey(iso, p.calendar);
                  if (key !== null) p.periods.setRange(m.id, m.start_key, key);
                }
              }}
            />
          </>
        ) : (
          <>
            <NumberField
              label="Starts"
              value={String(m.start_key)}
              onText={(text) => p.periods.setRange(m.id, numberOr(text, 0) ?? 0, m.end_key)}
            />
            <NumberField
              label="Ends"
              placeholder="—"
              value={m.end_key === null ? '' : String(m.end_key)}
              onText={(text) => p.periods.setRange(m.id, m.start_key, numberOr(text, null))}
            />
            <span className="timeline-period-text">{periodDateText(m, p.calendar)}</span>
          </>
        )}
      </div>
    </div>
  );
}

export function ShiftSection(p: SettingsPanelProps) {
  const open = useStore(timelineStore, (s) => s.selectedTimelineEvent);
  const [from, setFrom] = useState<number>(() => (open && open !== 'new' ? open.story_sort_key : 0));
  const [amountText, setAmountText] = useState('1');
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const dates = realDatesOn(p.calendar);
  const word = shiftUnitWord(p.calendar, p.unitLabel);
  const amountNumber = amountText.trim() === '' ? null : Number(amountText);
  const amount = amountNumber !== null && Number.isFinite(amountNumber) ? amountNumber : null;

  const run = async () => {
    if (!amount) {
      setMessage('Enter an amount to move by.');
      return;
    }
    setRunning(true);
    setMessage(null);
    try {
      setMessage(shiftMessage(await p.shift(from, amount), amount, word));
    } catch (error) {
      setMessage(error instanceof Error ? error.message : String(error));
    } finally {
      setRunning(false);
    }
  };

  return (
    <fieldset>
      <legend>Shift events</legend>
      <p className="timeline-hint">
        Insert a chapter and everything after it has to move. This moves the whole run at once; ranges keep their length and periods move with
        them.
      </p>
      {dates ? (
        <DatePartsField
          label="Everything from"
          value={keyToIsoField(from, p.calendar)}
          onTake={(iso) => {
            const key = isoFieldToKey(iso, p.calendar);
            if (key !== null) setFrom(key);
          }}
        />
      ) : (
        <label>
          Everything from
          <NumberField label="Everything from" value={String(from)} onText={(text) => setFrom(numberOr(text, 0))} />
        </label>
      )}
      <label>
        {`Moves by (${pluralizeUnit(word, 2)})`}
        <input type="number" step="any" value={amountText} onChange={(e) => setAmountText(e.target.value)} />
      </label>
      <button type="button" disabled={running} onClick={() => void run()}>
        {running ? 'Moving…' : shiftButtonLabel(amount)}
      </button>
      {message && (
        <p className="timeline-shift-message" role="status">
          {message}
        </p>
      )}
    </fieldset>
  );
}

export function AgesSection(p: SettingsPanelProps) {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const entryFields = useStore(codexStore, (s) => s.codexEntryFields);
  const templateFields = useStore(codexStore, (s) => s.codexTemplateFields);
  const characters = useMemo(() => sectionEntries(entries, 'character'), [entries]);
  const labelOf = useMemo(() => {
    const labels = new Map<string, string>();
    for (const f of templateFields) labels.set(f.id, f.label);
    for (const f of entryFields) labels.set(f.id, f.label);
    return (key: string) => labels.get(key);
  }, [entryFields, templateFields]);
  const order = localDateOrder();
  return (
    <fieldset>
      <legend>Ages</legend>
      <p className="timeline-hint">
        Give a character a <b>Born</b> field in the Codex (a date, or a year) and the Timeline works out how old they are in every event they're
        in — on the card when you point at an event, and in the Inspector.
      </p>
      {!realDatesOn(p.calendar) && <p className="timeline-hint">With real dates off, write the position they are born at (for example "-20").</p>}
      {characters.length === 0 && <p>No characters in the Codex yet.</p>}
      <ul className="timeline-ages">
        {characters.map((c) => (
          <li key={c.id}>
            <span>{c.name}</span> <span className="timeline-birth">{birthText(c, labelOf, p.calendar, order)}</span>
          </li>
        ))}
      </ul>
    </fieldset>
  );
}
