// How the saves of what the author typed stand, as the shell shows them: the save status in the
// workspace's header ("Saving…" while a save is on its way, "Saved" for a moment after it
// answered, "Not saved" while any save fails), the lasting notice while a save fails, and the
// question asked before leaving then.
import { useDialogFocus } from '../app/dialogFocus';
import { failingSavesStore, retryFailedSaves, saveFailureMessage } from '../app/failingSaves';
import { editorStore } from './editorStore';
import { leaveQuestion, type LeaveKind, type LeaveQuestion } from './leaveWhileFailing';

const WORDS = { saving: 'Saving…', saved: 'Saved', error: 'Not saved' } as const;

export function SaveStatus() {
  const saved = editorStore((s) => s.saveStatus);
  const failing = failingSavesStore((s) => s.count > 0);
  // A save on its way shows as such; otherwise any failing save, not only the text's, shows.
  const status = saved === 'saving' || !failing ? saved : 'error';
  return (
    <span className="save-status" data-status={status} role="status" aria-live="polite">
      {status === 'idle' ? '' : WORDS[status]}
    </span>
  );
}

// Stays while any save is failing, whatever else the window shows.
export function SaveFailureNotice() {
  const failure = failingSavesStore((s) => s.shown);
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

// What leaving is called on the question: the action and its button.
const LEAVING: Record<LeaveKind, { what: string; button: string }> = {
  quit: { what: 'quit', button: 'Quit Anyway' },
  close: { what: 'close the book', button: 'Close Anyway' },
  switch: { what: 'leave this book for another', button: 'Leave Anyway' },
};

function LeaveCard({ question }: { question: LeaveQuestion }) {
  const failure = failingSavesStore((s) => s.shown);
  const dialogRef = useDialogFocus(() => question.answer('wait'));
  const { what, button } = LEAVING[question.kind];
  return (
    <div className="modal-backdrop leave-while-failing-backdrop">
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
            {button}
          </button>
        </div>
      </div>
    </div>
  );
}
