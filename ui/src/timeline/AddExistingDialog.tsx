// The "Add Existing Chapters/Scenes" dialog: the manuscript's chapters and scenes with their
// standing on the timeline, filters, ticking with Shift ranges and "Select all", the spacing and
// its preview, and the one batch that lays the chosen documents out on the plotline.
import { useMemo, useState } from 'react';
import { useStore } from 'zustand';
import { appState } from '../app/appState';
import type { Doc } from '../app/documents';
import { annotationsStore } from '../annotations/annotationStore';
import { CodexEntryPicker } from '../codex/CodexEntryPicker';
import { codexStore } from '../codex/codexStore';
import { buildNameMatcher } from '../codex/nameMatcher';
import {
  clickRow,
  documentDate,
  documentStanding,
  draftDocuments,
  isChapterOrScene,
  newRows,
  placeDocuments,
  selectAll,
  shownRows,
  spacingOf,
  spanPreview,
} from './addExisting';
import { eventArgs, timelineCommands } from './commands';
import { documentEntries } from './documentEntries';
import type { TimelineEvent, TimelinePlotline } from './records';
import type { TimelineCalendar } from './storyCalendar';
import { useDialogFocus } from '../app/dialogFocus';

const plural = (n: number) => (n === 1 ? '' : 's');

export interface AddExistingDialogProps {
  plotline: TimelinePlotline;
  events: TimelineEvent[];
  plotlines: TimelinePlotline[];
  calendar: TimelineCalendar;
  // The events moved onto the plotline and the events made; the dialog closes after.
  onAdded: (updated: TimelineEvent[], created: TimelineEvent[]) => void;
  onClose: () => void;
}

