// The "New Web Page" dialog: a page fetched by its address, or a page saved from a browser, filed
// as a research document in the folder the opener names.
import { useEffect, useRef, useState } from 'react';
import type { Document } from '../app/appState';
import { failureText, importCommands, webAddress } from './commands';
import { ImportPanel } from './ImportPanel';

type Status = 'idle' | 'loading' | 'importing' | 'error';

export interface WebPageDialogProps {
  parentId: string;
  // Receives a created document, also after the dialog has closed; `onFailedAfterClose` receives
  // the text of a fetch or import that failed once the dialog was gone.
  onCreated: (doc: Document) => void;
  onFailedAfterClose: (text: string) => void;
  onClose: () => void;
}

const UploadIcon = () => (
  <svg className="import-icon" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M8 11V2M4.5 5.5 8 2l3.5 3.5M2.5 10.5v3h11v-3" fill="none" stroke="currentColor" strokeWidth="1.5" />
  </svg>
);

const PlusIcon = () => (
  <svg className="import-icon" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M8 3v10M3 8h10" fill="none" stroke="currentColor" strokeWidth="1.5" />
  </svg>
);

export function WebPageDialog({ parentId, onCreated, onFailedAfterClose, onClose }: WebPageDialogProps) {
  const [typed, setTyped] = useState('');
  const [status, setStatus] = useState<Status>('idle');
  const [error, setError] = useState('');
  const open = useRef(true);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    return () => {
      open.current = false;
    };
  }, []);
  const busy = status === 'loading' || status === 'importing';
  const address = webAddress(typed);

  // Runs a fetch or an import; the dialog closes on a document and shows the failure otherwise.
  // Once the dialog is closed, a document still reaches the opener and a failure goes to it too.
  const run = async (next: Status, work: () => Promise<Document | null>, fallback: string) => {
    setStatus(next);
    setError('');
    try {
      const doc = await work();
      if (!doc) {
        if (open.current) setStatus('idle');
        return;
      }
      onCreated(doc);
      if (open.current) onClose();
    } catch (failure) {
      const text = failureText(failure, fallback);
      if (!open.current) return onFailedAfterClose(text);
      setStatus('error');
      setError(text);
    }
  };
  const fetchPage = () => {
    if (!address || busy) return;
    void run('loading', () => importCommands.fetchWebSnapshot(address, parentId), 'Could not fetch that page.');
  };
  const importPage = () => {
    if (busy) return;
    void run('importing', () => importCommands.importSavedWebpage(parentId), 'Could not import that file.');
  };

  return (
    <ImportPanel
      title="New Web Page"
      className="import-web"
      onClose={onClose}
      footer={
        <>
          <p className="import-note">Snapshots don't include external images or styling yet.</p>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={!address || busy} onClick={fetchPage}>
            {status === 'loading' ? (
              'Fetching…'
            ) : (
              <>
                <PlusIcon />
                Add
              </>
            )}
          </button>
        </>
      }
    >
      <label className="import-label" htmlFor="web-page-url">
        URL <span className="import-required">required</span>
      </label>
      <input
        id="web-page-url"
        ref={field}
        type="text"
        value={typed}
        placeholder="https://example.com/article"
        disabled={busy}
        onChange={(e) => setTyped(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') (e.preventDefault(), fetchPage());
        }}
      />
      <p className="import-hint">Tavlen saves a local snapshot of the page, so it works offline and won't break if the site changes.</p>
      {status === 'error' ? (
        <div className="import-error" role="alert">
          <p>{error}</p>
          <button type="button" onClick={importPage}>
            <UploadIcon />
            Import PDF
          </button>
        </div>
      ) : (
        <button type="button" className="import-link" disabled={busy} onClick={importPage}>
          <UploadIcon />
          {status === 'importing' ? 'Importing…' : 'Or import a page you already saved'}
        </button>
      )}
    </ImportPanel>
  );
}
