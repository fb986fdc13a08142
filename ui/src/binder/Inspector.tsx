// The inspector's Properties: the Draft's totals, the current document's words (with everything
// inside), its label and status, and its synopsis, notes, comments and snapshots.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { TourHelpButton } from '../app/TourHelpButton';
import { appState, getActiveDoc, getActiveResearchItem } from '../app/appState';
import { CommentsTab, useInspectorComments } from '../annotations/CommentsTab';
import { MetadataManager } from '../annotations/MetadataManager';
import { VersionsTab } from '../annotations/VersionsTab';
import type { TagKind } from '../annotations/metadataTexts';
import { FieldEditor } from '../editor/FieldEditor';
import { dropPendingMeta, editMetaText, flushMetaSave, saveMeta } from './binderActions';
import { useInspectorSearch } from './inspectorSearch';
import { importedAt, wordsWithInside } from './inspectorLogic';
import { canHaveTarget, docTargetProgress } from './targets';
import type { Doc } from './tree';
import './binder.css';
import { annotationsStore } from '../annotations/annotationStore';
import { statsStore } from '../stats/statsStore';
import { effectiveWordsFor, localDateStr } from '../stats/goalProgress';
import { SynopsisGrip, useSynopsisHeight } from './synopsisHeight';
import { binderUi } from './binderActions';

const grouped = (n: number) => n.toLocaleString();

interface Named {
  id: string;
  name: string;
  color?: string;
}

// The chooser's last entry, which opens the "Metadata Manager".
const EDIT_LISTS = '__edit__';

// The two plain-text tabs, each a field of the document.
const TEXT_TABS = {
  synopsis: { label: 'Synopsis', placeholder: 'What happens in this scene?' },
  notes: { label: 'Notes', placeholder: 'Private notes, reminders, research links…' },
};

function Chooser(props: {
  placeholder: string;
  none: string;
  items: Named[];
  value: string | null;
  onChoose: (id: string | null) => void;
  onEdit: () => void;
}) {
  const { items, value } = props;
  // A new element after "Edit…": the web view remembers the index last chosen and would let a
  // label added at that index pass without a change event.
  const [round, setRound] = useState(0);
  return (
    <select
      key={round}
      className="inspector-chooser"
      aria-label={props.placeholder}
      value={value ?? ''}
      onChange={(e) => {
        if (e.target.value === EDIT_LISTS) {
          setRound((n) => n + 1);
          props.onEdit();
        }
        else props.onChoose(e.target.value === '' ? null : e.target.value);
      }}
    >
      <option value="">{value ? props.none : props.placeholder}</option>
      {items.map((item) => (
        <option key={item.id} value={item.id}>
          {item.name}
        </option>
      ))}
      <option value={EDIT_LISTS}>Edit labels and statuses…</option>
    </select>
  );
}

// The mode bar: Properties, the device preview and the codex panel that the workspace hands in.
function ModeBar({ codex }: { codex: boolean }) {
  const section = appState((s) => s.inspectorSection);
  const modes = [
    ['meta', 'Properties'],
    ['preview', 'Preview'],
    ...(codex ? [['codex', 'Codex'] as const] : []),
  ] as const;
  return (
    <div className="inspector-modes" data-tour="inspector-modes">
      {/* The tabs alone make the tab list; the tour's button sits beside them in the same row. */}
      <div role="tablist" aria-label="Inspector" style={{ display: 'contents' }}>
        {modes.map(([mode, label]) => (
          <button
            key={mode}
            role="tab"
            aria-selected={section === mode}
            aria-label={`Switch to ${label}`}
            onClick={() => appState.setState({ inspectorSection: mode })}
          >
            {label}
          </button>
        ))}
      </div>
      {section === 'meta' && <TourHelpButton tour="inspector" label="Inspector" />}
    </div>
  );
}

export interface InspectorProps {
  // The device preview of a document.
  preview?: (doc: Doc | null) => ReactNode;
  // The codex panel for the document open in the editor (or none).
  codex?: (doc: Doc | null) => ReactNode;
  // The codex tags of a document, shown on the Synopsis tab.
  codexTags?: (doc: Doc) => ReactNode;
  // The timeline events of a document, shown on the Synopsis tab after its codex tags.
  timeline?: (doc: Doc) => ReactNode;
}

const GREW_SHOWN_MS = 900;

