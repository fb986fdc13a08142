// The word-target dialog for one or several documents (the store's `targetDialogIds`).
import { useState } from 'react';
import { binderCommands } from './commands';
import { appState } from '../app/appState';
import { parseTarget } from './targets';
import { binderUi } from './binderActions';
import { useDialogFocus } from '../app/dialogFocus';

// Sets (or with null removes) the target of every id, then keeps `docTargets` in step.
export async function setDocTargets(ids: string[], words: number | null): Promise<void> {
  await binderCommands.setDocumentTargets(ids, words);
  const docTargets = { ...binderUi.getState().docTargets };
  for (const id of ids) {
    if (words === null) delete docTargets[id];
    else docTargets[id] = words;
  }
  binderUi.setState({ docTargets });
}

export function TargetDialog() {
  const ids = binderUi((s) => s.targetDialogIds);
  if (!ids || ids.length === 0) return null;
  return <TargetDialogCard key={ids.join(',')} ids={ids} />;
}

function TargetDialogCard({ ids }: { ids: string[] }) {
  const dialogRef = useDialogFocus();
  const documents = appState((s) => s.documents);
  const docTargets = binderUi((s) => s.docTargets);
  const targets = ids.map((id) => docTargets[id]);
  const common = targets.every((t) => t === targets[0]) && targets[0] ? String(targets[0]) : '';
  const anyHasTarget = targets.some((t) => t !== undefined);
  const [text, setText] = useState(common);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const close = () => binderUi.setState({ targetDialogIds: null });
  const name = ids.length === 1 ? documents.find((d) => d.id === ids[0])?.name || 'this document' : '';
  const run = async (words: number | null) => {
    setBusy(true);
    try {
      await setDocTargets(ids, words);
      close();
    } catch (e) {
      setError(String(e));
    } finally {
      setBusy(false);
    }
  };
  const submit = () => {
    const parsed = parseTarget(text, anyHasTarget);
    if ('error' in parsed) setError(parsed.error);
    else void run(parsed.words);
  };
  return (
    <div className="modal-backdrop" onClick={close}>
      <div
        className="modal-card"
        ref={dialogRef}
        role="dialog"
        aria-label="Word target"
        onClick={(e) => e.stopPropagation()}
        onKeyDown={(e) => {
          if (e.key === 'Escape') close();
        }}
      >
        <h2>{ids.length === 1 ? `Target for ${name}` : `Target for ${ids.length} documents`}</h2>
        <p>
          {ids.length === 1
            ? 'Its word count shows how close it is. A folder with no target of its own adds up the targets inside it.'
            : 'Each one gets this target. You can change any of them later on its own.'}
        </p>
        <input
          autoFocus
          aria-label="Target"
          placeholder="e.g. 3,000"
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setError(null);
          }}
          onKeyDown={(e) => e.key === 'Enter' && submit()}
        />{' '}
        words
        {error && <p className="modal-error">{error}</p>}
        <div className="modal-buttons">
          {anyHasTarget ? (
            <button disabled={busy} onClick={() => void run(null)}>
              Clear
            </button>
          ) : (
            <button disabled={busy} onClick={close}>
              Cancel
            </button>
          )}
          <button disabled={busy} onClick={submit}>
            Set Target
          </button>
        </div>
      </div>
    </div>
  );
}
