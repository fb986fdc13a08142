// The few inputs every styler setting is drawn with: a number with its slider, a choice list, a
// switch, a line of text, a colour, a font and a stored picture.
import { useEffect, useState } from 'react';
import { ColourPicker } from '../../../app/ColourPicker';
import type { Choice } from './fieldSpec';
import { openFileDialog } from '../../../app/bridge';
import { styleCommands } from '../../commands';

export interface InputProps<T> {
  id: string;
  value: T;
  onChange: (value: T) => void;
  label: string;
}

// Shortest text of a number as the field shows it (no float noise: 0.1 + 0.2 shows 0.3).
export function numberText(value: number): string {
  return Number.isFinite(value) ? String(Number(value.toFixed(4))) : '';
}

// A number kept within its range and on whole numbers where asked; the text being typed stays as
// typed, and each text that reads as a number is stored at once.
export function NumberInput({
  id,
  value,
  onChange,
  label,
  min,
  max,
  step,
  whole,
}: InputProps<number> & { min: number; max: number; step: number; whole?: boolean }) {
  const [text, setText] = useState(numberText(value));
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(numberText(value));
  }, [value, editing]);
  const commit = (typed: string) => {
    const read = Number(typed);
    if (typed.trim() === '' || !Number.isFinite(read)) return;
    const bounded = Math.min(max, Math.max(min, whole ? Math.round(read) : read));
    if (bounded !== value) onChange(bounded);
  };
  const inRange = Number.isFinite(value) ? Math.min(max, Math.max(min, value)) : min;
  return (
    <div className="styler-number">
      <input
        type="range"
        aria-hidden="true"
        tabIndex={-1}
        min={min}
        max={max}
        step={step}
        value={inRange}
        onChange={(e) => onChange(whole ? Math.round(Number(e.target.value)) : Number(e.target.value))}
      />
      <input
        id={id}
        type="text"
        inputMode="decimal"
        aria-label={label}
        value={text}
        onFocus={() => setEditing(true)}
        onChange={(e) => {
          setText(e.target.value);
          commit(e.target.value);
        }}
        onBlur={() => {
          setEditing(false);
          setText(numberText(value));
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') (e.target as HTMLInputElement).blur();
          if (e.key === 'ArrowUp' || e.key === 'ArrowDown') {
            e.preventDefault();
            const next = Math.min(max, Math.max(min, value + (e.key === 'ArrowUp' ? step : -step)));
            const rounded = Number(next.toFixed(4));
            setText(numberText(rounded));
            onChange(rounded);
          }
        }}
      />
    </div>
  );
}

// A choice list; a stored value that is none of the choices shows as itself.
export function ChoiceInput({ id, value, onChange, label, choices }: InputProps<string> & { choices: readonly Choice[] }) {
  const known = choices.some((c) => c.value === value);
  return (
    <select id={id} className="styler-select" aria-label={label} value={value} onChange={(e) => onChange(e.target.value)}>
      {!known && <option value={value}>{value}</option>}
      {choices.map((c) => (
        <option key={c.value} value={c.value}>
          {c.label}
        </option>
      ))}
    </select>
  );
}

export function SwitchInput({ id, value, onChange, label, locked }: InputProps<boolean> & { locked?: boolean }) {
  return (
    <input
      id={id}
      type="checkbox"
      role="switch"
      className="styler-switch"
      aria-label={label}
      checked={value}
      disabled={locked}
      onChange={(e) => onChange(e.target.checked)}
    />
  );
}

export function TextInput({ id, value, onChange, label, placeholder }: InputProps<string> & { placeholder?: string }) {
  return (
    <input
      id={id}
      type="text"
      className="styler-text"
      aria-label={label}
      placeholder={placeholder}
      value={value}
      spellCheck={false}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

// A colour: the swatch opens the picker; the text beside it takes any colour text as typed.
export function ColourInput({ id, value, onChange, label }: InputProps<string>) {
  return (
    <div className="styler-colour">
      <ColourPicker value={value} onChange={onChange} />
      <input id={id} type="text" aria-label={label} value={value} spellCheck={false} maxLength={9} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

// A font list with a sample of the chosen face (`sampleFont`, a CSS font list) beside it.
export function FontInput({ id, value, onChange, label, choices, sampleFont }: InputProps<string> & { choices: readonly Choice[]; sampleFont?: string }) {
  return (
    <div className="styler-font">
      <ChoiceInput id={id} value={value} onChange={onChange} label={label} choices={choices} />
      <span className="styler-font-sample" aria-hidden="true" style={{ fontFamily: sampleFont }}>
        Aa
      </span>
    </div>
  );
}

// A picture the style names: its name, "Choose image…" (the system's file dialog, the chosen file
// copied into the book's picture store) and "Remove".
export function PictureInput({ id, value, onChange, label, extensions }: InputProps<string> & { extensions: readonly string[] }) {
  const name = value.trim() === '' ? null : (value.split(/[\\/]/).pop() ?? value);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const choose = async () => {
    setError(null);
    try {
      const path = await openFileDialog({ chooser: 'picture', filters: [{ name: 'Images', extensions: [...extensions] }] });
      if (!path) return;
      setBusy(true);
      onChange(await styleCommands.uploadImage(path));
    } catch (failure) {
      setError(String(failure));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="styler-picture" id={id}>
      <span className={name ? 'styler-picture-name' : 'styler-picture-none'}>{name ?? 'No image'}</span>
      <button type="button" className="styler-button" aria-label={`Choose ${label}`} disabled={busy} onClick={() => void choose()}>
        Choose image…
      </button>
      {name && (
        <button type="button" className="styler-button" aria-label={`Remove ${label}`} onClick={() => onChange('')}>
          Remove
        </button>
      )}
      {error && (
        <span className="styler-picture-error" role="alert">
          {error}
        </span>
      )}
    </div>
  );
}
