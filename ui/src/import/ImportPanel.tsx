// The modal panel the import and template dialogs share: a titled card with a close button, its
// body and its footer; Escape and the close button call `onClose`.
import type { ReactNode } from 'react';
import './importDialogs.css';
import { useDialogFocus } from '../app/dialogFocus';

export function ImportPanel(props: { title: string; className: string; onClose: () => void; children: ReactNode; footer: ReactNode }) {
  const dialogRef = useDialogFocus();
  return (
    <div className={`modal-backdrop ${props.className}`}>
      <div
        className="import-panel"
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        onKeyDown={(e) => {
          if (e.key === 'Escape') (e.preventDefault(), props.onClose());
        }}
      >
        <header className="import-head">
          <h2>{props.title}</h2>
          <button type="button" className="import-close" aria-label="Close" onClick={props.onClose}>
            ×
          </button>
        </header>
        <div className="import-body">{props.children}</div>
        <footer className="import-foot">{props.footer}</footer>
      </div>
    </div>
  );
}
