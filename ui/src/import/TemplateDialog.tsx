// The "Export as Template" dialog: the template's name, description and creator, then the save
// dialog and the export of the open project as a ".tavlentemplate" file.
import { useEffect, useRef, useState } from 'react';
import { create } from 'zustand';
import { appState, showToast } from '../app/appState';
import { exportProjectAsTemplate, failureText } from './commands';
import { ImportPanel } from './ImportPanel';

export const templateDialog = create<{ open: boolean }>()(() => ({ open: false }));

// Opens the dialog, only while a project is open.
export function openTemplateDialog(): void {
  if (appState.getState().projectOpen) templateDialog.setState({ open: true });
}

const WarningIcon = () => (
  <svg className="import-icon" viewBox="0 0 16 16" aria-hidden="true">
    <path d="M8 1.5 15 14H1z M8 6v4 M8 11.5v1" fill="none" stroke="currentColor" strokeWidth="1.4" />
  </svg>
);

// The host the workspace mounts; a fresh dialog each time it opens.
export function TemplateDialogHost() {
  const open = templateDialog((s) => s.open);
  const projectOpen = appState((s) => s.projectOpen);
  return open && projectOpen ? <TemplateDialog onClose={() => templateDialog.setState({ open: false })} /> : null;
}

function TemplateDialog({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [creator, setCreator] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const nameField = useRef<HTMLInputElement>(null);
  useEffect(() => nameField.current?.focus(), []);
  const templateName = name.trim();
  const close = () => {
    if (!busy) onClose();
  };

  const exportTemplate = async () => {
    if (!templateName || busy) return;
    setBusy(true);
    setError(null);
    try {
      const written = await exportProjectAsTemplate({ templateName, description: description.trim(), creatorName: creator.trim() });
      if (written) {
        showToast(`Exported "${templateName}" as a template.`, 'success');
        onClose();
        return;
      }
    } catch (failure) {
      setError(failureText(failure, 'Could not export the template.'));
    }
    setBusy(false);
  };

  return (
    <ImportPanel
      title="Export as Template"
      className="import-template"
      onClose={close}
      footer={
        <>
          <button type="button" disabled={busy} onClick={close}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={busy || !templateName} onClick={() => void exportTemplate()}>
            {busy ? 'Exporting…' : 'Choose Location & Export'}
          </button>
        </>
      }
    >
      <p>
        Packages this project's binder structure, Codex entries, labels, and style config into a single <code>.tavlentemplate</code> file. Trash
        is emptied and the current book's title/author/publisher are cleared automatically. Share or sell the resulting file, and another writer
        can create their own project from it via New Project → From Template File.
      </p>
      <label className="import-label" htmlFor="template-name">
        Template name
      </label>
      <input id="template-name" ref={nameField} type="text" value={name} placeholder="e.g. Cozy Fantasy Novel Starter" onChange={(e) => setName(e.target.value)} />
      <label className="import-label" htmlFor="template-description">
        Description
      </label>
      <textarea
        id="template-description"
        rows={3}
        value={description}
        placeholder="What's included and who it's for…"
        onChange={(e) => setDescription(e.target.value)}
      />
      <label className="import-label" htmlFor="template-creator">
        Creator name
      </label>
      <input id="template-creator" type="text" value={creator} placeholder="Your name or brand" onChange={(e) => setCreator(e.target.value)} />
      <div className="import-warning">
        <WarningIcon />
        <p>
          Before exporting, make sure your chapters and scenes contain placeholder or scaffolding text, not your real manuscript. This app strips
          writing history and trash automatically, but it has no way to tell placeholder prose from the real thing.
        </p>
      </div>
      {error !== null && (
        <div className="import-error import-warning" role="alert">
          <WarningIcon />
          <p>{error}</p>
        </div>
      )}
    </ImportPanel>
  );
}
