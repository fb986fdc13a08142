// The picker of an entry's classifying choice: the section's built-in names, then the author's
// options, then the item that opens the option editor.
import './codex.css';
import { useState } from 'react';
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import { TypeOptionEditor } from './TypeOptionEditor';
import { choiceKind, entryChoice, pickerChoices } from './typeOptions';

export interface ChoicePickerProps {
  // The entry's codex section.
  sectionId: string;
  // The chosen name; "" for none.
  value: string;
  onChoose: (name: string) => void;
}

export function ChoicePicker({ sectionId, value, onChoose }: ChoicePickerProps) {
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const kind = choiceKind(sectionId);
  const chosen = entryChoice({ entry_type: sectionId, fields: JSON.stringify({ [kind.valueKey]: value }) }, options);
  return (
    <div className="codex-choice-picker">
      <button type="button" className="codex-choice-button" aria-haspopup="listbox" onClick={() => setOpen(!open)}>
        {chosen?.color && <span className="codex-choice-dot" style={{ background: chosen.color }} />}
        {value || kind.placeholder}
      </button>
      {open && (
        <ul className="codex-choice-list" role="listbox">
          {pickerChoices(sectionId, options).map((name, i) => (
            <li
              key={`${i}:${name}`}
              role="option"
              aria-selected={name === value}
              onClick={() => {
                setOpen(false);
                onChoose(name);
              }}
            >
              {name}
            </li>
          ))}
          <li
            role="option"
            aria-selected={false}
            className="codex-choice-edit"
            onClick={() => {
              setOpen(false);
              setEditing(true);
            }}
          >
            {kind.editLabel}
          </li>
        </ul>
      )}
      {editing && <TypeOptionEditor kind="category" sectionId={sectionId} onClose={() => setEditing(false)} />}
    </div>
  );
}
