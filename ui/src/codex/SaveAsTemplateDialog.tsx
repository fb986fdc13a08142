// The dialog "Save as Template": a name for a new template made of the entry's fields.
import { useState } from 'react';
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
    <div className="codex-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="codex-modal" role="dialog" aria-modal="true" aria-label="Save as Template" onKeyDown={(e) => e.key === 'Escape' && onClose()}>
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
      </div>
    </div>
  );
}