// Today's words across the Draft, as the goals count them; the number lights up a moment when it
// grows.
function WrittenToday() {
  statsStore((s) => s.projectActivity);
  statsStore((s) => s.countPastedTowardGoals);
  const today = effectiveWordsFor(localDateStr());
  const before = useRef(today);
  const [grew, setGrew] = useState(false);
  useEffect(() => {
    const grown = today > before.current;
    before.current = today;
    if (!grown) return setGrew(false);
    setGrew(true);
    const timer = setTimeout(() => setGrew(false), GREW_SHOWN_MS);
    return () => clearTimeout(timer);
  }, [today]);
  return (
    <span>
      <span>Total Written Today</span>{' '}
      <strong data-testid="today-words" className={grew ? 'inspector-grew' : undefined}>
        {grouped(today)}
      </strong>
    </span>
  );
}

export function Inspector({ preview, codex, codexTags, timeline }: InspectorProps) {
  const section = appState((s) => s.inspectorSection);
  const codexRequest = appState((s) => s.inspectorCodexRequest);
  appState((s) => s.panes);
  appState((s) => s.focusedPaneIndex);
  appState((s) => s.scriveningsActiveDocId);
  const documents = appState((s) => s.documents) as Doc[];
  const docCounts = statsStore((s) => s.docCounts);
  const docTargets = binderUi((s) => s.docTargets);
  const projectStats = statsStore((s) => s.projectStats);
  const hasActivity = statsStore((s) => s.projectActivity !== null);
  const labels = annotationsStore((s) => s.labels) as unknown as Named[];
  const statuses = annotationsStore((s) => s.statuses) as unknown as Named[];
  const selectionStats = statsStore((s) => s.selectionStats);
  const doc = getActiveDoc() as Doc | null;
  const research = getActiveResearchItem() as Doc | null;
  const [tab, setTab] = useState<'synopsis' | 'notes' | 'comments' | 'versions'>('synopsis');
  const fieldWrap = useRef<HTMLDivElement | null>(null);
  const [synopsisHeight, keepSynopsisHeight] = useSynopsisHeight();
  const [manager, setManager] = useState<TagKind | null>(null);
  const shownId = useRef<string | null>(null);
  const commentCount = useInspectorComments(doc?.id ?? null, () => setTab('comments'));
  const searchFields = useInspectorSearch(setTab);

  // Another document becoming the current one drops a pending save (opening it saved already).
  useEffect(() => {
    if (shownId.current && shownId.current !== doc?.id) dropPendingMeta();
    shownId.current = doc?.id ?? null;
  }, [doc?.id]);
  useEffect(() => () => void flushMetaSave(), []);
  // An entry asked for from the text or the quick find shows in the codex panel.
  useEffect(() => {
    if (codexRequest && codex) appState.setState({ inspectorSection: 'codex' });
  }, [codexRequest, codex]);

  if (section === 'codex' && codex) {
    return (
      <aside className="inspector" aria-label="Inspector" data-testid="inspector-codex">
        <ModeBar codex />
        {codex(doc)}
      </aside>
    );
  }
  if (section === 'preview' && preview) {
    return (
      <aside className="inspector" aria-label="Inspector" data-testid="inspector-preview">
        <ModeBar codex={!!codex} />
        {preview(doc)}
      </aside>
    );
  }
  if (!doc && research) {
    return (
      <aside className="inspector" aria-label="Inspector">
        <ModeBar codex={!!codex} />
        <div className="inspector-card">
          <h3>Research Resource</h3>
          <div>{research.name}</div>
          <div>{String(research.file_type ?? '')}</div>
          <div>Imported {importedAt(research.created_at)}</div>
          <div>Path {String(research.file_path ?? '')}</div>
        </div>
      </aside>
    );
  }
  if (!doc) {
    return (
      <aside className="inspector" aria-label="Inspector">
        <ModeBar codex={!!codex} />
        <p className="inspector-empty">Select a document to view properties</p>
      </aside>
    );
  }

  const words = docCounts[doc.id]?.[0] ?? 0;
  const chars = docCounts[doc.id]?.[1] ?? 0;
  const inside = wordsWithInside(documents, docCounts, doc.id);
  const target = docTargets[doc.id];
  const draftWords = projectStats && typeof projectStats.words === 'number' ? projectStats.words : null;

  return (
    <aside className="inspector" aria-label="Inspector" data-testid="inspector" data-tour="inspector">
      <ModeBar codex={!!codex} />
      {(draftWords !== null || hasActivity) && (
        <div className="inspector-draft">
          {hasActivity && <WrittenToday />}
          {draftWords !== null && (
            <span>
              <span>Total Draft</span> <strong data-testid="draft-words">{grouped(draftWords)}</strong>
            </span>
          )}
        </div>
      )}
      <div
        className="inspector-card"
        data-tour="inspector-counts"
        title={
          selectionStats
            ? `${grouped(selectionStats.words)} of this document's ${grouped(words)} words are selected · ${grouped(selectionStats.chars)} of ${grouped(chars)} characters`
            : `Words in this document · ${grouped(chars)} characters`
        }
      >
        <div className="inspector-name">{doc.name}</div>
        <div className="inspector-words" data-testid="doc-words">
          {selectionStats ? `${grouped(selectionStats.words)} of ` : ''}
          {grouped(words)}
          {target && inside === null ? ` / ${grouped(target)}` : ''} words
        </div>
        {canHaveTarget(doc) && <TargetButton doc={doc} documents={documents} />}
        {inside !== null && (
          <div className="inspector-inside" title={`${grouped(inside)} words in this document and everything inside it`}>
            {grouped(inside)}
            {target ? ` / ${grouped(target)}` : ''} in all
          </div>
        )}
      </div>
      <div className="inspector-choosers" data-tour="inspector-choosers">
        <Chooser
          placeholder="+ Label"
          none="No label"
          items={labels}
          value={(doc.label_id as string | null) ?? null}
          onChoose={(id) => void saveMeta(doc.id, { label_id: id }).catch(() => {})}
          onEdit={() => setManager('label')}
        />
        <Chooser
          placeholder="+ Status"
          none="No status"
          items={statuses}
          value={(doc.status_id as string | null) ?? null}
          onChoose={(id) => void saveMeta(doc.id, { status_id: id }).catch(() => {})}
          onEdit={() => setManager('status')}
        />
      </div>
      <div className="inspector-tabs" role="tablist" data-tour="inspector-tabs">
        <button role="tab" aria-selected={tab === 'synopsis'} onClick={() => setTab('synopsis')}>
          Synopsis
        </button>
        <button role="tab" aria-selected={tab === 'notes'} onClick={() => setTab('notes')}>
          Notes
        </button>
        <button role="tab" aria-selected={tab === 'comments'} onClick={() => setTab('comments')}>
          Comments
          {commentCount > 0 && <span className="annotations-badge">{commentCount}</span>}
        </button>
        <button role="tab" aria-selected={tab === 'versions'} onClick={() => setTab('versions')}>
          Versions
        </button>
      </div>
      {manager && <MetadataManager initialTab={manager} onClose={() => setManager(null)} />}
      {tab === 'comments' ? (
        <CommentsTab />
      ) : tab === 'versions' ? (
        <VersionsTab />
      ) : (
        <div ref={fieldWrap} className="inspector-field" style={tab === 'synopsis' ? synopsisHeight : undefined}>
        <FieldEditor
          key={`${tab}-${doc.id}`}
          handle={searchFields[tab]}
          className="inspector-text"
          label={TEXT_TABS[tab].label}
          placeholder={TEXT_TABS[tab].placeholder}
          value={String(doc[tab] ?? '')}
          onInput={(value) => editMetaText(doc.id, { [tab]: value })}
        />
        {tab === 'synopsis' && <SynopsisGrip wrap={fieldWrap} css=".inspector-text" onKeep={keepSynopsisHeight} />}
        {tab === 'synopsis' && codexTags?.(doc)}
        {tab === 'synopsis' && timeline?.(doc)}
        </div>
      )}
    </aside>
  );
}

function TargetButton({ doc, documents }: { doc: Doc; documents: Doc[] }) {
  const docCounts = statsStore((s) => s.docCounts);
  const docTargets = binderUi((s) => s.docTargets);
  const progress = docTargetProgress(documents, docCounts, docTargets, doc.id);
  const title = progress
    ? `${progress.percent}% of a ${grouped(progress.target)}-word target${progress.own ? '' : ' (the targets set inside it, added up)'}. Click to change it.`
    : 'Set a word target for this document';
  return (
    <button className="inspector-target" title={title} aria-label={title} onClick={() => binderUi.setState({ targetDialogIds: [doc.id] })}>
      🎯
      {progress && (
        <span className={`inspector-target-bar${progress.percent >= 100 ? ' done' : ''}`} style={{ width: `${Math.min(100, progress.percent)}%` }} />
      )}
    </button>
  );
}
