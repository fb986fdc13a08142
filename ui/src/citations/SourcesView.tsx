// The Sources view: the whole library split into the sources the project cites (with how often)
// and those it does not, with a search, a dialog to add or edit a source, and deletion after a
// question that says how often the source is cited.
import { useCallback, useEffect, useState } from 'react';
import { appState } from '../app/appState';
import { on } from '../app/events';
import { citationCommands } from './commands';
import { libraryStore, loadLibrary, removeSource, storeFormSource } from './libraryStore';
import { SourceForm, sourceFormKeys } from './SourceForm';
import { blankSource, displayLabel, filterSources, timesText, type CitationSource } from './sources';
import './citations.css';

export type UsageCounts = Record<string, number>;

// The question asked before a source is deleted.
export function deleteQuestion(source: CitationSource, count: number): string {
  const label = `"${displayLabel(source)}"`;
  if (count > 0) {
    return `${label} is cited ${timesText(count)}. Those citations will render as nothing until you point them at another source.\n\nDelete it anyway?`;
  }
  return `Delete ${label}?`;
}

// What a row says of a source's use. A source listed even if never cited does reach the book.
export function usageText(source: CitationSource, count: number): string {
  if (count > 0) return `cited ${timesText(count)}`;
  return source.include_uncited ? 'not cited — listed in the reference list anyway' : 'not cited — it will not appear in the reference list';
}

export const CITED_NOTE = 'These appear in the reference list, once each however often they are cited.';
export const UNCITED_NOTE = 'Kept for later. Nothing here reaches the exported book.';
export const UNCITED_NOTE_WITH_LISTED = 'Kept for later. Only the sources marked to be listed even if never cited reach the exported book.';

export interface SourceGroups {
  cited: CitationSource[];
  uncited: CitationSource[];
}

export function groupSources(sources: readonly CitationSource[], counts: UsageCounts): SourceGroups {
  return {
    cited: sources.filter((s) => (counts[s.id] ?? 0) > 0),
    uncited: sources.filter((s) => !((counts[s.id] ?? 0) > 0)),
  };
}

function SourceDialog({ start, onClose }: { start: CitationSource | null; onClose: (saved: boolean) => void }) {
  const [form, setForm] = useState<CitationSource>(() => (start ? structuredClone(start) : blankSource()));
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);
  const save = async () => {
    setBusy(true);
    try {
      const answer = await storeFormSource(form, !start);
      if ('refused' in answer) return setNotice(answer.refused);
      onClose(true);
    } catch (error) {
      setNotice(String(error));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="modal-backdrop source-dialog-backdrop">
      <div
        className="source-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={start ? 'Edit Source' : 'New Source'}
        onKeyDown={sourceFormKeys(() => !busy && void save(), () => onClose(false))}
      >
        <h3>{start ? 'Edit Source' : 'New Source'}</h3>
        <SourceForm source={form} onChange={setForm} />
        {notice && <p className="citation-notice">{notice}</p>}
        <div className="citation-buttons">
          <button type="button" onClick={() => onClose(false)}>
            Cancel
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
            {busy ? 'Saving…' : 'Save'}
          </button>
        </div>
      </div>
    </div>
  );
}

function Group(props: {
  name: string;
  note: string;
  sources: CitationSource[];
  counts: UsageCounts;
  onEdit: (source: CitationSource) => void;
  onDelete: (source: CitationSource) => void;
}) {
  return (
    <section className="sources-group">
      <h3>
        {props.name} <span className="sources-count">{props.sources.length}</span>
      </h3>
      <p className="sources-note">{props.note}</p>
      {props.sources.length === 0 ? (
        <p className="sources-nothing">Nothing here.</p>
      ) : (
        <ul>
          {props.sources.map((source) => (
            <li key={source.id} className="sources-row" data-source-id={source.id}>
              <span className="sources-label">{displayLabel(source)}</span>
              <span className="sources-usage">{usageText(source, props.counts[source.id] ?? 0)}</span>
              <button type="button" onClick={() => props.onEdit(source)}>
                Edit source
              </button>
              <button type="button" className="danger" onClick={() => props.onDelete(source)}>
                Delete source
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

export function SourcesView() {
  const sources = libraryStore((s) => s.sources);
  const loadedOnce = libraryStore((s) => s.loaded);
  const [counts, setCounts] = useState<UsageCounts>({});
  const [loading, setLoading] = useState(true);
  const [query, setQuery] = useState('');
  const [dialog, setDialog] = useState<{ start: CitationSource | null } | null>(null);

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      await loadLibrary();
      setCounts(await citationCommands.citationUsage());
    } catch (error) {
      console.error('[SourcesView] load failed:', error);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void reload();
    return on('citations-changed', () => void reload());
  }, [reload]);

  const remove = async (source: CitationSource) => {
    if (!window.confirm(deleteQuestion(source, counts[source.id] ?? 0))) return;
    await removeSource(source.id);
    await reload();
  };

  const kept = filterSources(sources, query);
  const groups = groupSources(kept, counts);
  const listedAnyway = groups.uncited.some((s) => s.include_uncited);
  return (
    <div className="sources-view">
      <header className="sources-header">
        <span className="sources-icon" aria-hidden>
          [ ]
        </span>
        <h2>Sources</h2>
        {loadedOnce && <span className="sources-total">{sources.length}</span>}
        <input type="search" placeholder="Search authors, titles, years…" value={query} onChange={(e) => setQuery(e.target.value)} />
        <button type="button" className="scriv-close" title="Close Sources" aria-label="Close Sources" onClick={() => appState.setState({ activeViewMode: 'editor' })}>
          ✕
        </button>
      </header>
      <div className="sources-body">
        {loading ? (
          <p>Loading…</p>
        ) : sources.length === 0 ? (
          <>
            <p>No sources yet.</p>
            <p>
              Add one below, or import a <code>.bib</code>/<code>.ris</code> file from Zotero, Mendeley or EndNote when you insert a citation.
            </p>
          </>
        ) : (
          <>
            <Group name="Cited in this project" note={CITED_NOTE} sources={groups.cited} counts={counts} onEdit={(s) => setDialog({ start: s })} onDelete={(s) => void remove(s)} />
            <Group
              name="In the library, not cited"
              note={listedAnyway ? UNCITED_NOTE_WITH_LISTED : UNCITED_NOTE}
              sources={groups.uncited}
              counts={counts}
              onEdit={(s) => setDialog({ start: s })}
              onDelete={(s) => void remove(s)}
            />
            {kept.length === 0 && <p className="sources-nothing">Nothing matches “{query}”.</p>}
          </>
        )}
        <button type="button" className="sources-add" onClick={() => setDialog({ start: null })}>
          + Add a source
        </button>
      </div>
      {dialog && (
        <SourceDialog
          start={dialog.start}
          onClose={(saved) => {
            setDialog(null);
            if (saved) void reload();
          }}
        />
      )}
    </div>
  );
}
