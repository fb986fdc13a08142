// Small form controls of the settings dialog: titled sections, choice lists and switches.
import { useState, type ReactNode } from 'react';

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="settings-section">
      <h3 className="settings-section-title">{title}</h3>
      {children}
    </section>
  );
}

export interface ChoiceOption<T> {
  value: T;
  label: string;
  description?: string;
}

// A labelled choice list; options with a description show it in parentheses.
export function ChoiceList<T extends string | number>({
  label,
  value,
  options,
  onChange,
  disabled,
}: {
  label: string;
  value: T;
  options: readonly ChoiceOption<T>[];
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  const index = options.findIndex((o) => o.value === value);
  return (
    <label className="settings-row">
      <span className="settings-row-label">{label}</span>
      <select
        value={index >= 0 ? String(index) : ''}
        disabled={disabled}
        onChange={(e) => onChange(options[Number(e.target.value)].value)}
      >
        {index < 0 && <option value="">{String(value)}</option>}
        {options.map((o, i) => (
          <option key={String(o.value)} value={String(i)}>
            {o.description ? `${o.label} (${o.description})` : o.label}
          </option>
        ))}
      </select>
    </label>
  );
}

export function Switch({
  label,
  description,
  checked,
  onChange,
}: {
  label: string;
  description?: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <label className="settings-row settings-switch">
      <span>
        <span className="settings-row-label">{label}</span>
        {description && <span className="settings-hint">{description}</span>}
      </span>
      <input type="checkbox" role="switch" checked={checked} onChange={(e) => onChange(e.target.checked)} />
    </label>
  );
}

interface FontPickerProps {
  options: readonly { value: string; label: string }[];
  // The stored font.
  value: string;
  // The CSS font list that shows an entry in its own font.
  fontList: (value: string) => string;
  // Stores the highlighted entry.
  onSet: (value: string) => void;
  // The list's name for assistive technology ("App UI font").
  label: string;
}

// A font list whose highlighted entry shows a sample in that font; "Set" stores the choice.
export function FontPicker(props: FontPickerProps) {
  // Keyed by the stored font, so a change from elsewhere starts the highlight afresh.
  return <FontPickerBody key={props.value} {...props} />;
}

function FontPickerBody({ options, value, fontList, onSet, label }: FontPickerProps) {
  const [chosen, setChosen] = useState(value);
  return (
    <div className="settings-font-picker">
      <select size={Math.min(8, Math.max(2, options.length))} aria-label={label} value={chosen} onChange={(e) => setChosen(e.target.value)}>
        {options.map((o) => (
          <option key={o.value} value={o.value} style={{ fontFamily: fontList(o.value) }}>
            {o.label}
          </option>
        ))}
      </select>
      <p className="settings-font-sample" style={{ fontFamily: fontList(chosen) }}>
        The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs.
      </p>
      {chosen !== value && (
        <button type="button" className="settings-button primary" onClick={() => onSet(chosen)}>
          Set
        </button>
      )}
    </div>
  );
}
