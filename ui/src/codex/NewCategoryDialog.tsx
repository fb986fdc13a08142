// The dialog "New category": a name and one of the sixteen icons.
import { useState } from 'react';
import { CodexModal } from './CodexModal';
import { createSection } from './codexActions';
import { CodexIcon, SECTION_ICONS } from './CodexIcon';

export function NewCategoryDialog({ onClose }: { onClose: () => void }) {
  const [name, setName] = useState('');
  const [icon, setIcon] = useState<string>(SECTION_ICONS[0]);
  const create = () => {
    const trimmed = name.trim();
    if (!trimmed) return;
    onClose();
    void createSection(trimmed, icon);
  };
  return (
    <CodexModal label="New category" onClose={onClose}>
      <h2>New category</h2>
      <label className="codex-form-row">
        <span>Name</span>
        <input
          autoFocus
          value={name}
          placeholder="e.g. Factions, Deities, Vehicles"
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && create()}
        />
      </label>
      <div className="codex-form-row">
        <span>Icon</span>
        <div className="codex-icon-grid" role="radiogroup" aria-label="Icon">
          {SECTION_ICONS.map((n) => (
            <button key={n} type="button" role="radio" aria-checked={n === icon} title={n} aria-label={n} onClick={() => setIcon(n)}>
              <CodexIcon name={n} size={18} />
            </button>
          ))}
        </div>
      </div>
      <footer className="codex-modal-actions">
        <button type="button" onClick={onClose}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={!name.trim()} onClick={create}>
          Create category
        </button>
      </footer>
    </CodexModal>
  );
}
