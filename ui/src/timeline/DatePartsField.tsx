// A date field typed part by part, as date fields of a desktop work: a whole date typed in one go
// moves from part to part by itself, Tab and the separator move on too, Backspace in an empty
// part goes back; the calendar button beside it picks a date instead.
import { useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type ReactNode } from 'react';
import { dateLayout, isoOfParts, partComplete, partsOfIso, type PartName } from './dateParts';
import { useSaveOnLeave } from './leaveSaves';

const PART_LABELS: Record<PartName, string> = { day: 'Day', month: 'Month', year: 'Year' };
const PART_HINTS: Record<PartName, string> = { day: 'dd', month: 'mm', year: 'yyyy' };

// `onTake` receives the typed date when the focus leaves the field (or on Enter, or when the field
// goes away or the book is left while a date is being typed) and the parts form a date other than
// `value`, and a date picked from the calendar at once; with `emptiable`,
// parts all emptied give "" (no date). `caption` shows in place of the label, which still names the
// field.
export function DatePartsField({
  label,
  caption = label,
  value,
  onTake,
  emptiable = false,
}: {
  label: string;
  caption?: ReactNode;
  value: string;
  onTake: (iso: string) => void;
  emptiable?: boolean;
}) {
  const layout = useMemo(() => dateLayout(), []);
  const [parts, setParts] = useState(() => partsOfIso(value));
  const group = useRef<HTMLSpanElement>(null);
  const fields = useRef<(HTMLInputElement | null)[]>([]);
  const editing = useRef(false);
  // The part with the focus was just entered: the next digit replaces what it shows.
  const fresh = useRef(false);

  // The stored date shows whenever the author is not typing one.
  useEffect(() => {
    if (!editing.current) setParts(partsOfIso(value));
  }, [value]);

  // Moved on by a finished part: a Tab or separator typed next, out of habit, stays in this part.
  const movedOn = useRef(false);

  const focusPart = (index: number, byItself = false) => {
    const field = fields.current[index];
    if (!field) return;
    field.focus();
    field.select();
    movedOn.current = byItself;
  };

  const finish = () => {
    editing.current = false;
    const iso = isoOfParts(parts);
    const emptied = emptiable && !parts.day && !parts.month && !parts.year;
    if (iso && iso !== value) onTake(iso);
    else if (emptied && value !== '') onTake('');
    else setParts(partsOfIso(value));
  };
  useSaveOnLeave(() => {
    if (editing.current) finish();
  });

  const keyDown = (index: number) => (e: ReactKeyboardEvent<HTMLInputElement>) => {
    const part = layout.parts[index];
    if (/^\d$/.test(e.key) && !e.ctrlKey && !e.metaKey && !e.altKey) {
      // A digit starts a part entered afresh, else adds to it; a full part begins again.
      e.preventDefault();
      const before = fresh.current || e.currentTarget.value.length >= part.digits ? '' : e.currentTarget.value;
      fresh.current = false;
      movedOn.current = false;
      const text = before + e.key;
      setParts((p) => ({ ...p, [part.name]: text }));
      if (partComplete(part, text) && index < layout.parts.length - 1) focusPart(index + 1, true);
      return;
    }
    const separator = e.key === layout.separator || e.key === '/' || e.key === '.' || e.key === '-';
    if (movedOn.current && ((e.key === 'Tab' && !e.shiftKey) || separator)) {
      e.preventDefault();
      movedOn.current = false;
    } else if (e.key === 'Enter') {
      e.preventDefault();
      e.currentTarget.blur();
    } else if (e.key === 'Backspace' && e.currentTarget.value === '' && index > 0) {
      e.preventDefault();
      focusPart(index - 1);
    } else if (separator && index < layout.parts.length - 1) {
      e.preventDefault();
      if (e.currentTarget.value !== '') focusPart(index + 1);
    }
  };

  return (
    <div className="date-parts-field">
      {caption}
      <span
        ref={group}
        className="date-parts"
        role="group"
        aria-label={label}
        onFocus={() => (editing.current = true)}
        onBlur={(e) => {
          if (!group.current?.contains(e.relatedTarget as Node | null)) finish();
        }}
      >
        {layout.parts.map((part, index) => (
          <span key={part.name} className="date-parts-part">
            {index > 0 && <span aria-hidden="true">{layout.separator}</span>}
            <input
              ref={(el) => {
                fields.current[index] = el;
              }}
              type="text"
              inputMode="numeric"
              aria-label={PART_LABELS[part.name]}
              placeholder={PART_HINTS[part.name]}
              size={part.digits}
              value={parts[part.name]}
              onFocus={(e) => {
                fresh.current = true;
                movedOn.current = false;
                e.currentTarget.select();
              }}
              onChange={(e) => {
                // pasted or dropped text: its digits
                const text = e.currentTarget.value.replace(/\D/g, '').slice(0, part.digits);
                setParts((p) => ({ ...p, [part.name]: text }));
              }}
              onKeyDown={keyDown(index)}
            />
          </span>
        ))}
        <span className="date-parts-calendar" title="Pick from a calendar">
          <span aria-hidden="true">📅</span>
          <input
            type="date"
            tabIndex={-1}
            aria-label="Calendar"
            value={value}
            onChange={(e) => {
              if (e.currentTarget.value !== '') onTake(e.currentTarget.value);
            }}
          />
        </span>
      </span>
    </div>
  );
}
