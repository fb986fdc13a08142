// The entry picker where chapters and events are tagged: a button naming the chosen entries that
// opens a panel of chips and, by category, tick boxes.
import { useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import { sortedSections } from './entryLists';
import type { Document } from '../app/appState';
import { linkedEntryIds, matchesCodexEntries, setDocumentTags } from './documentTags';
import type { CodexEntry } from './records';

export interface CodexEntryPickerProps {
  entries: readonly CodexEntry[];
  selected: readonly string[];
  onChange: (ids: string[]) => void;
  placeholder?: string;
}

// Where the panel opens: below the button, or above when the room below is under 220 pixels and
// the room above is larger; as high as that room (at least 120 pixels, at most 60 % of the window),
// as wide as the button within 240 to 340 pixels, and kept 8 pixels inside the window's sides.
export function pickerPlacement(button: Pick<DOMRect, 'top' | 'bottom' | 'left' | 'width'>, win: { width: number; height: number }): CSSProperties {
  const below = win.height - button.bottom - 12;
  const above = button.top - 12;
  const up = below < 220 && above > below;
  const room = up ? above : below;
  const width = Math.min(340, Math.max(240, button.width));
  const left = Math.max(8, Math.min(button.left, win.width - width - 8));
  const maxHeight = Math.round(Math.min(Math.max(120, room), win.height * 0.6));
  return up ? { left, bottom: win.height - button.top + 4, width, maxHeight } : { left, top: button.bottom + 4, width, maxHeight };
}

export function CodexEntryPicker({ entries, selected, onChange, placeholder = 'No characters tagged' }: CodexEntryPickerProps) {
  const sections = useStore(codexStore, (s) => s.codexSections);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // In the codex's order, whatever the order they were chosen in.
  const chosen = entries.filter((e) => selected.includes(e.id));

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!button.current?.contains(target) && !panel.current?.contains(target)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('mousedown', onDown, true);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onDown, true);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open]);

  const toggle = (id: string, on: boolean) => onChange(on ? [...selected.filter((x) => x !== id), id] : selected.filter((x) => x !== id));
  return (
    <div className="codex-picker">
      <button ref={button} type="button" className="codex-picker-button" aria-expanded={open} onClick={() => setOpen(!open)}>
        {chosen.length > 0 ? chosen.map((e) => e.name).join(', ') : placeholder}
      </button>
      {open && button.current && (
        <div ref={panel} className="codex-picker-panel" style={pickerPlacement(button.current.getBoundingClientRect(), { width: window.innerWidth, height: window.innerHeight })}>
          {chosen.length > 0 && (
            <div className="codex-option-chips">
              {chosen.map((e) => (
                <span key={e.id} className="codex-alias-chip">
                  {e.name}
                  <button type="button" aria-label="Remove" title="Remove" onClick={() => toggle(e.id, false)}>
                    ×
                  </button>
                </span>
              ))}
            </div>
          )}
          {entries.length === 0 && <p className="codex-muted">No Codex entries yet.</p>}
          {sortedSections(sections).map((section) => {
            const own = entries.filter((e) => e.entry_type === section.id);
            if (own.length === 0) return null;
            return (
              <section key={section.id}>
                <div className="codex-menu-heading">{section.name}</div>
                {own.map((e) => (
                  <label key={e.id} className="codex-import-row">
                    <input type="checkbox" checked={selected.includes(e.id)} onChange={(ev) => toggle(e.id, ev.target.checked)} />
                    <span>{e.name}</span>
                  </label>
                ))}
              </section>
            );
          })}
        </div>
      )}
    </div>
  );
}

// A document's codex tags, as the inspector's Synopsis tab shows them.
export function DocumentCodexTags({ doc }: { doc: Document }) {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  return (
    <div className="codex-document-tags">
      <span className="codex-field-label">Codex</span>
      <CodexEntryPicker entries={entries} selected={linkedEntryIds(doc)} onChange={(ids) => void setDocumentTags(doc.id, ids)} />
    </div>
  );
}

// The outliner's codex entry filter: the picker and the test, while entries exist.
export function useOutlinerCodex() {
  const hasEntries = useStore(codexStore, (s) => s.codexEntries.length > 0);
  return useMemo(
    () => ({
      hasEntries,
      picker: (selected: string[], onChange: (ids: string[]) => void) => (
        <CodexEntryPicker entries={codexStore.getState().codexEntries} selected={selected} onChange={onChange} placeholder="All entries" />
      ),
      matcher: matchesCodexEntries,
    }),
    [hasEntries],
  );
}
