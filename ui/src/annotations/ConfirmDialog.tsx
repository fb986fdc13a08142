// A small confirmation: a title, a text, "Cancel" and a confirming button; a press outside
// cancels, and an error line shows when the confirmed action failed. It takes the keyboard as
// every dialog does (Escape cancels).
import type { ReactNode } from 'react';
import { useDialogFocus } from '../app/dialogFocus';

export interface ConfirmDialogProps {
  title: string;
  children: ReactNode;
  confirmLabel: string;
  busy?: boolean;
  busyLabel?: string;
  error?: string | null;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ title, children, confirmLabel, busy, busyLabel, error, onConfirm, onCancel }: ConfirmDialogProps) {
  const dialogRef = useDialogFocus(onCancel);
  return (
    <div className="annotations-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div ref={dialogRef} className="annotations-modal annotations-confirm" role="alertdialog" aria-modal="true" aria-label={title}>
        <h2>{title}</h2>
        <div>{children}</div>
        {error && <p className="annotations-error">{error}</p>}
        <footer>
          <button type="button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="danger" disabled={busy} onClick={onConfirm}>
            {busy && busyLabel ? busyLabel : confirmLabel}
          </button>
        </footer>
      </div>
    </div>
  );
}
