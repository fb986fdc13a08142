// The file viewer's waiting and failure states, shared by its kinds of file.
import type { ReactNode } from 'react';

// The text of a failure, or the fallback when it has none.
export const errorMessage = (error: unknown, fallback: string) =>
  error instanceof Error ? error.message || fallback : typeof error === 'string' && error ? error : fallback;

export function ViewerLoading() {
  return (
    <div className="file-viewer-state">
      <span className="file-viewer-spinner" aria-hidden="true" />
      Loading…
    </div>
  );
}

export function ViewerError({ error, children }: { error: string; children?: ReactNode }) {
  return (
    <div className="file-viewer-state file-viewer-error">
      <span aria-hidden="true">⚠</span>
      <strong>Could not load file</strong>
      <span>{error}</span>
      {children}
    </div>
  );
}
