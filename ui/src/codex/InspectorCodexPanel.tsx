// The inspector's codex panel: who is in the chapter open in the editor (tagged on it or named in
// it), a search of the codex, and an entry's profile with its summary and description (saved
// after a pause), its tag on the chapter and its key facts. Read-only while the codex view shows.
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { appState, type Document } from '../app/appState';
import { registerCodexSideFlush } from './codexFlush';
import { codexStore } from './codexStore';
import { openInCodex } from './codexOpen';
import { linkedEntryIds, tagDocument } from './documentTags';
import { EntryAvatar } from './EntryAvatar';
import { updateEntry } from './entryDraft';
import { compareNames, entryAliases, fieldText, kindLabel } from './entryLists';
import { fieldsOf, sectionsOf } from './entryLayout';
import { rankEntries } from './mentions';
import { buildNameMatcher, scannedText } from './nameMatcher';
import type { CodexEntry } from './records';
import { entryChoice, entryFields } from './typeOptions';

const COUNT_DELAY_MS = 250;
const SAVE_DELAY_MS = 500;
const SEARCH_LIMIT = 40;

const times = (n: number) => `${n} ${n === 1 ? 'time' : 'times'}`;

// Sets keys of an entry's `fields`; nothing when each already holds its value.
export async function setEntryKeys(entryId: string, values: Record<string, string>): Promise<void> {
  const entry = codexStore.getState().codexEntries.find((e) => e.id === entryId);
  if (!entry) return;
  const stored = entryFields(entry);
  if (Object.entries(values).every(([k, v]) => String(stored[k] ?? '') === v)) return;
  await updateEntry({ ...entry, fields: JSON.stringify({ ...stored, ...values }) });
}

