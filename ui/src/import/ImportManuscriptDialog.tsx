// The "Import Manuscript" dialog: a Word file, an EPUB, a zipped project or a Markdown folder into
// the Draft, with the "Import Failed" box that names what went wrong.
import { useState } from 'react';
import { importCommands } from './commands';
import './import.css';
import { useDialogFocus } from '../app/dialogFocus';
import { flushProjectStyleSave, loadProjectStyle } from '../style/projectStyle';

const FORMATS: { icon: string; name: string; text: string }[] = [
  { icon: '📄', name: 'Word (.docx)', text: 'Chapters are detected from your heading styles.' },
  { icon: '📖', name: 'EPUB (.epub)', text: 'Each chapter file becomes its own document.' },
  {
    icon: '🗜',
    name: '.scriv Project (.zip)',
    text: 'Back up your .scriv project first (same steps on Windows and Mac): File → Back Up → Back Up To…, check "Backup as ZIP file", then import that .zip here. Draft, Research, and Notes all come across.',
  },
];

const MARKDOWN_TEXT =
  "Choose the folder your book is in. Each file becomes a chapter; a folder of files becomes a chapter with those files as its scenes; one long file splits at its # headings. Longform's scene order is kept. Tables come in as plain text, one paragraph a row.";

export const ZIP_HINT =
  '.scriv projects must be backed up as a ZIP file first (same steps on Windows and Mac): use File → Back Up → Back Up To…, check "Backup as ZIP file", then import that .zip here.';

// What the "Import Failed" box says for an error: an unsupported type gets the ZIP hint after an
// empty line.
export function importFailureText(error: string): string {
  return error.includes('Unsupported file type') ? `${error}\n\n${ZIP_HINT}` : error;
}

export function ImportManuscriptDialog({ onClose, onImported }: { onClose: () => void; onImported: () => Promise<void> }) {
  const [busy, setBusy] = useState(false);
  const dialogRef = useDialogFocus(() => !busy && onClose());
  const [error, setError] = useState<string | null>(null);
  // A cancelled picker gives null and leaves the dialog open.
  const run = async (importer: () => Promise<string | null>) => {
    setError(null);
    setBusy(true);
    try {
      // An import may fill the book's details that are empty (a Word file's title block): the
      // design waiting to be saved goes first, and the one the import left is read again after.
      await flushProjectStyleSave();
      const folder = await importer();
      if (folder !== null) {
        await onImported();
        await loadProjectStyle();
        onClose();
      }
    } catch (e) {
      setError(String(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="import-backdrop" onClick={() => !busy && onClose()}>
      <div className="import-dialog" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Import Manuscript" aria-busy={busy} onClick={(e) => e.stopPropagation()}>
        <header>
          <h2>Import Manuscript</h2>
          <button className="import-close" aria-label="Close" title="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="import-body">
          <p>Bring an existing manuscript straight into your Draft folder. Tavlen splits it into individual chapters automatically.</p>
          {FORMATS.map(({ icon, name, text }) => (
            <div key={name} className="import-format">
              <span className="import-format-icon">{icon}</span>
              <div>
                <strong>{name}</strong>
                <p>{text}</p>
              </div>
            </div>
          ))}
          <div className="import-format">
            <span className="import-format-icon">📁</span>
            <div>
              <strong>Markdown folder (Obsidian)</strong>
              <p>{MARKDOWN_TEXT}</p>
              <button disabled={busy} onClick={() => void run(importCommands.importMarkdownManuscriptDialog)}>
                Choose Folder…
              </button>
            </div>
          </div>
        </div>
        <footer>
          <span className="import-note">A 200,000-word novel imports in under a second.</span>
          <button onClick={onClose}>Cancel</button>
          <button className="primary import-go" disabled={busy} onClick={() => void run(importCommands.importManuscriptDialog)}>
            {busy ? 'Importing…' : 'Import…'}
          </button>
        </footer>
      </div>
      {error !== null && (
        <div className="import-backdrop import-failed-layer" onClick={(e) => e.stopPropagation()}>
          <div className="import-failed" role="alertdialog" aria-label="Import Failed">
            <h2>Import Failed</h2>
            <p className="import-failed-text">{importFailureText(error)}</p>
            <div className="modal-buttons">
              <button onClick={() => setError(null)}>Dismiss</button>
              <button className="primary" autoFocus onClick={() => setError(null)}>
                OK
              </button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
}
