// The quick find ("Find in the Codex", Ctrl+K): entries ranked as the author types, opened in the
// codex view or, with Shift, beside the chapter.
import { useEffect, useRef, useState } from 'react';
import { create } from 'zustand';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import { isMac } from '../app/actions';
import { codexStore } from './codexStore';
import { openBeside, openInCodex } from './codexOpen';
import { EntryAvatar } from './EntryAvatar';
import { fieldText } from './entryLists';
import { rankEntries } from './mentions';
import { entryChoice } from './typeOptions';
import { useDialogFocus } from '../app/dialogFocus';

const LIMIT = 12;

export const quickFind = create<{ open: boolean }>()(() => ({ open: false }));

// Opens the quick find while a project is open.
export function openCodexQuickFind(): void {
  if (appState.getState().projectOpen) quickFind.setState({ open: true });
}

function QuickFindDialog({ onClose }: { onClose: () => void }) {
  const dialogRef = useDialogFocus(onClose);
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const sections = useStore(codexStore, (s) => s.codexSections);
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const inCodex = appState((s) => s.activeViewMode === 'codex');
  const [query, setQuery] = useState('');
  const [lit, setLit] = useState(0);
  const list = useRef<HTMLUListElement>(null);
  const ranked = rankEntries(entries, query, LIMIT);

  useEffect(() => setLit(0), [query]);
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [lit]);

  const open = (index: number, beside: boolean) => {
    const entry = ranked[index];
    if (!entry) return;
    onClose();
    if (beside && !inCodex) openBeside(entry.id);
    else openInCodex(entry.id);
  };

  return (
    <div className="codex-modal-backdrop codex-quick-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="codex-modal codex-quick" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Find in the Codex">
        <input
          autoFocus
          value={query}
          placeholder="Find a character, place or thing…"
          aria-label="Find a character, place or thing…"
          onChange={(e) => setQuery(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') onClose();
            else if (e.key === 'ArrowDown' && ranked.length > 0) setLit((lit + 1) % ranked.length);
            else if (e.key === 'ArrowUp' && ranked.length > 0) setLit((lit - 1 + ranked.length) % ranked.length);
            else if (e.key === 'Enter') open(lit, e.shiftKey);
            else return;
            e.preventDefault();
          }}
        />
        {entries.length === 0 ? (
          <div className="codex-quick-empty">
            <p>The Codex is empty.</p>
            <button type="button" onClick={() => (onClose(), appState.setState({ activeViewMode: 'codex' }))}>
              Open the Codex
            </button>
          </div>
        ) : ranked.length === 0 ? (
          <p className="codex-muted">{`No entry matches “${query.trim()}”.`}</p>
        ) : (
          <>
            {!query.trim() && <h3 className="codex-menu-heading">Recently edited</h3>}
            <ul className="codex-quick-list" role="listbox" aria-label="Codex entries" ref={list}>
              {ranked.map((entry, i) => {
                const chip = entryChoice(entry, options);
                const summary = fieldText(entry, 'summary');
                const second = summary || sections.find((s) => s.id === entry.entry_type)?.name || '';
                return (
                  <li
                    key={entry.id}
                    role="option"
                    aria-selected={i === lit}
                    data-entry-id={entry.id}
                    onMouseMove={() => i !== lit && setLit(i)}
                    onClick={(e) => open(i, e.shiftKey)}
                  >
                    <EntryAvatar entry={entry} size={28} />
                    <span className="codex-entry-text">
                      <span className="codex-entry-name">{entry.name}</span>
                      <span className="codex-entry-second">
                        {chip && (
                          <span className="codex-chip" style={chip.color ? { color: chip.color, background: chip.background ?? undefined } : undefined}>
                            {chip.text}
                          </span>
                        )}
                        {chip && second && ' · '}
                        {second}
                      </span>
                    </span>
                  </li>
                );
              })}
            </ul>
          </>
        )}
        <footer className="codex-quick-footer">
          <span>
            <kbd>Enter</kbd> open in the Codex
          </span>
          {!inCodex && (
            <span>
              <kbd>{isMac ? '⇧' : 'Shift'}</kbd> + <kbd>Enter</kbd> open beside the chapter
            </span>
          )}
        </footer>
      </div>
    </div>
  );
}

export function CodexQuickFind() {
  const open = useStore(quickFind, (s) => s.open);
  const projectOpen = appState((s) => s.projectOpen);
  if (!open || !projectOpen) return null;
  return <QuickFindDialog onClose={() => quickFind.setState({ open: false })} />;
}
