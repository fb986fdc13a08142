// Small form pieces of the statistics views: the panel header, a choice list, a date picker that
// can be cleared and a confirm dialog.
import type { ReactNode } from 'react';
import { useDialogFocus } from '../app/dialogFocus';

export function PanelHeader(props: { icon: ReactNode; title: string; closeLabel: string; onClose: () => void; actions?: ReactNode }) {
  return (
    <header className="panel-header">
      <span className="panel-header-icon" aria-hidden="true">
        {props.icon}
      </span>
      <h2>{props.title}</h2>
      <div className="panel-header-actions">
        {props.actions}
        <button type="button" className="icon-button" aria-label={props.closeLabel} title={props.closeLabel} onClick={props.onClose}>
          ×
        </button>
      </div>
    </header>
  );
}

export interface Choice<T extends string> {
  id: T;
  label: string;
}

export function ChoiceList<T extends string>(props: {
  value: T;
  options: Choice<T>[];
  onChange: (id: T) => void;
  label?: string;
  testId?: string;
}) {
  return (
    <select
      className="choice-list"
      aria-label={props.label}
      data-testid={props.testId}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value as T)}
    >
      {props.options.map((option) => (
        <option key={option.id} value={option.id}>
          {option.label}
        </option>
      ))}
    </select>
  );
}

// A day key picker; `max` is the latest day it accepts, an emptied field gives null.
export function DatePicker(props: {
  value: string | null;
  onChange: (day: string | null) => void;
  max?: string;
  clearable?: boolean;
  placeholder: string;
  testId?: string;
}) {
  return (
    <span className="date-picker">
      <input
        type="date"
        aria-label={props.placeholder}
        placeholder={props.placeholder}
        data-testid={props.testId}
        value={props.value ?? ''}
        max={props.max}
        onChange={(event) => {
          const day = event.target.value;
          if (!day) props.onChange(null);
          else if (!props.max || day <= props.max) props.onChange(day);
        }}
      />
      {props.clearable && props.value && (
        <button type="button" className="icon-button" aria-label="Clear date" onClick={() => props.onChange(null)}>
          ×
        </button>
      )}
    </span>
  );
}

export function ConfirmDialog(props: {
  title: string;
  body: ReactNode;
  confirmLabel: string;
  cancelLabel: string;
  onConfirm: () => void;
  onClose: () => void;
}) {
  const dialogRef = useDialogFocus(props.onClose);
  return (
    <div className="modal-backdrop">
      <div className="modal-card" ref={dialogRef} role="dialog" aria-modal="true" aria-label={props.title}>
        <h2>{props.title}</h2>
        <div className="dialog-body">{props.body}</div>
        <div className="modal-actions">
          <button type="button" onClick={props.onClose}>
            {props.cancelLabel}
          </button>
          <button type="button" className="primary" autoFocus onClick={props.onConfirm}>
            {props.confirmLabel}
          </button>
        </div>
      </div>
    </div>
  );
}

// Numbers with the locale's grouping.
export const grouped = (n: number) => n.toLocaleString();
