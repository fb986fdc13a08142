// The "Metadata Manager": adds, renames, recolours and deletes the project's labels and statuses.
// The inspector opens it on one tab from its label and status choosers.
import './annotations.css';
import { useEffect, useState } from 'react';
import { annotationCommands } from './commands';
import { appState } from '../app/appState';
import { ColourPicker } from '../app/ColourPicker';
import { ConfirmDialog } from './ConfirmDialog';
import {
  ADD_COLOUR,
  STATUS_HINT,
  capitalised,
  deleteText,
  deleteTitle,
  newNameError,
  usageBadge,
  usageCount,
  usageTooltip,
  type TagKind,
} from './metadataTexts';
import type { ColourTag } from './records';
import { annotationsStore } from './annotationStore';
import { useDialogFocus } from '../app/dialogFocus';

const LIST_KEY = { label: 'labels', status: 'statuses' } as const;

function listOf(kind: TagKind): ColourTag[] {
  return annotationsStore.getState()[LIST_KEY[kind]] as unknown as ColourTag[];
}

function setList(kind: TagKind, list: ColourTag[]): void {
  annotationsStore.setState({ [LIST_KEY[kind]]: list } as never);
}

const commands = {
  label: { create: annotationCommands.createLabel, rename: annotationCommands.renameLabel, recolour: annotationCommands.updateLabelColor, remove: annotationCommands.deleteLabel },
  status: { create: annotationCommands.createStatus, rename: annotationCommands.renameStatus, recolour: annotationCommands.updateStatusColor, remove: annotationCommands.deleteStatus },
};

function TagRow({ kind, tag, count, onDelete }: { kind: TagKind; tag: ColourTag; count: number; onDelete: () => void }) {
  const [editing, setEditing] = useState<string | null>(null);
  const badge = usageBadge(count);
  const commit = () => {
    const name = (editing ?? '').trim();
    setEditing(null);
    if (!name) return;
    setList(kind, listOf(kind).map((t) => (t.id === tag.id ? { ...t, name } : t)));
    commands[kind].rename(tag.id, name).catch(() => undefined);
  };
  return (
    <li className="annotations-tag-row">
      <ColourPicker
        value={tag.color}
        onChange={(color) => {
          setList(kind, listOf(kind).map((t) => (t.id === tag.id ? { ...t, color } : t)));
          commands[kind].recolour(tag.id, color).catch(() => undefined);
        }}
      />
      {editing === null ? (
        <span title="Double-click to rename" onDoubleClick={() => setEditing(tag.name)}>
          {tag.name}
        </span>
      ) : (
        <input
          autoFocus
          value={editing}
          onChange={(e) => setEditing(e.target.value)}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commit();
            if (e.key === 'Escape') {
              e.stopPropagation();
              setEditing(null);
            }
          }}
        />
      )}
      {badge && (
        <span className="annotations-badge" title={usageTooltip(kind, count)}>
          {badge}
        </span>
      )}
      <button type="button" aria-label={`Delete ${kind}`} title={`Delete ${kind}`} onClick={onDelete}>
        {'\u2715'}
      </button>
    </li>
  );
}

