// How the saves of the book's text stand, as the shell shows them: the save status in the
// workspace's header ("Saving…" while a save is on its way, "Saved" for a moment after it
// answered, "Not saved" while one fails), the lasting notice while a save fails, and the question
// asked before leaving then.
import { useDialogFocus } from '../app/dialogFocus';
import { retryFailedSaves, saveFailureMessage } from './autosave';
import { editorStore } from './editorStore';
import { leaveQuestion, type LeaveQuestion } from './leaveWhileFailing';

const WORDS = { saving: 'Saving…', saved: 'Saved', error: 'Not saved' } as const;

export function SaveStatus() {
  const status = editorStore((s) => s.saveStatus);
  return (
    <span className="save-status" data-status={status} role="status" aria-live="polite">
      {status === 'idle' ? '' : WORDS[status]}
    </span>
  );
}

// Stays while any save is failing, whatever else the window shows.
export function SaveFailureNotice() {
  const failure = editorStore((s) => s.saveFailure);
  const asking = leaveQuestion((s) => s.question !== null);
  if (!failure || asking) return null;
  return (
    <div className="save-failure-notice" role="alert">
      <p>{saveFailureMessage(failure)}</p>
      <button type="button" onClick={() => void retryFailedSaves()}>
        Try Again
      </button>
    </div>
  );
}

export function LeaveWhileFailingDialog() {
  const question = leaveQuestion((s) => s.question);
  if (!question) return null;
  return <LeaveCard question={question} />;
}

function LeaveCard({ question }: { question: LeaveQuestion }) {
  const failure = editorStore((s) => s.saveFailure);
  const dialogRef = useDialogFocus(() => question.answer('wait'));
  const leaving = question.kind === 'quit' ? 'Quit Anyway' : 'Close Anyway';
  const what = question.kind === 'quit' ? 'quit' : 'close the book';
  return (
    <div className="modal-backdrop">
      <div className="modal-card leave-while-failing" ref={dialogRef} role="alertdialog" aria-modal="true" aria-labelledby="leave-while-failing-title">
        <h2 id="leave-while-failing-title">Your Text Isn't Saved</h2>
        {failure && <p>{saveFailureMessage(failure)}</p>}
        <p>If you {what} now, what you typed since the last save is lost. Wait keeps the window open and goes on trying.</p>
        <div className="modal-actions">
          <button type="button" className="leave-wait primary" disabled={question.retrying} onClick={() => question.answer('wait')}>
            Wait
          </button>
          <button type="button" className="leave-retry" disabled={question.retrying} onClick={() => question.answer('retry')}>
            {question.retrying ? 'Trying Again…' : 'Try Again'}
          </button>
          <button type="button" className="leave-anyway" disabled={question.retrying} onClick={() => question.answer('leave')}>
            {leaving}
          </button>
        </div>
      </div>
    </div>
  );
}
