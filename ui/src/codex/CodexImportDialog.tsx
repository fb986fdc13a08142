// The dialog that imports entries from another book: its entries by section with tick boxes, a
// filter for longer lists, the note on entries this book has, and the import itself.
import { useEffect, useState } from 'react';
import { showToast } from '../app/appState';
import { codexCommands } from './commands';
import { refreshCodex } from './codexStore';
import { FILTER_ABOVE, groupBySection, importMessage, initiallyTicked, replaceNote, shownCandidates } from './importChoice';
import type { CodexImportPreview } from './records';
import { useDialogFocus } from '../app/dialogFocus';

export function CodexImportDialog({ path, preview, onClose }: { path: string; preview: CodexImportPreview; onClose: () => void }) {
  const dialogRef = useDialogFocus();
  const { book, entries } = preview;
  const [filter, setFilter] = useState('');
  const [ticked, setTicked] = useState(() => initiallyTicked(entries));
  const [importing, setImporting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = shownCandidates(entries, filter);
  const allShownTicked = shown.length > 0 && shown.every((e) => ticked.has(e.id));

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && !importing && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [importing, onClose]);

  const setAll = (ids: string[], on: boolean) => {
    const next = new Set(ticked);
    for (const id of ids) if (on) next.add(id);
    else next.delete(id);
    setTicked(next);
  };

  const run = async () => {
    setImporting(true);
    setError(null);
    try {
      const ids = entries.filter((e) => ticked.has(e.id)).map((e) => e.id);
      const summary = await codexCommands.importCodexEntries(path, ids);
      await refreshCodex();
      showToast(importMessage(summary, book), 'success');
      onClose();
    } catch (failure) {
      setError(String(failure));
      setImporting(false);
    }
  };

  const note = replaceNote(entries, ticked, book);
  return (
    <div className="codex-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && !importing && onClose()}>
      <div className="codex-modal codex-import" ref={dialogRef} role="dialog" aria-modal="true" aria-label={`Import from ${book}`}>
        <h2>Import from {book}</h2>
        {entries.length === 0 ? (
          <>
            <p>That book's Codex is empty.</p>
            <footer className="codex-modal-actions">
              <button type="button" className="primary" onClick={onClose}>
                OK
              </button>
            </footer>
          </>
        ) : (
          <>
            <p className="codex-muted">Copies come in with their pictures and fields. Nothing in {book} changes.</p>
            <div className="codex-import-tools">
              {entries.length > FILTER_ABOVE && (
                <input autoFocus value={filter} placeholder="Find an entry" aria-label="Find an entry" onChange={(e) => setFilter(e.target.value)} />
              )}
              <button type="button" disabled={shown.length === 0} onClick={() => setAll(shown.map((e) => e.id), !allShownTicked)}>
                {allShownTicked ? 'Select None' : 'Select All'}
              </button>
            </div>
            <div className="codex-import-list">
              {shown.length === 0 && <p className="codex-muted">No entry matches.</p>}
              {groupBySection(shown).map((group) => {
                const all = group.entries.every((e) => ticked.has(e.id));
                return (
                  <section key={group.section}>
                    <button
                      type="button"
                      className="codex-import-group"
                      title={`Tick or untick every ${group.section.toLowerCase()} entry`}
                      onClick={() => setAll(group.entries.map((e) => e.id), !all)}
                    >
                      <span>{group.section}</span>
                      <span className="codex-count">{group.entries.length}</span>
                    </button>
                    {group.entries.map((e) => (
                      <label key={e.id} className="codex-import-row">
                        <input type="checkbox" checked={ticked.has(e.id)} onChange={(ev) => setAll([e.id], ev.target.checked)} />
                        <span className="codex-import-name">{e.name}</span>
                        {e.already_here ? (
                          <span
                            className="codex-import-here"
                            title={`This book has it already. Tick it to replace this book's copy with the one from ${book}.`}
                          >
                            In this book
                          </span>
                        ) : (
                          e.detail && <span className="codex-muted">{e.detail}</span>
                        )}
                      </label>
                    ))}
                  </section>
                );
              })}
            </div>
            {note && <p className="codex-import-note">{note}</p>}
            {error && <p className="codex-error">{error}</p>}
            <footer className="codex-modal-actions">
              <button type="button" disabled={importing} onClick={onClose}>
                Cancel
              </button>
              <button type="button" className="primary" disabled={importing || ticked.size === 0} onClick={() => void run()}>
                {importing ? 'Importing…' : ticked.size === 0 ? 'Import' : `Import ${ticked.size}`}
              </button>
            </footer>
          </>
        )}
      </div>
    </div>
  );
}
