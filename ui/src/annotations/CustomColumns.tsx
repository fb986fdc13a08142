// The outliner's custom columns: one header per custom field definition (rename, edit, delete,
// move left and right), the "Add custom column" button with the field dialog, and the cells in
// which a row's values are edited.
import './annotations.css';
import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { showToast } from '../app/appState';
import { FieldDialog } from './FieldDialog';
import {
  addCustomField,
  deleteCustomField,
  editCustomField,
  editsCustomFields,
  moveCustomField,
  renameCustomField,
  setCustomFieldValue,
} from './annotationStore';
import { OUTLINER_FIELD_TYPES, parseOptions, valueKey, type FieldDraft } from './customFields';
import type { CustomFieldDef, FieldType } from './records';
import { annotationsStore } from './annotationStore';

function useDefs(): CustomFieldDef[] {
  return annotationsStore((s) => s.customFieldDefs) as unknown as CustomFieldDef[];
}

function draftOf(def: CustomFieldDef): FieldDraft {
  return { name: def.name, type: def.field_type as FieldType, options: parseOptions(def.options) };
}

function FieldHeader({ def, first, last, onEdit }: { def: CustomFieldDef; first: boolean; last: boolean; onEdit: () => void }) {
  const [renaming, setRenaming] = useState<string | null>(null);
  const [menu, setMenu] = useState(false);
  useEffect(() => {
    if (!menu) return;
    const close = () => setMenu(false);
    window.addEventListener('mousedown', close);
    return () => window.removeEventListener('mousedown', close);
  }, [menu]);
  const commit = () => {
    if (renaming !== null) renameCustomField(def.id, renaming);
    setRenaming(null);
  };
  const choose = (run: () => void) => () => {
    setMenu(false);
    run();
  };
  return (
    <th className="outliner-custom-header" data-field-id={def.id}>
      {renaming === null ? (
        <span className="outliner-custom-name" onDoubleClick={() => setRenaming(def.name)}>
          {def.name}
        </span>
      ) : (
        <input
          aria-label="Column name"
          autoFocus
          value={renaming}
          onChange={(e) => setRenaming(e.target.value)}
          onBlur={commit}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commit();
            if (e.key === 'Escape') setRenaming(null);
          }}
        />
      )}
      {!first && (
        <button type="button" title="Move left" aria-label="Move left" onClick={() => moveCustomField(def.id, -1)}>
          {'\u2039'}
        </button>
      )}
      {!last && (
        <button type="button" title="Move right" aria-label="Move right" onClick={() => moveCustomField(def.id, 1)}>
          {'\u203A'}
        </button>
      )}
      <button type="button" aria-label={`${def.name} options`} aria-haspopup="menu" onClick={() => setMenu((open) => !open)}>
        {'\u22EF'}
      </button>
      {menu && (
        <div className="outliner-column-menu" role="menu" onMouseDown={(e) => e.stopPropagation()}>
          <button type="button" role="menuitem" onClick={choose(() => setRenaming(def.name))}>
            Rename
          </button>
          <button type="button" role="menuitem" onClick={choose(onEdit)}>
            {'Edit\u2026'}
          </button>
          <button type="button" role="menuitem" onClick={choose(() => deleteCustomField(def.id))}>
            Delete
          </button>
        </div>
      )}
    </th>
  );
}

// The header cells of the custom columns and the last one with "Add custom column".
export function CustomColumnHeaders() {
  const defs = useDefs();
  // The field dialog: for a new field, or for the definition being edited.
  const [dialog, setDialog] = useState<{ def: CustomFieldDef | null } | null>(null);
  const confirm = (draft: FieldDraft) => {
    const def = dialog?.def;
    setDialog(null);
    if (def) void editCustomField(def.id, draft);
    else addCustomField(draft).catch((error) => showToast(String(error)));
  };
  return (
    <>
      {defs.map((def, i) => (
        <FieldHeader key={def.id} def={def} first={i === 0} last={i === defs.length - 1} onEdit={() => setDialog({ def })} />
      ))}
      <th className="outliner-add-column">
        <button type="button" title="Add custom column" aria-label="Add custom column" onClick={() => setDialog({ def: null })}>
          +
        </button>
        {dialog &&
          createPortal(
            <FieldDialog
              initial={dialog.def ? draftOf(dialog.def) : undefined}
              allowedTypes={OUTLINER_FIELD_TYPES}
              onConfirm={confirm}
              onCancel={() => setDialog(null)}
            />,
            document.body,
          )}
      </th>
    </>
  );
}

function TextValue({ docId, def, value }: { docId: string; def: CustomFieldDef; value: string }) {
  const [text, setText] = useState(value);
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(value);
  }, [value, editing]);
  return (
    <input
      aria-label={def.name}
      value={text}
      onFocus={() => setEditing(true)}
      onChange={(e) => setText(e.target.value)}
      onBlur={() => {
        setEditing(false);
        if (text !== value) setCustomFieldValue(docId, def.id, text);
      }}
    />
  );
}

function FieldValue({ docId, def, value }: { docId: string; def: CustomFieldDef; value: string }) {
  if (def.field_type === 'dropdown') {
    const options = parseOptions(def.options);
    // A stored value that is no longer a choice stays shown as it is.
    const shown = value && !options.includes(value) ? [...options, value] : options;
    return (
      <select aria-label={def.name} value={value} onChange={(e) => setCustomFieldValue(docId, def.id, e.target.value)}>
        <option value="">{'\u2014'}</option>
        {shown.map((option) => (
          <option key={option} value={option}>
            {option}
          </option>
        ))}
      </select>
    );
  }
  if (def.field_type === 'date') {
    return <input type="date" aria-label={def.name} value={value} onChange={(e) => setCustomFieldValue(docId, def.id, e.target.value)} />;
  }
  return <TextValue docId={docId} def={def} value={value} />;
}

// A row's cells of the custom columns (empty for parts and folders), and the add column's cell.
export function CustomCells({ doc }: { doc: { id: string; doc_type?: unknown } }) {
  const defs = useDefs();
  const values = annotationsStore((s) => s.customFieldValues);
  const edits = editsCustomFields(doc.doc_type);
  return (
    <>
      {defs.map((def) => (
        <td key={def.id} className="outliner-custom-cell">
          {edits && <FieldValue docId={doc.id} def={def} value={values[valueKey(doc.id, def.id)] ?? ''} />}
        </td>
      ))}
      <td />
    </>
  );
}
