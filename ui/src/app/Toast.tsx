// The workspace's transient message.
import { appState } from './appState';

export function Toast() {
  const toast = appState((s) => s.toast);
  if (!toast) return null;
  return (
    <div key={toast.id} className={`toast toast-${toast.tone}`} role="status" aria-live="polite">
      {toast.message}
    </div>
  );
}
