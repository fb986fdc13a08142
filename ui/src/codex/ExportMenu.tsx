// The "Export…" button with its menu of formats (one entry's sheet, or the whole story bible), and
// the line that tells how the export goes.
import { useState } from 'react';
import { useStore } from 'zustand';
import { CODEX_EXPORT_FORMATS } from './codexBook';
import { exportCodex } from './codexExchange';
import { CodexMenu } from './CodexMenu';
import { codexView } from './codexViewState';

export function ExportMenu({ kind }: { kind: 'sheet' | 'bible' }) {
  const busy = useStore(codexView, (s) => s.exportStatus?.busy ?? false);
  const [at, setAt] = useState<{ x: number; y: number } | null>(null);
  return (
    <>
      <button
        type="button"
        disabled={busy}
        aria-haspopup="menu"
        onClick={(e) => {
          const rect = e.currentTarget.getBoundingClientRect();
          setAt({ x: rect.left, y: rect.bottom + 2 });
        }}
      >
        Export…
      </button>
      {at && (
        <CodexMenu
          x={at.x}
          y={at.y}
          label="Export"
          onClose={() => setAt(null)}
          lines={CODEX_EXPORT_FORMATS.map((format) => ({
            label: kind === 'sheet' ? format.sheetLabel : format.bibleLabel,
            note: kind === 'sheet' ? format.sheetNote : format.bibleNote,
            run: () => void exportCodex(kind, format),
          }))}
        />
      )}
    </>
  );
}

export function ExportStatus() {
  const status = useStore(codexView, (s) => s.exportStatus);
  if (!status) return null;
  return (
    <p className="codex-export-status" role="status">
      {status.busy ? 'Preparing the export…' : status.error}
      {!status.busy && (
        <button type="button" onClick={() => codexView.setState({ exportStatus: null })}>
          Dismiss
        </button>
      )}
    </p>
  );
}
