// The confirmation before a folder of Markdown notes is brought into Research.
import './import.css';
import { useDialogFocus } from '../app/dialogFocus';

export function MarkdownFolderConfirm({ onConfirm, onCancel }: { onConfirm: () => void; onCancel: () => void }) {
  const dialogRef = useDialogFocus(onCancel);
  return (
    <div className="import-backdrop" onClick={onCancel}>
      <div className="import-confirm" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Import Markdown Folder" onClick={(e) => e.stopPropagation()}>
        <h2>
          <span className="import-format-icon">📁</span> Import Markdown Folder
        </h2>
        <p>
          Imports a folder of .md files into Research, subfolders and all. Wikilinks, embeds, footnotes, and callouts carry over; code blocks and tags import as plain
          text, and tables as one paragraph a row.
        </p>
        <div className="modal-buttons">
          <button onClick={onCancel}>Cancel</button>
          <button className="primary" autoFocus onClick={onConfirm}>
            Choose Folder…
          </button>
        </div>
      </div>
    </div>
  );
}
