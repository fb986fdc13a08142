// The inspector's "Versions" tab: the active document's snapshots, taking a new one, renaming,
// deleting, and opening one in the snapshot view (where it can be restored).
import './annotations.css';
import { useEffect, useRef, useState } from 'react';
import { annotationCommands } from './commands';
import { appState, getActiveDoc } from '../app/appState';
import { ConfirmDialog } from './ConfirmDialog';
import type { Snapshot } from './records';
import {
  createDocSnapshot,
  deleteSnapshotById,
  listTime,
  loadSnapshots,
  openSnapshotView,
  readShowChanges,
  renameSnapshotById,
  setShowChanges,
  shortTime,
} from './snapshotState';
import { annotationsStore } from './annotationStore';

const FOCUS_DELAY_MS = 20;

function SnapshotRow({ snap, words, open, onDelete }: { snap: Snapshot; words: number; open: boolean; onDelete: () => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const commit = () => {
    if (editing === null) return;
    const message = editing.trim();
    setEditing(null);
    void renameSnapshotById(snap.id, message);
  };
  const second = [snap.message ? shortTime(snap.created_at) : null, `${words.toLocaleString()} words`].filter(Boolean).join(' \u00B7 ');
  return (
    <li
      className={`versions-row${open ? ' open' : ''}`}
      // A row is a stop of its own: Enter opens the snapshot, Tab goes on to its buttons.
      tabIndex={0}
      onClick={(e) => {
        if ((e.target as HTMLElement).closest('button, input')) return;
        openSnapshotView(snap);
      }}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          openSnapshotView(snap);
        }
      }}
    >
      {editing === null ? (
        <div className={snap.message ? '' : 'muted'}>{snap.message || listTime(snap.created_at)}</div>
      ) : (
        <input
          ref={input}
          value={editing}
          onChange={(e) => setEditing(e.target.value)}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commit();
            if (e.key === 'Escape') setEditing(null);
          }}
        />
      )}
      <div className="muted">{second}</div>
      <span className="versions-actions">
        <button
          type="button"
          title="Rename snapshot"
          aria-label="Rename snapshot"
          onClick={() => {
            setEditing(snap.message);
            setTimeout(() => input.current?.focus(), FOCUS_DELAY_MS);
          }}
        >
          {'\u270E'}
        </button>
        <button type="button" title="Delete snapshot" aria-label="Delete snapshot" onClick={onDelete}>
          {'\u2715'}
        </button>
        {!open && (
          <button type="button" onClick={() => openSnapshotView(snap)}>
            Restore
          </button>
        )}
      </span>
    </li>
  );
}

export function VersionsTab() {
  const snapshots = annotationsStore((s) => s.snapshots) as unknown as Snapshot[];
  const loading = annotationsStore((s) => s.snapshotsLoading);
  const view = annotationsStore((s) => s.snapshotView);
  const showChanges = annotationsStore((s) => s.snapshotShowChanges);
  const activeId = appState(() => getActiveDoc()?.id ?? null);
  const [naming, setNaming] = useState(false);
  const [name, setName] = useState('');
  const [counts, setCounts] = useState<Record<string, number>>({});
  const [pendingDelete, setPendingDelete] = useState<Snapshot | null>(null);
  const nameInput = useRef<HTMLInputElement>(null);

  useEffect(() => annotationsStore.setState({ snapshotShowChanges: readShowChanges() }), []);
  useEffect(() => {
    if (activeId) void loadSnapshots(activeId);
  }, [activeId]);

  // Word counts of every listed snapshot in one call; an answer for an older list is dropped.
  useEffect(() => {
    let current = true;
    annotationCommands.countDocuments(snapshots.map((s) => s.content ?? '')).then(
      (answered) => {
        if (!current) return;
        const next: Record<string, number> = {};
        snapshots.forEach((s, i) => (next[s.id] = answered[i] ?? 0));
        setCounts(next);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [snapshots]);

  const save = () => {
    setNaming(false);
    const message = name.trim();
    setName('');
    void createDocSnapshot(message);
  };

  return (
    <div className="versions-tab">
      <header>
        <h3>Snapshots</h3>
        <button
          type="button"
          title="New Snapshot"
          disabled={!activeId}
          onClick={() => {
            setNaming(true);
            setTimeout(() => nameInput.current?.focus(), FOCUS_DELAY_MS);
          }}
        >
          + Snapshot
        </button>
        <button type="button" title="Refresh" aria-label="Refresh" onClick={() => activeId && void loadSnapshots(activeId)}>
          {'\u21BB'}
        </button>
      </header>
      {view && (
        <label className="versions-switch">
          <input type="checkbox" role="switch" checked={showChanges} onChange={(e) => setShowChanges(e.target.checked)} />
          Show changes
        </label>
      )}
      {naming && (
        <div className="versions-name-row">
          <input
            ref={nameInput}
            value={name}
            placeholder={'Snapshot name\u2026'}
            onChange={(e) => setName(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') save();
              if (e.key === 'Escape') {
                setNaming(false);
                setName('');
              }
            }}
          />
          <button type="button" title="Save" onClick={save}>
            {'\u2713'}
          </button>
          <button
            type="button"
            title="Cancel"
            onClick={() => {
              setNaming(false);
              setName('');
            }}
          >
            {'\u2715'}
          </button>
        </div>
      )}
      {loading ? (
        <div className="versions-spinner" aria-busy="true" />
      ) : snapshots.length === 0 ? (
        <div className="versions-empty">
          <p>No snapshots yet</p>
          <p className="muted">Hit + to create your first snapshot</p>
        </div>
      ) : (
        <ul>
          {snapshots.map((snap) => (
            <SnapshotRow
              key={snap.id}
              snap={snap}
              words={counts[snap.id] ?? 0}
              open={(view?.snap as Snapshot | undefined)?.id === snap.id}
              onDelete={() => setPendingDelete(snap)}
            />
          ))}
        </ul>
      )}
      {pendingDelete && (
        <ConfirmDialog
          title="Delete Snapshot?"
          confirmLabel="Delete"
          onCancel={() => setPendingDelete(null)}
          onConfirm={() => {
            const id = pendingDelete.id;
            setPendingDelete(null);
            void deleteSnapshotById(id);
          }}
        >
          <p>{`"${pendingDelete.message || 'Manual Snapshot'}"`}</p>
          <p>This can't be undone. The current document content is not affected.</p>
        </ConfirmDialog>
      )}
    </div>
  );
}
