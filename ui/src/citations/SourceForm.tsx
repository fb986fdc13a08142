// The form of one source: its type, the fields that type shows, the further fields behind
// "+ More fields" and the switch that lists it in the bibliography when never cited. Changing the
// type keeps every value; only which fields show changes.
import { useEffect, useRef, useState } from 'react';
import { FIELD_LABELS, SOURCE_TYPES, furtherFields, isListField, namesFromText, typeFields, type CitationSource, type SourceField } from './sources';

// The keys of a form holding a source: Enter in a one-line field saves (a list field keeps Enter
// for its next name), Escape leaves the form.
export function sourceFormKeys(save: () => void, leave: () => void) {
  return (event: React.KeyboardEvent) => {
    const target = event.target as HTMLElement;
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      leave();
    } else if (event.key === 'Enter' && target instanceof HTMLInputElement && target.type !== 'checkbox' && !event.nativeEvent.isComposing) {
      event.preventDefault();
      save();
    }
  };
}

export interface SourceFormProps {
  source: CitationSource;
  onChange: (source: CitationSource) => void;
}

function ListInput({ field, source, onChange }: { field: 'authors' | 'editors' | 'translators' } & SourceFormProps) {
  // The typed text stays as typed (blank lines included) while the names it gives are kept.
  const [text, setText] = useState(source[field].join('\n'));
  return (
    <textarea
      rows={Math.max(2, source[field].length + 1)}
      value={text}
      placeholder={field === 'authors' ? 'Foucault, Michel\nOne name per line' : undefined}
      onChange={(e) => {
        setText(e.target.value);
        onChange({ ...source, [field]: namesFromText(e.target.value) });
      }}
    />
  );
}

function FieldRow({ field, source, onChange }: { field: SourceField } & SourceFormProps) {
  return (
    <label className="source-field" data-field={field}>
      <span>{FIELD_LABELS[field]}</span>
      {isListField(field) ? (
        <ListInput field={field} source={source} onChange={onChange} />
      ) : (
        <input type="text" value={source[field]} onChange={(e) => onChange({ ...source, [field]: e.target.value })} />
      )}
    </label>
  );
}

export function SourceForm({ source, onChange }: SourceFormProps) {
  const [more, setMore] = useState(false);
  const known = SOURCE_TYPES.some((t) => t.value === source.source_type);
  // The form takes the keyboard as it opens, so that Enter and Escape reach it at once.
  const first = useRef<HTMLSelectElement>(null);
  useEffect(() => first.current?.focus(), []);
  return (
    <div className="source-form">
      <label className="source-field" data-field="source_type">
        <span>Type</span>
        <select ref={first} value={known ? source.source_type : 'book'} onChange={(e) => onChange({ ...source, source_type: e.target.value })}>
          {SOURCE_TYPES.map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      {typeFields(source.source_type).map((field) => (
        <FieldRow key={field} field={field} source={source} onChange={onChange} />
      ))}
      <button type="button" className="source-more" onClick={() => setMore(!more)}>
        {more ? '− Fewer fields' : '+ More fields'}
      </button>
      {more && furtherFields(source.source_type).map((field) => <FieldRow key={field} field={field} source={source} onChange={onChange} />)}
      <label className="source-uncited">
        <input type="checkbox" checked={source.include_uncited} onChange={(e) => onChange({ ...source, include_uncited: e.target.checked })} />
        List in the bibliography even if never cited
      </label>
    </div>
  );
}
