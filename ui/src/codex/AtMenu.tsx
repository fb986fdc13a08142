// The entry menu that "@" opens in the text: the best entries for the query, and rows that add the
// query as a new entry to a category; picking one names it in the text and tags the document.
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { registerCodexAtPicker, type CodexAtQuery } from '../editor/codexAids';
import { holdCodexCards } from './CodexNameCard';
import { codexCommands } from './commands';
import { codexStore, runCodexCommand } from './codexStore';
import { tagDocument } from './documentTags';
import { EntryAvatar } from './EntryAvatar';
import { sortedSections } from './entryLists';
import { rankEntries } from './mentions';
import type { CodexEntry, CodexSection } from './records';

const LIMIT = 6;
const NEW_LABELS: Readonly<Record<string, string>> = { character: 'New character', location: 'New location', item: 'New item' };

type Row = { kind: 'entry'; entry: CodexEntry } | { kind: 'new'; section: CodexSection };

export function atMenuRows(entries: readonly CodexEntry[], sections: readonly CodexSection[], query: string): Row[] {
  const rows: Row[] = rankEntries(entries, query, LIMIT).map((entry) => ({ kind: 'entry', entry }));
  const q = query.trim();
  if (q && !entries.some((e) => e.name.trim().toLowerCase() === q.toLowerCase())) {
    for (const section of sortedSections(sections)) rows.push({ kind: 'new', section });
  }
  return rows;
}

async function pick(row: Row, at: CodexAtQuery): Promise<void> {
  if (row.kind === 'entry') {
    at.choose(row.entry.name);
    if (at.docId) await tagDocument(at.docId, row.entry.id, true);
    return;
  }
  const name = at.query.trim();
  at.choose(name);
  const created = await runCodexCommand(() => codexCommands.createCodexEntry(row.section.id, name));
  if (!created) return;
  codexStore.setState({ codexEntries: [...codexStore.getState().codexEntries, created] });
  if (at.docId) await tagDocument(at.docId, created.id, true);
}

export function CodexAtMenu() {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const sections = useStore(codexStore, (s) => s.codexSections);
  const [at, setAt] = useState<CodexAtQuery | null>(null);
  const [lit, setLit] = useState(0);
  const rowsRef = useRef<Row[]>([]);
  const state = useRef({ at, lit });
  state.current = { at, lit };
  const rows = at ? atMenuRows(entries, sections, at.query) : [];
  rowsRef.current = rows;

  useEffect(() => {
    registerCodexAtPicker({
      show: (query) => {
        if (state.current.at?.query !== query.query) setLit(0);
        setAt(query);
        holdCodexCards(true);
      },
      close: () => {
        setAt(null);
        holdCodexCards(false);
      },
      key: (event) => {
        const { at: open, lit: current } = state.current;
        const count = rowsRef.current.length;
        if (!open) return false;
        if (event.key === 'Escape') open.dismiss();
        else if (count === 0) return false;
        else if (event.key === 'ArrowDown') setLit((current + 1) % count);
        else if (event.key === 'ArrowUp') setLit((current - 1 + count) % count);
        else if ((event.key === 'Enter' || event.key === 'Tab') && !event.shiftKey) void pick(rowsRef.current[Math.min(current, count - 1)], open);
        else return false;
        event.preventDefault();
        return true;
      },
    });
    return () => {
      registerCodexAtPicker(null);
      holdCodexCards(false);
    };
  }, []);

  if (!at || rows.length === 0) return null;
  const below = at.rect.bottom + 320 <= window.innerHeight || at.rect.top < 340;
  const left = Math.max(8, Math.min(at.rect.left, window.innerWidth - 308));
  const style = below ? { left, top: at.rect.bottom + 4 } : { left, bottom: window.innerHeight - at.rect.top + 4 };
  const firstNew = rows.findIndex((r) => r.kind === 'new');
  return (
    <div className="codex-at-menu" role="listbox" aria-label="Codex entries" style={style} onMouseDown={(e) => e.preventDefault()}>
      {rows.map((row, i) => (
        <div key={row.kind === 'entry' ? row.entry.id : `new:${row.section.id}`}>
          {i === firstNew && <div className="codex-menu-heading">{`Add “${at.query.trim()}” to the Codex`}</div>}
          <div role="option" aria-selected={i === lit} className="codex-at-row" onMouseMove={() => i !== lit && setLit(i)} onClick={() => void pick(row, at)}>
            {row.kind === 'entry' ? (
              <>
                <EntryAvatar entry={row.entry} size={22} />
                <span>{row.entry.name}</span>
              </>
            ) : (
              <span>{NEW_LABELS[row.section.id] ?? `New in ${row.section.name}`}</span>
            )}
          </div>
        </div>
      ))}
    </div>
  );
}