export function AddExistingDialog({ plotline, events, plotlines, calendar, onAdded, onClose }: AddExistingDialogProps) {
  const dialogRef = useDialogFocus(onClose);
  const documents = useStore(appState, (s) => s.documents) as Doc[];
  const codexEntries = useStore(codexStore, (s) => s.codexEntries);
  const values = useStore(annotationsStore, (s) => s.customFieldValues);
  const standing = useMemo(() => documentStanding(events, plotlines, plotline.id), [events, plotlines, plotline.id]);
  const rows = useMemo(() => draftDocuments(documents)?.filter((r) => isChapterOrScene(r.doc)) ?? null, [documents]);

  const [chapters, setChapters] = useState(true);
  const [scenes, setScenes] = useState(true);
  const [search, setSearch] = useState('');
  const [entryIds, setEntryIds] = useState<string[]>([]);
  const [copySynopsis, setCopySynopsis] = useState(false);
  const [spacingText, setSpacingText] = useState('1');
  const [selection, setSelection] = useState<Set<string>>(() => new Set(standing.anchors.keys()));
  const [lastClicked, setLastClicked] = useState<number | null>(null);
  const [adding, setAdding] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The codex entries of each document and everything below it, read when first asked for.
  const entriesOf = useMemo(() => {
    const matcher = buildNameMatcher(codexEntries);
    const known = new Map<string, string[]>();
    return (docId: string) => {
      let found = known.get(docId);
      if (!found) known.set(docId, (found = documentEntries(docId, documents, codexEntries, matcher)));
      return found;
    };
  }, [documents, codexEntries]);

  const shown = useMemo(
    () => (rows ? shownRows(rows, { chapters, scenes, search, entryIds, entriesOf }) : []),
    [rows, chapters, scenes, search, entryIds, entriesOf],
  );
  const fresh = newRows(shown, standing);
  const allTicked = fresh.length > 0 && fresh.every((id) => selection.has(id));
  const newCount = [...selection].filter((id) => !standing.anchors.has(id)).length;

  const dateOf = (docId: string) => documentDate(docId, calendar, (doc, field) => values[`${doc}:${field}`] ?? '');
  // Where the chosen documents would go with a spacing, and how many of them have a date.
  const placing = (spacing: number) => {
    const movedHere = [...selection].filter((id) => standing.unplaced.has(id) && !standing.anchors.has(id));
    const anchors = new Map(standing.anchors);
    for (const id of movedHere) anchors.set(id, standing.unplaced.get(id)!.story_sort_key);
    const toPlace = new Set([...selection].filter((id) => !anchors.has(id)));
    const order = (rows ?? []).map((r) => r.doc.id);
    return { keys: placeDocuments(order, anchors, toPlace, dateOf, spacing), toPlace, movedHere, order };
  };
  const preview = (() => {
    const { keys, toPlace } = placing(spacingOf(spacingText));
    return spanPreview(keys, [...toPlace].filter((id) => dateOf(id) !== null).length);
  })();

  const add = async () => {
    setAdding(true);
    setError(null);
    try {
      const { keys, toPlace, movedHere, order } = placing(spacingOf(spacingText));
      const byId = new Map(documents.map((d) => [d.id, d]));
      const items = order
        .filter((id) => toPlace.has(id) && keys.has(id))
        .map((id) => {
          const doc = byId.get(id)!;
          return {
            title: doc.name,
            description: copySynopsis ? String(doc.synopsis ?? '') : '',
            story_date_label: '',
            story_sort_key: keys.get(id)!,
            plotline_id: plotline.id,
            document_id: id,
            end_sort_key: null,
            linked_entry_ids: JSON.stringify(entriesOf(id)),
          };
        });
      const created = items.length > 0 ? await timelineCommands.createTimelineEventsBatch(items) : [];
      const updated: TimelineEvent[] = [];
      for (const id of movedHere) {
        const moved = { ...standing.unplaced.get(id)!, plotline_id: plotline.id };
        await timelineCommands.updateTimelineEvent(moved.id, eventArgs(moved));
        updated.push(moved);
      }
      onAdded(updated, created);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
      setAdding(false);
    }
  };

  const badge = (id: string) => {
    if (standing.anchors.has(id)) return <span className="timeline-badge">Already added</span>;
    if (standing.elsewhere.has(id)) return <span className="timeline-badge">{`On ${standing.elsewhere.get(id)}`}</span>;
    if (standing.unplaced.has(id))
      return (
        <span className="timeline-badge" title="On the timeline under No plotline. Adding it moves it here.">
          Under No plotline
        </span>
      );
    return null;
  };

  return (
    <div className="annotations-modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <div className="annotations-modal timeline-add-existing" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Add Existing Chapters/Scenes">
        <header className="timeline-add-head">
          <h2>Add Existing Chapters/Scenes</h2>
          <button type="button" title="Close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </header>
        <div className="timeline-add-filters">
          <label>
            <input type="checkbox" checked={chapters} onChange={(e) => setChapters(e.target.checked)} />
            Chapters
          </label>
          <label>
            <input type="checkbox" checked={scenes} onChange={(e) => setScenes(e.target.checked)} />
            Scenes
          </label>
          <input type="search" placeholder="Search title or synopsis…" aria-label="Search title or synopsis…" value={search} onChange={(e) => setSearch(e.target.value)} />
          <label className="timeline-add-entries">
            Only chapters and scenes with
            <CodexEntryPicker entries={codexEntries} selected={entryIds} onChange={setEntryIds} placeholder="Any character/entity" />
          </label>
        </div>
        <label className="timeline-add-all">
          <input
            type="checkbox"
            checked={allTicked}
            disabled={fresh.length === 0}
            onChange={(e) => setSelection(selectAll(selection, shown, standing, e.target.checked))}
          />
          {`Select all (${fresh.length} new)`}
        </label>
        <ul className="timeline-add-list">
          {!rows && <li className="timeline-add-none">No manuscript found.</li>}
          {rows && shown.length === 0 && <li className="timeline-add-none">No matching documents.</li>}
          {shown.map((row, i) => {
            const id = row.doc.id;
            const locked = standing.anchors.has(id);
            return (
              <li key={id} style={{ paddingLeft: 12 + 18 * row.depth }} data-doc-id={id}>
                <label>
                  <input
                    type="checkbox"
                    checked={selection.has(id)}
                    disabled={locked}
                    onChange={(e) => {
                      // A box changes on a click, which says whether Shift was held.
                      const shift = (e.nativeEvent as MouseEvent).shiftKey === true;
                      setSelection(clickRow(selection, shown, i, lastClicked, shift, standing.anchors));
                      setLastClicked(i);
                    }}
                  />
                  <span className="timeline-add-sign">{row.doc.doc_type === 'chapter' ? '☰' : '≡'}</span>
                  <span className="timeline-add-name">{row.doc.name}</span>
                  {badge(id)}
                </label>
              </li>
            );
          })}
        </ul>
        <div className="timeline-add-options">
          <label>
            <input type="checkbox" checked={copySynopsis} onChange={(e) => setCopySynopsis(e.target.checked)} />
            Copy synopsis into description
          </label>
          <label title="Axis units between each imported event">
            {'Space them '}
            <input type="number" min={0} step="any" aria-label="Spacing" value={spacingText} onChange={(e) => setSpacingText(e.target.value)} />
            {' apart'}
          </label>
          {preview && <span className="timeline-add-preview">{preview}</span>}
        </div>
        {error && <p className="annotations-error">{error}</p>}
        <footer>
          <span className="timeline-add-count">{`${newCount} new`}</span>
          <button type="button" onClick={onClose}>
            Cancel
          </button>
          <button type="button" disabled={newCount === 0 || adding} onClick={() => void add()}>
            {adding ? 'Adding…' : `Add ${newCount} Event${plural(newCount)}`}
          </button>
        </footer>
      </div>
    </div>
  );
}
