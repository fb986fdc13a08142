// The dialog "Save as Template": a name for a new template made of the entry's fields.
import { useState } from 'react';
import { CodexModal } from './CodexModal';
import { showToast } from '../app/appState';
import { saveAsTemplate } from './entryLayout';

export function SaveAsTemplateDialog({ entryId, onClose }: { entryId: string; onClose: () => void }) {
  const [name, setName] = useState('');
  const save = async () => {
    if (!name.trim()) return;
    onClose();
    const template = await saveAsTemplate(entryId, name);
    if (template) showToast(`Saved the template "${template.name}".`, 'success');
  };
  return (
    <CodexModal label="Save as Template" onClose={onClose}>
      <h2>Save as Template</h2>
      <label className="codex-form-row">
        <span>Template name</span>
        <input autoFocus value={name} placeholder={'e.g. "Character", "Faction"'} onChange={(e) => setName(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && void save()} />
      </label>
      <p className="codex-muted">This entry's fields become a reusable layout, so every entry you create from it starts with the same fields.</p>
      <footer className="codex-modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!name.trim()} onClick={() => void save()}>
          Save as Template
        </button>
      </footer>
    </CodexModal>
  );
}
