// The presets panel: the built-in presets with the colour switch, and the author's saved presets
// (save the style as a new one, rename, overwrite with the style as it is now, delete, export to a
// file and import one). Every failure is shown; the lists then stay as they were.
import { useState } from 'react';
import type { StylePreset } from '../commands';
import { PRESETS } from '../presets';
import {
  applyCustomPreset,
  applyPreset,
  deleteCustomPreset,
  exportCustomPreset,
  importCustomPresetFromFile,
  renameCustomPreset,
  saveAsNewPreset,
  setPresetColour,
  updateActiveCustomPreset,
} from '../savedPresets';
import { styleState } from '../styleStore';
import { attempt } from './attempt';
import { ConfirmDialog } from './controls/Dialog';

export function BuiltInPresets() {
  const presetColour = styleState((s) => s.presetColour);
  const active = styleState((s) => s.activeBuiltInPreset);
  return (
    <div className="styler-presets-builtin">
      <label className="styler-presets-colour">
        <input type="checkbox" role="switch" className="styler-switch" checked={presetColour} onChange={(e) => setPresetColour(e.target.checked, active ?? undefined)} />
        <span>Apply in colour</span>
      </label>
      <div className="styler-preset-grid" role="list" aria-label="Built-in presets">
        {Object.keys(PRESETS).map((name) => (
          <button key={name} type="button" role="listitem" className={`styler-preset-card${name === active ? ' active' : ''}`} aria-pressed={name === active} onClick={() => applyPreset(name)}>
            {name}
          </button>
        ))}
      </div>
    </div>
  );
}

function SavedPresetRow({ preset, active, onDelete }: { preset: StylePreset; active: boolean; onDelete: () => void }) {
  return (
    <li className={`styler-saved-preset${active ? ' active' : ''}`} data-preset={preset.id}>
      <input
        type="text"
        className="styler-text"
        aria-label="Preset name"
        value={preset.name}
        spellCheck={false}
        onChange={(e) => attempt(() => renameCustomPreset(preset.id, e.target.value))}
      />
      <div className="styler-saved-preset-actions">
        <button type="button" className="styler-button" onClick={() => applyCustomPreset(preset)}>
          Apply
        </button>
        <button type="button" className="styler-button" disabled={!active} title="Stores the current style under this preset" onClick={() => attempt(updateActiveCustomPreset)}>
          Overwrite
        </button>
        <button type="button" className="styler-button" onClick={() => attempt(() => exportCustomPreset(preset))}>
          Export…
        </button>
        <button type="button" className="styler-button danger" onClick={onDelete}>
          Delete
        </button>
      </div>
    </li>
  );
}

export function SavedPresets() {
  const presets = styleState((s) => s.customPresets);
  const activeId = styleState((s) => s.activeCustomPresetId);
  const [name, setName] = useState('');
  const [deleting, setDeleting] = useState<StylePreset | null>(null);
  const save = () => {
    const chosen = name.trim();
    if (chosen === '') return;
    attempt(async () => {
      await saveAsNewPreset(chosen);
      setName('');
    });
  };
  return (
    <div className="styler-presets-saved">
      <form
        className="styler-preset-new"
        onSubmit={(e) => {
          e.preventDefault();
          save();
        }}
      >
        <input type="text" className="styler-text" aria-label="New preset name" placeholder="Name of the new preset" value={name} onChange={(e) => setName(e.target.value)} />
        <button type="submit" className="styler-button primary" disabled={name.trim() === ''}>
          Save as new
        </button>
        <button type="button" className="styler-button" onClick={() => attempt(importCustomPresetFromFile)}>
          Import…
        </button>
      </form>
      {presets.length === 0 ? (
        <p className="styler-hint">No saved presets yet. Save the current style to use it again in other books.</p>
      ) : (
        <ul className="styler-saved-list" aria-label="Saved presets">
          {presets.map((preset) => (
            <SavedPresetRow key={preset.id} preset={preset} active={preset.id === activeId} onDelete={() => setDeleting(preset)} />
          ))}
        </ul>
      )}
      {deleting && (
        <ConfirmDialog
          title={`Delete “${deleting.name}”?`}
          action="Delete"
          onCancel={() => setDeleting(null)}
          onConfirm={() => {
            const id = deleting.id;
            setDeleting(null);
            attempt(() => deleteCustomPreset(id));
          }}
        >
          <p>The preset leaves your library. Books styled with it keep their design.</p>
        </ConfirmDialog>
      )}
    </div>
  );
}
