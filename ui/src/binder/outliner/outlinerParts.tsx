// What the outliner's cards and table share: the label and status chips, renaming in place and
// the choices of what to add.
import { useRef, useState } from 'react';
import { renameDocument, saveMeta } from '../binderActions';
import { type Doc } from '../tree';

export interface Named {
  id: string;
  name: string;
  color?: string;
}

export const ADD_NAMES: Record<string, string> = { scene: 'New Scene', chapter: 'New Chapter', folder: 'New Folder' };

export function AddChoices({ onAdd }: { onAdd: (kind: string) => void }) {
  return (
    <div className="outliner-add-choices">
      <button onClick={() => onAdd('scene')}>Scene</button>
      <button onClick={() => onAdd('chapter')}>Chapter</button>
      <button onClick={() => onAdd('folder')}>Folder</button>
    </div>
  );
}

export function Chips({ doc, labels, statuses }: { doc: Doc; labels: Named[]; statuses: Named[] }) {
  const status = statuses.find((s) => s.id === doc.status_id);
  const label = labels.find((l) => l.id === doc.label_id);
  return (
    <div className="outliner-chips">
      {statuses.length > 0 && (
        <select aria-label="Status" value={status?.id ?? ''} onChange={(e) => void saveMeta(doc.id, { status_id: e.target.value || null }).catch(() => {})}>
          <option value="">{status ? 'None' : '+ Status'}</option>
          {statuses.map((s) => (
            <option key={s.id} value={s.id}>
              {s.name}
            </option>
          ))}
        </select>
      )}
      {labels.length > 0 && (
        <select aria-label="Label" value={label?.id ?? ''} onChange={(e) => void saveMeta(doc.id, { label_id: e.target.value || null }).catch(() => {})}>
          <option value="">{label ? 'None' : '+ Label'}</option>
          {labels.map((l) => (
            <option key={l.id} value={l.id}>
              {l.name}
            </option>
          ))}
        </select>
      )}
    </div>
  );
}

export function InlineRename({ doc, onDone }: { doc: Doc; onDone: () => void }) {
  const [text, setText] = useState(doc.name);
  const done = useRef(false);
  const finish = (save: boolean) => {
    if (done.current) return;
    done.current = true;
    if (save) void renameDocument(doc.id, text);
    onDone();
  };
  return (
    <input
      aria-label="Name"
      autoFocus
      value={text}
      onClick={(e) => e.stopPropagation()}
      onPointerDown={(e) => e.stopPropagation()}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') finish(true);
        if (e.key === 'Escape') finish(false);
      }}
      onBlur={() => finish(true)}
    />
  );
}
