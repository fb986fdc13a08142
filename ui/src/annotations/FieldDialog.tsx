// The field dialog: adds a custom field, or edits one, with its name, type and dropdown options.
// The outliner opens it from its "Add custom column" button and its column menu's "Edit…".
import './annotations.css';
import { useEffect, useRef, useState } from 'react';
import { FIELD_TYPES, canConfirmField, withOption, type FieldDraft } from './customFields';
import type { FieldType } from './records';
import { useDialogFocus } from '../app/dialogFocus';

export interface FieldDialogProps {
  // The field being edited; absent for a new field (which starts as "text").
  initial?: FieldDraft;
  // The types offered, in this order: the outliner allows "text", "dropdown" and "date".
  allowedTypes: FieldType[];
  // Told the trimmed name, the type and the options (empty unless a dropdown).
  onConfirm: (draft: FieldDraft) => void;
  onCancel: () => void;
}

export function FieldDialog({ initial, allowedTypes, onConfirm, onCancel }: FieldDialogProps) {
  const dialogRef = useDialogFocus();
  const [name, setName] = useState(initial?.name ?? '');
  const [type, setType] = useState<FieldType>(initial?.type ?? 'text');
  const [options, setOptions] = useState<string[]>(initial?.options ?? []);
  const [optionText, setOptionText] = useState('');
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => nameField.current?.focus(), []);

  const draft: FieldDraft = { name: name.trim(), type, options: type === 'dropdown' ? options : [] };
  const confirm = () => {
    if (canConfirmField(draft)) onConfirm(draft);
  };

  return (
    <div className="annotations-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div className="annotations-modal" ref={dialogRef} role="dialog" aria-modal="true" aria-label={initial ? 'Edit Field' : 'Add Field'} style={{ maxWidth: 420 }}>
        <h2>{initial ? 'Edit Field' : 'Add Field'}</h2>
        <label>
          Field name
          <input
            ref={nameField}
            value={name}
            placeholder="e.g. Leader, Founded, Abilities"
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter' && type !== 'dropdown') confirm();
              if (e.key === 'Escape') onCancel();
            }}
          />
        </label>
        <div className="annotations-field-types" role="group" aria-label="Field type">
          <span>Field type</span>
          {FIELD_TYPES.filter((t) => allowedTypes.includes(t.type)).map((t) => (
            <button key={t.type} type="button" aria-pressed={type === t.type} onClick={() => setType(t.type)}>
              {t.label}
            </button>
          ))}
        </div>
        {type === 'dropdown' && (
          <div className="annotations-field-options">
            <span>Options</span>
            <div>
              {options.map((option) => (
                <span key={option} className="annotations-chip">
                  {option}
                  <button type="button" aria-label={`Remove ${option}`} onClick={() => setOptions(options.filter((o) => o !== option))}>
                    {'\u2715'}
                  </button>
                </span>
              ))}
            </div>
            <input
              value={optionText}
              placeholder={'Add option, press Enter\u2026'}
              onChange={(e) => setOptionText(e.target.value)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter') return;
                e.preventDefault();
                if (optionText.trim()) {
                  setOptions(withOption(options, optionText));
                  setOptionText('');
                }
              }}
            />
          </div>
        )}
        <footer>
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!canConfirmField(draft)} onClick={confirm}>
            {initial ? 'Save Changes' : '+ Add Field'}
          </button>
        </footer>
      </div>
    </div>
  );
}
