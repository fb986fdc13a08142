// The offer to repair a project whose database and journal do not match, and its outcome.
import { useEffect, useState } from 'react';
import { type OpenResult, type RecoveredDoc, workspaceCommands } from './commands';
import { forgetRepair, repairOffer } from './projectActions';
import { useDialogFocus } from '../app/dialogFocus';
import { leaveQuestion } from '../editor/leaveWhileFailing';

type Stage =
  | { kind: 'confirm' }
  | { kind: 'repairing' }
  | { kind: 'report'; answer: OpenResult; docs: RecoveredDoc[] }
  | { kind: 'failed'; error: string };

// The line under a rebuilt document's name in the report.
export function recoveryDetail(doc: RecoveredDoc): string {
  switch (doc.source.kind) {
    case 'Snapshot': {
      const when = new Date(doc.source.detail);
      const shown = Number.isNaN(when.getTime()) ? doc.source.detail : when.toLocaleString();
      return `Restored from a snapshot saved on ${shown}`;
    }
    case 'Backup':
      return `Restored from an automatic backup dated ${doc.source.detail}`;
    case 'PartialRepair':
      return 'Content is intact, though some details had to be reconstructed';
    case 'Unrecoverable':
      return 'Content could not be recovered, so it is kept as a placeholder';
  }
}

export function reportSummary(count: number, restoredFrom?: string): string {
  if (restoredFrom) {
    return (
      "The damaged file had lost documents that your newest automatic backup still held, so they " +
      `were restored from the backup ${restoredFrom}. ` +
      `${count} ${count === 1 ? 'document was' : 'documents were'} rebuilt or restored. ` +
      'Changes made after that backup may be missing from them.'
    );
  }
  return (
    "The journal fix alone wasn't enough. " +
    `${count} ${count === 1 ? 'document needed' : 'documents needed'} deeper reconstruction. ` +
    'Everything else in your project is untouched.'
  );
}

export function RepairDialog() {
  const dialogRef = useDialogFocus();
  const { path, then, round } = repairOffer();
  const [stage, setStage] = useState<Stage>({ kind: 'confirm' });
  useEffect(() => setStage({ kind: 'confirm' }), [round]);

  const finish = (answer: OpenResult) => {
    forgetRepair();
    then?.(answer);
  };
  const repair = async () => {
    if (!path) return;
    setStage({ kind: 'repairing' });
    try {
      const answer = await workspaceCommands.repairAndOpenProject(path);
      const docs = Array.isArray(answer.recoveredDocs) ? answer.recoveredDocs : [];
      if (docs.length > 0) setStage({ kind: 'report', answer, docs });
      else finish(answer);
    } catch (error) {
      setStage({ kind: 'failed', error: String(error) });
    }
  };

  useEffect(() => {
    if (!path) return;
    const onKey = (event: KeyboardEvent) => {
      // The question before leaving a book whose saves fail stands above this dialog and takes the keys.
      if (leaveQuestion.getState().question) return;
      if (stage.kind === 'confirm' && event.key === 'Enter') void repair();
      else if (stage.kind === 'confirm' && event.key === 'Escape') forgetRepair();
      else if (stage.kind === 'report' && event.key === 'Enter') finish(stage.answer);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  if (!path) return null;
  const onBackdrop = () => {
    if (stage.kind === 'confirm') forgetRepair();
    else if (stage.kind === 'report') finish(stage.answer);
  };
  return (
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onBackdrop()}>
      <div className={`modal-card${stage.kind === 'report' ? ' modal-wide' : ''}`} ref={dialogRef} role="dialog" aria-modal="true">
        {stage.kind === 'confirm' && (
          <>
            <h2>Project File Out of Sync</h2>
            <p>
              This project's database and its journal file don't match, usually caused by a cloud-sync service
              (Dropbox, iCloud, Google Drive) updating them at slightly different times. Tavlen can repair this:
              it'll save a full backup of the project exactly as it is right now, then discard the mismatched
              journal and reopen using the last saved state.
            </p>
            <div className="modal-actions">
              <button onClick={forgetRepair}>Cancel</button>
              <button className="primary" onClick={() => void repair()}>
                Repair &amp; Open
              </button>
            </div>
          </>
        )}
        {stage.kind === 'repairing' && (
          <>
            <h2>Repairing…</h2>
            <p>
              <span className="spinner" aria-hidden="true" /> Backing up, then reopening the project.
            </p>
          </>
        )}
        {stage.kind === 'report' && (
          <>
            <h2>Project Repaired</h2>
            <p>
              {reportSummary(
                stage.docs.length,
                typeof stage.answer.restoredFromBackup === 'string' ? stage.answer.restoredFromBackup : undefined,
              )}
            </p>
            <ul className="recovered-docs">
              {stage.docs.map((doc) => (
                <li key={doc.id}>
                  <strong>{doc.name}</strong>
                  <span>{recoveryDetail(doc)}</span>
                </li>
              ))}
            </ul>
            <div className="modal-actions">
              <button className="primary" onClick={() => finish(stage.answer)}>
                Open Project
              </button>
            </div>
          </>
        )}
        {stage.kind === 'failed' && (
          <>
            <h2>Repair Failed</h2>
            <p>{stage.error}</p>
            <div className="modal-actions">
              <button onClick={forgetRepair}>Close</button>
            </div>
          </>
        )}
      </div>
    </div>
  );
}
