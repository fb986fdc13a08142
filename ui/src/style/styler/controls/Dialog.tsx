// A small modal card of the styler: a title, its content and the buttons given; Escape and a press
// outside cancel.
import { useEffect, type ReactNode } from 'react';
import './controls.css';
import { useDialogFocus } from '../../../app/dialogFocus';

export function Dialog({ title, children, actions, onCancel }: { title: string; children?: ReactNode; actions: ReactNode; onCancel: () => void }) {
  const dialogRef = useDialogFocus();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onCancel();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onCancel]);
  return (
    <div className="styler-dialog-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
      <div className="styler-dialog" ref={dialogRef} role="dialog" aria-modal="true" aria-label={title}>
        <h3>{title}</h3>
        {children}
        <footer>{actions}</footer>
      </div>
    </div>
  );
}

// A question with Cancel and one action that cannot be taken back (a reset, a deletion).
export function ConfirmDialog({ title, action, onConfirm, onCancel, children }: { title: string; action: string; onConfirm: () => void; onCancel: () => void; children?: ReactNode }) {
  return (
    <Dialog
      title={title}
      onCancel={onCancel}
      actions={
        <>
          <button type="button" className="styler-button" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="styler-button danger" onClick={onConfirm}>
            {action}
          </button>
        </>
      }
    >
      {children}
    </Dialog>
  );
}