// Counts of each entry named in a document's text, 250 ms after the text or the entries change.
function useChapterCounts(doc: Document | null, entries: readonly CodexEntry[]): Map<string, number> {
  const [counts, setCounts] = useState(new Map<string, number>());
  const content = doc?.content;
  useEffect(() => {
    const timer = setTimeout(() => {
      const next = new Map<string, number>();
      if (typeof content === 'string') for (const m of buildNameMatcher(entries).scan(scannedText(content))) next.set(m.entryId, (next.get(m.entryId) ?? 0) + 1);
      setCounts(next);
    }, COUNT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [content, entries]);
  return counts;
}

function Chip({ entry }: { entry: CodexEntry }) {
  const options = useStore(codexStore, (s) => s.codexTypeOptions);
  const chip = entryChoice(entry, options);
  return chip ? (
    <span className="codex-chip" style={chip.color ? { color: chip.color, background: chip.background ?? undefined } : undefined}>
      {chip.text}
    </span>
  ) : null;
}

function Row({ entry, count, tagged, onOpen }: { entry: CodexEntry; count?: number; tagged?: boolean; onOpen: () => void }) {
  const summary = fieldText(entry, 'summary');
  return (
    <li>
      <button type="button" className="codex-panel-row" data-entry-id={entry.id} onClick={onOpen}>
        <EntryAvatar entry={entry} size={26} />
        <span className="codex-entry-text">
          <span className="codex-entry-name">{entry.name}</span>
          <span className="codex-entry-second">
            <Chip entry={entry} />
            {entryChoice(entry, codexStore.getState().codexTypeOptions) && summary && ' · '}
            {summary}
          </span>
        </span>
        {!!count && (
          <span className="codex-count" title={`Named ${times(count)} in this chapter`}>
            {count}
          </span>
        )}
        {tagged && (
          <span className="codex-tag-mark" title="Tagged on this chapter">
            ●
          </span>
        )}
      </button>
    </li>
  );
}

// The profile's summary and description, saved 500 ms after an edit and whenever asked.
function useProfileDraft(entry: CodexEntry) {
  const [summary, setSummary] = useState(() => fieldText(entry, 'summary'));
  const [notes, setNotes] = useState(() => fieldText(entry, 'notes'));
  const pending = useRef<{ summary: string; notes: string } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const save = useRef(async () => {
    clearTimeout(timer.current);
    const values = pending.current;
    pending.current = null;
    if (values) await setEntryKeys(entry.id, values);
  });
  useEffect(() => {
    const saveNow = save.current;
    const stop = registerCodexSideFlush(saveNow);
    return () => {
      stop();
      void saveNow();
    };
  }, []);
  const edit = (next: { summary: string; notes: string }) => {
    setSummary(next.summary);
    setNotes(next.notes);
    pending.current = next;
    clearTimeout(timer.current);
    timer.current = setTimeout(() => void save.current(), SAVE_DELAY_MS);
  };
  return { summary, notes, edit, save: () => void save.current() };
}

function Profile({ entry, doc, count, readOnly, onBack }: { entry: CodexEntry; doc: Document | null; count: number; readOnly: boolean; onBack: () => void }) {
  const sections = useStore(codexStore, (s) => s.codexSections);
  useStore(codexStore, (s) => s.codexEntryFields);
  const tagged = doc ? linkedEntryIds(doc).includes(entry.id) : false;
  const { summary, notes, edit, save } = useProfileDraft(entry);
  const aliases = entryAliases(entry);
  const facts = sectionsOf(entry.id).flatMap((s) => fieldsOf(s.id).map((f) => ({ label: f.label, value: fieldText(entry, f.id) })).filter((f) => f.value.trim()));
  return (
    <div className="codex-profile" data-entry-id={entry.id}>
      <button type="button" className="codex-back-link" onClick={onBack}>
        ← {doc ? 'In this chapter' : 'Back'}
      </button>
      <div className="codex-card-head">
        <EntryAvatar entry={entry} size={48} />
        <div>
          <small className="codex-kind">{kindLabel(entry.entry_type, sections)}</small>
          <div className="codex-card-name">{entry.name}</div>
          <Chip entry={entry} />
        </div>
      </div>
      {readOnly ? (
        <>
          <p className="codex-muted">Open in the Codex view — edit it there.</p>
          {summary && <p className="codex-card-summary">{summary}</p>}
        </>
      ) : (
        <input
          className="codex-summary-input"
          value={summary}
          maxLength={200}
          placeholder="One line: who or what this is"
          aria-label="Summary"
          onChange={(e) => edit({ summary: e.target.value, notes })}
          onBlur={save}
        />
      )}
      {aliases.length > 0 && <p className="codex-muted">{`Also called ${aliases.join(', ')}`}</p>}
      {doc && (
        <div className="codex-profile-tag">
          <span>{count > 0 ? `Named ${times(count)} in this chapter` : 'Not named in this chapter'}</span>
          <button
            type="button"
            aria-pressed={tagged}
            title={tagged ? 'Take this entry off the chapter' : 'Tag the chapter with this entry'}
            onClick={() => void tagDocument(doc.id, entry.id, !tagged)}
          >
            {tagged ? 'Tagged' : 'Tag chapter'}
          </button>
        </div>
      )}
      <h4>Description</h4>
      {readOnly ? (
        <p>{notes.trim() || '—'}</p>
      ) : (
        <textarea
          className="codex-growing"
          rows={4}
          value={notes}
          placeholder="Who they are, what they want, what they're hiding…"
          aria-label="Description"
          onChange={(e) => edit({ summary, notes: e.target.value })}
          onBlur={save}
        />
      )}
      {facts.length > 0 && (
        <>
          <h4>Key facts</h4>
          <dl className="codex-facts-list">
            {facts.map((f, i) => (
              <div key={i}>
                <dt>{f.label}</dt>
                <dd>{f.value}</dd>
              </div>
            ))}
          </dl>
        </>
      )}
      <button type="button" onClick={() => (save(), openInCodex(entry.id))}>
        Open in Codex
      </button>
    </div>
  );
}

export function InspectorCodexPanel({ doc }: { doc: Document | null }) {
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const readOnly = appState((s) => s.activeViewMode === 'codex');
  const request = appState((s) => s.inspectorCodexRequest);
  const [search, setSearch] = useState('');
  const [profile, setProfile] = useState<string | null>(null);
  const counts = useChapterCounts(doc, entries);

  // An entry asked for from elsewhere opens its profile, the search cleared.
  useEffect(() => {
    if (!request) return;
    setSearch('');
    setProfile(request.entryId);
    appState.setState({ inspectorCodexRequest: null });
  }, [request]);

  const open = entries.find((e) => e.id === profile);
  if (open) {
    return <Profile key={open.id} entry={open} doc={doc} count={counts.get(open.id) ?? 0} readOnly={readOnly} onBack={() => setProfile(null)} />;
  }
  const tagged = doc ? linkedEntryIds(doc) : [];
  const inChapter = entries
    .filter((e) => tagged.includes(e.id) || (counts.get(e.id) ?? 0) > 0)
    .sort((a, b) => (counts.get(b.id) ?? 0) - (counts.get(a.id) ?? 0) || compareNames(a.name, b.name));
  const q = search.trim();
  return (
    <div className="codex-panel">
      <div className="codex-search-field">
        <input
          value={search}
          placeholder="Find in the Codex…"
          aria-label="Find in the Codex…"
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => e.key === 'Escape' && setSearch('')}
        />
        {search && (
          <button type="button" aria-label="Clear search" title="Clear search" onClick={() => setSearch('')}>
            ×
          </button>
        )}
      </div>
      {q ? (
        (() => {
          const found = rankEntries(entries, q, SEARCH_LIMIT);
          return found.length === 0 ? (
            <p className="codex-muted">{`No entry matches “${q}”.`}</p>
          ) : (
            <ul className="codex-panel-list">
              {found.map((e) => (
                <Row key={e.id} entry={e} onOpen={() => setProfile(e.id)} />
              ))}
            </ul>
          );
        })()
      ) : (
        <>
          <h3>In this chapter</h3>
          {!doc ? (
            <p className="codex-muted">Open a chapter to see who is in it.</p>
          ) : entries.length === 0 ? (
            <p className="codex-muted">The Codex is empty. Type @ in the text to add someone as you write.</p>
          ) : inChapter.length === 0 ? (
            <p className="codex-muted">No one from the Codex is named here yet. Type @ in the text to name someone, or find them above.</p>
          ) : (
            <ul className="codex-panel-list">
              {inChapter.map((e) => (
                <Row key={e.id} entry={e} count={counts.get(e.id)} tagged={tagged.includes(e.id)} onOpen={() => setProfile(e.id)} />
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}