function TagTab({ kind, onError }: { kind: TagKind; onError: (error: string | null) => void }) {
  const list = annotationsStore((s) => s[LIST_KEY[kind]]) as unknown as ColourTag[];
  const documents = appState((s) => s.documents);
  const [name, setName] = useState('');
  const [color, setColor] = useState(ADD_COLOUR[kind]);
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<ColourTag | null>(null);
  const [deleteError, setDeleteError] = useState<string | null>(null);

  const add = async () => {
    if (busy) return;
    const problem = newNameError(kind, name, list);
    if (problem) {
      onError(problem);
      return;
    }
    setBusy(true);
    try {
      const made = await commands[kind].create(name.trim(), color);
      setList(kind, [...listOf(kind), made]);
      setName('');
      setColor(ADD_COLOUR[kind]);
      onError(null);
    } catch (error) {
      onError(String(error));
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!pending || busy) return;
    setBusy(true);
    try {
      await commands[kind].remove(pending.id);
      const key = kind === 'label' ? 'label_id' : 'status_id';
      appState.setState({
        documents: appState.getState().documents.map((d) => (d[key] === pending.id ? { ...d, [key]: null } : d)),
      });
      setList(kind, listOf(kind).filter((t) => t.id !== pending.id));
      setPending(null);
      setDeleteError(null);
    } catch (error) {
      setDeleteError(String(error));
    } finally {
      setBusy(false);
    }
  };

  // Escape cancels a pending confirmation before it would close the dialog.
  useEffect(() => {
    if (!pending) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setPending(null);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [pending]);

  const title = capitalised(kind);
  const plural = kind === 'label' ? 'Labels' : 'Statuses';
  return (
    <section>
      <h3>{`Add New ${title}`}</h3>
      <div className="annotations-add-row">
        <input
          value={name}
          maxLength={40}
          placeholder={`${title} name\u2026`}
          onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => e.key === 'Enter' && void add()}
        />
        <ColourPicker value={color} onChange={setColor} />
        <button type="button" disabled={busy || !name.trim()} onClick={() => void add()}>
          Add
        </button>
      </div>
      {kind === 'status' && <p className="annotations-hint">{STATUS_HINT}</p>}
      <h3>{`Existing ${plural}`}</h3>
      {list.length === 0 ? (
        <p className="annotations-empty">{`No ${plural.toLowerCase()} yet. Add one above.`}</p>
      ) : (
        <ul>
          {list.map((tag) => (
            <TagRow key={tag.id} kind={kind} tag={tag} count={usageCount(kind, tag.id, documents)} onDelete={() => setPending(tag)} />
          ))}
        </ul>
      )}
      {pending && (
        <ConfirmDialog
          title={deleteTitle(kind)}
          confirmLabel="Delete"
          busy={busy}
          busyLabel={'Deleting\u2026'}
          error={deleteError}
          onConfirm={() => void remove()}
          onCancel={() => {
            setPending(null);
            setDeleteError(null);
          }}
        >
          {deleteText(kind, pending.name, usageCount(kind, pending.id, documents))}
        </ConfirmDialog>
      )}
    </section>
  );
}

export interface MetadataManagerProps {
  initialTab: TagKind;
  onClose: () => void;
}

export function MetadataManager({ initialTab, onClose }: MetadataManagerProps) {
  const dialogRef = useDialogFocus();
  const [tab, setTab] = useState<TagKind>(initialTab);
  const [error, setError] = useState<string | null>(null);
  const labels = annotationsStore((s) => s.labels);
  const statuses = annotationsStore((s) => s.statuses);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && onClose();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const choose = (next: TagKind) => {
    setTab(next);
    setError(null);
  };
  return (
    <div className="annotations-modal-backdrop">
      <div className="annotations-modal" ref={dialogRef} role="dialog" aria-modal="true" aria-label="Metadata Manager" style={{ maxWidth: 660 }}>
        <h2>Metadata Manager</h2>
        {error && (
          <p className="annotations-error">
            {error}
            <button type="button" aria-label="Dismiss" onClick={() => setError(null)}>
              {'\u2715'}
            </button>
          </p>
        )}
        <div role="tablist">
          <button type="button" role="tab" aria-selected={tab === 'label'} onClick={() => choose('label')}>
            Labels <span className="annotations-badge">{labels.length}</span>
          </button>
          <button type="button" role="tab" aria-selected={tab === 'status'} onClick={() => choose('status')}>
            Statuses <span className="annotations-badge">{statuses.length}</span>
          </button>
        </div>
        <TagTab key={tab} kind={tab} onError={setError} />
        <footer>
          <button type="button" className="primary" onClick={onClose}>
            Done
          </button>
        </footer>
      </div>
    </div>
  );
}
