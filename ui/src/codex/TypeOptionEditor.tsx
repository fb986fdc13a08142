// The option editor: the built-in names of a list (fixed colours, marked "Built-in"), then the
// author's options, each recolourable from the palette and removable, then a field to add one.
// For a dropdown field's choices the same editor has no built-in names and no colours.
import './codex.css';
import { useState } from 'react';
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import type { CodexTypeOption } from './records';
import {
  TYPE_OPTION_PALETTE,
  addTypeOption,
  builtinNames,
  choiceKind,
  recolorTypeOption,
  removeTypeOption,
  typeOptionEditorTitle,
} from './typeOptions';
import { useDialogFocus } from '../app/dialogFocus';

export type TypeOptionEditorProps =
  // A section's list of roles, types or categories, kept in the codex store.
  | { kind: 'category'; sectionId: string; onClose: () => void }
  // A dropdown field's choices, handed back whole after every change.
  | { kind: 'choices'; label: string; choices: readonly string[]; onChange: (choices: string[]) => void; onClose: () => void };

function AddRow({ onAdd }: { onAdd: (name: string) => void }) {
  const [text, setText] = useState('');
  const add = () => {
    if (!text.trim()) return;
    onAdd(text);
    setText('');
  };
  return (
    <div className="codex-option-add">
      <input
        value={text}
        placeholder="Add new…"
        onChange={(e) => setText(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') add();
        }}
      />
      <button type="button" disabled={!text.trim()} onClick={add}>
        Add
      </button>
    </div>
  );
}

function Swatches({ own, onPick }: { own: string | null; onPick: (color: string) => void }) {
  return (
    <div className="codex-option-palette" role="group" aria-label="Colors">
      {TYPE_OPTION_PALETTE.map((color) => (
        <button
          key={color}
          type="button"
          className="codex-option-swatch"
          style={{ background: color }}
          aria-label={color}
          aria-pressed={color === own}
          onClick={() => onPick(color)}
        />
      ))}
    </div>
  );
}

// The list a category without options reads as: one value, so the store's answer stays the same.
const NO_OPTIONS: CodexTypeOption[] = [];

function CategoryRows({ sectionId }: { sectionId: string }) {
  const { category } = choiceKind(sectionId);
  const options = useStore(codexStore, (s) => s.codexTypeOptions[category] ?? NO_OPTIONS);
  const [recolouring, setRecolouring] = useState<string | null>(null);
  return (
    <>
      <ul className="codex-option-list">
        {builtinNames(category).map((b) => (
          <li key={`builtin:${b.name}`}>
            <span className="codex-option-swatch" style={{ background: b.color }} title="Built-in color" />
            <span className="codex-option-name">{b.name}</span>
            <span className="codex-option-badge">Built-in</span>
          </li>
        ))}
        {options.map((o) => (
          <li key={o.id}>
            <button
              type="button"
              className="codex-option-swatch"
              style={{ background: o.color ?? 'transparent' }}
              title="Change color"
              onClick={() => setRecolouring(recolouring === o.name ? null : o.name)}
            />
            <span className="codex-option-name">{o.name}</span>
            <button type="button" onClick={() => void removeTypeOption(category, o.name)}>
              Remove
            </button>
            {recolouring === o.name && (
              <Swatches
                own={o.color}
                onPick={(color) => {
                  setRecolouring(null);
                  void recolorTypeOption(category, o.name, color);
                }}
              />
            )}
          </li>
        ))}
      </ul>
      <AddRow onAdd={(name) => void addTypeOption(category, name)} />
    </>
  );
}

function ChoiceRows({ choices, onChange }: { choices: readonly string[]; onChange: (choices: string[]) => void }) {
  return (
    <>
      <ul className="codex-option-list">
        {choices.map((choice) => (
          <li key={choice}>
            <span className="codex-option-name">{choice}</span>
            <button type="button" onClick={() => onChange(choices.filter((c) => c !== choice))}>
              Remove
            </button>
          </li>
        ))}
      </ul>
      <AddRow
        onAdd={(typed) => {
          const name = typed.trim();
          if (name && !choices.includes(name)) onChange([...choices, name]);
        }}
      />
    </>
  );
}

export function TypeOptionEditor(props: TypeOptionEditorProps) {
  const dialogRef = useDialogFocus();
  const sections = useStore(codexStore, (s) => s.codexSections);
  const title = props.kind === 'category' ? typeOptionEditorTitle(props.sectionId, sections) : `Edit options: ${props.label}`;
  return (
    <div className="codex-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && props.onClose()}>
      <div
        className="codex-modal"
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onKeyDown={(e) => {
          if (e.key === 'Escape') props.onClose();
        }}
      >
        <header>
          <h2>{title}</h2>
          <button type="button" aria-label="Close" onClick={props.onClose}>
            ×
          </button>
        </header>
        {props.kind === 'category' ? (
          <CategoryRows sectionId={props.sectionId} />
        ) : (
          <ChoiceRows choices={props.choices} onChange={props.onChange} />
        )}
      </div>
    </div>
  );
}
