// Where the open entry is named: the strip of the Draft's documents with its count button, the tab
// "Mentions" that opens a document at the entry's first mention, and the tab "Tracking" that
// steers how the names are found.
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import { openDocument } from '../binder/binderActions';
import { flushCodexSave } from './codexFlush';
import { type EntryDraft, entryDraft, setDraftValue, setDraftView } from './entryDraft';
import { type Mention, stripCells } from './mentions';

// Saves the entry, then opens the document in the editor at the entry's first mention.
export async function openMention(docId: string, entryId: string): Promise<void> {
  await flushCodexSave();
  if (!openDocument(docId)) return;
  appState.setState({ activeViewMode: 'editor', codexRevealRequest: { docId, entryId } });
}

const times = (n: number) => `${n} ${n === 1 ? 'time' : 'times'}`;

export function MentionStrip({ entryId }: { entryId: string }) {
  const mentions = useStore(entryDraft, (s) => s.mentions);
  const strip = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const measure = () => setWidth(Math.max(0, (strip.current?.clientWidth ?? 0) - (button.current?.offsetWidth ?? 0) - 12));
    measure();
    const observer = new ResizeObserver(measure);
    if (strip.current) observer.observe(strip.current);
    return () => observer.disconnect();
  }, [mentions]);
  const total = (mentions?.named ?? []).reduce((n, m) => n + m.count, 0);
  const draft = mentions?.draft ?? [];
  const cells = stripCells(draft, width);
  const top = Math.max(1, ...cells.map((c) => c.count));
  return (
    <div className="codex-mention-strip" ref={strip}>
      {draft.length > 1 && (
        <div className="codex-strip-cells">
          {cells.map((cell, i) => (
            <button
              key={i}
              type="button"
              className="codex-strip-cell"
              disabled={cell.count === 0}
              title={cell.count > 0 ? `${cell.label}: named ${times(cell.count)}` : cell.label}
              style={{ '--level': cell.count / top } as React.CSSProperties}
              onClick={() => cell.firstNamed && void openMention(cell.firstNamed, entryId)}
            />
          ))}
        </div>
      )}
      <button ref={button} type="button" className="codex-mention-count" title="Where it's named" onClick={() => setDraftView({ tab: 'mentions' })}>
        {`${total} ${total === 1 ? 'mention' : 'mentions'}`}
      </button>
    </div>
  );
}

const HEADINGS = { draft: null, research: 'In Research', notes: 'In Notes' } as const;

export function MentionsTab({ draft }: { draft: EntryDraft }) {
  const mentions = useStore(entryDraft, (s) => s.mentions);
  const named = mentions?.named ?? [];
  const top = Math.max(1, ...named.map((m) => m.count));
  const row = (m: Mention) => (
    <li key={m.id}>
      <button type="button" className="codex-mention-row" title="Open at the first mention" data-doc-id={m.id} onClick={() => void openMention(m.id, draft.entryId)}>
        <span className="codex-mention-name">{m.name}</span>
        <span className="codex-mention-bar">
          <span style={{ width: `${(m.count / top) * 100}%` }} />
        </span>
        <span className="codex-count">{m.count}</span>
      </button>
    </li>
  );
  return (
    <div className="codex-mentions">
      <p className="codex-muted">{`Where ${draft.name.trim() || 'this entry'} is named, in manuscript order. Open one at its first mention.`}</p>
      {mentions && named.length === 0 && <p>Not named in the manuscript yet. The name and its aliases are found as you write.</p>}
      {(['draft', 'research', 'notes'] as const).map((place) => {
        const list = named.filter((m) => m.place === place);
        if (list.length === 0) return null;
        return (
          <section key={place}>
            {HEADINGS[place] && <h3>{HEADINGS[place]}</h3>}
            <ul className="codex-mention-list">{list.map(row)}</ul>
          </section>
        );
      })}
    </div>
  );
}

export function TrackingTab({ draft }: { draft: EntryDraft }) {
  const n = draft.aliases.length;
  return (
    <div className="codex-tracking">
      <p>
        <strong>{draft.name.trim() || 'This name'}</strong>
        {n === 1 ? ' and its alias' : n > 1 ? ` and its ${n} aliases` : ''} are found in your chapters as whole words, in any capitals — underlined in the
        text and counted under Mentions.
      </p>
      <label className="codex-tick">
        <input type="checkbox" checked={draft.values.match_case === 'true'} onChange={(e) => setDraftValue('match_case', e.target.checked ? 'true' : '')} />
        <span>
          Match capitals <small className="codex-muted">for a name that is also a word, like Will or May</small>
        </span>
      </label>
      <label className="codex-form-row">
        <span>Not this entry</span>
        <textarea rows={3} value={draft.values.not_names ?? ''} placeholder="May be may have" onChange={(e) => setDraftValue('not_names', e.target.value)} />
        <small className="codex-muted">Phrases that hold the name but mean something else, one per line.</small>
      </label>
    </div>
  );
}
