// The entry page's field dialogs: "Add fields" (a new group with its first field), "Add a field"
// (to a section) and "Edit fields" (labels, types, choices and deleting the fields of a section).
import { useState } from 'react';
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import { CodexModal } from './CodexModal';
import { addField, addFieldGroup, deleteField, fieldChoices, relabelField, retypeField, setFieldChoices } from './entryLayout';
import type { CodexEntryField } from './records';
import { TypeOptionEditor } from './TypeOptionEditor';

const FIELD_TYPES = [
  ['text', 'Text'],
  ['textarea', 'Multi-line'],
  ['dropdown', 'Dropdown'],
] as const;

function TypeButtons({ value, onChange }: { value: string; onChange: (type: string) => void }) {
  return (
    <div className="codex-type-buttons" role="radiogroup" aria-label="Type">
      {FIELD_TYPES.map(([type, label]) => (
        <button key={type} type="button" role="radio" aria-checked={value === type || (type === 'text' && !FIELD_TYPES.some(([t]) => t === value))} onClick={() => onChange(type)}>
          {label}
        </button>
      ))}
    </div>
  );
}

// "Add fields" for a new group (no section given), "Add a field" for a section.
export function AddFieldDialog({ entryId, sectionId, onClose }: { entryId: string; sectionId?: string; onClose: () => void }) {
  const [group, setGroup] = useState('');
  const [label, setLabel] = useState('');
  const [fieldType, setFieldType] = useState('text');
  const [choices, setChoices] = useState<string[]>([]);
  const [choice, setChoice] = useState('');
  const ready = label.trim() !== '' && (fieldType !== 'dropdown' || choices.length > 0);
  const title = sectionId ? 'Add a field' : 'Add fields';
  const add = () => {
    if (!ready) return;
    onClose();
    const field = { label, fieldType, choices };
    void (sectionId ? addField(sectionId, field) : addFieldGroup(entryId, group, field));
  };
  const addChoice = () => {
    const c = choice.trim();
    setChoice('');
    if (c && !choices.includes(c)) setChoices([...choices, c]);
  };
  return (
    <CodexModal label={title} onClose={onClose}>
      <h2>{title}</h2>
      {!sectionId && (
        <label className="codex-form-row">
          <span>
            Group name <small className="codex-muted">(optional)</small>
          </span>
          <input
            value={group}
            placeholder="e.g. Physical Traits"
            onChange={(e) => setGroup(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && (e.currentTarget.closest('.codex-modal')?.querySelector<HTMLInputElement>('.codex-field-name')?.focus())}
          />
        </label>
      )}
      <label className="codex-form-row">
        <span>Field name</span>
        <input
          className="codex-field-name"
          autoFocus
          value={label}
          placeholder="e.g. Leader, Founded, Abilities"
          onChange={(e) => setLabel(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && add()}
        />
      </label>
      <div className="codex-form-row">
        <span>Type</span>
        <TypeButtons value={fieldType} onChange={setFieldType} />
      </div>
      {fieldType === 'dropdown' && (
        <div className="codex-form-row">
          <span>Options</span>
          <div className="codex-option-chips">
            {choices.map((c) => (
              <span key={c} className="codex-alias-chip">
                {c}
                <button type="button" aria-label={`Remove ${c}`} onClick={() => setChoices(choices.filter((x) => x !== c))}>
                  ×
                </button>
              </span>
            ))}
          </div>
          <input
            value={choice}
            placeholder="Add option, press Enter…"
            aria-label="Add option, press Enter…"
            onChange={(e) => setChoice(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                addChoice();
              }
            }}
          />
        </div>
      )}
      <footer className="codex-modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!ready} onClick={add}>
          {sectionId ? 'Add field' : 'Add'}
        </button>
      </footer>
    </CodexModal>
  );
}

function EditedField({ field }: { field: CodexEntryField }) {
  const [choosing, setChoosing] = useState(false);
  const retype = async (type: string) => {
    await retypeField(field, type);
    // A dropdown without choices asks for them at once.
    if (type === 'dropdown' && fieldChoices(field).length === 0) setChoosing(true);
  };
  return (
    <li className="codex-edit-field">
      <input
        key={field.label}
        defaultValue={field.label}
        aria-label="Field name"
        onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
        onBlur={(e) => void relabelField(field, e.target.value)}
      />
      <TypeButtons value={field.field_type} onChange={(type) => void retype(type)} />
      {field.field_type === 'dropdown' && (
        <button type="button" onClick={() => setChoosing(true)}>
          Options…
        </button>
      )}
      <button type="button" className="danger" onClick={() => void deleteField(field)}>
        Delete field
      </button>
      {choosing && (
        <TypeOptionEditor
          kind="choices"
          label={field.label}
          choices={fieldChoices(field)}
          onChange={(next) => void setFieldChoices(field, next)}
          onClose={() => setChoosing(false)}
        />
      )}
    </li>
  );
}

export function EditFieldsDialog({ sectionId, onClose }: { sectionId: string; onClose: () => void }) {
  const section = useStore(codexStore, (s) => s.codexEntrySections.find((x) => x.id === sectionId));
  const fields = useStore(codexStore, (s) => s.codexEntryFields)
    .filter((f) => f.section_id === sectionId)
    .sort((a, b) => a.position - b.position);
  const title = section?.title || 'Untitled section';
  return (
    <CodexModal label={`Edit fields: ${title}`} onClose={onClose}>
      <h2>Edit "{title}"</h2>
      {fields.length === 0 ? (
        <p className="codex-muted">No fields left in this section.</p>
      ) : (
        <ul className="codex-edit-fields">
          {fields.map((f) => (
            <EditedField key={f.id} field={f} />
          ))}
        </ul>
      )}
      <footer className="codex-modal-actions">
        <button type="button" className="primary" onClick={onClose}>
          Done
        </button>
      </footer>
    </CodexModal>
  );
}
