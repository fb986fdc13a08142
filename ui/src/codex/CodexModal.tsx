// The codex's in-page dialog frame: a card over a dimmed window that Escape or a press outside
// closes (Escape inside a confirmation it holds is that confirmation's).
import type { ReactNode } from 'react';
import { useDialogFocus } from '../app/dialogFocus';

export function CodexModal({ label, className, children, onClose }: { label: string; className?: string; children: ReactNode; onClose: () => void }) {
  const dialogRef = useDialogFocus();
  return (
    <div className="codex-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className={`codex-modal${className ? ` ${className}` : ''}`} ref={dialogRef} role="dialog" aria-modal="true" aria-label={label} onKeyDown={(e) => e.key === 'Escape' && !(e.target as Element).closest('[role=alertdialog]') && onClose()}>
        {children}
      </div>
    </div>
  );
}
