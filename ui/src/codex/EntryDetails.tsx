// The entry page's tab "Details": the description, the long sections of multi-line fields with
// their navigation, the gallery, and the facts (short sections), with the hidden empty fields and
// the buttons that add fields.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { codexStore } from './codexStore';
import { codexView } from './codexViewState';
import { pickPicture } from './EntryPage';
import { markPictureBroken, pictureAddress } from './EntryAvatar';
import { addToGallery, type EntryDraft, setDraftValue, setDraftView } from './entryDraft';
import { mediaList } from './entryLists';
import { fieldChoices, relabelField, renameEntrySection, setFieldChoices } from './entryLayout';
import { AddFieldDialog, EditFieldsDialog } from './FieldDialogs';
import { ImageViewer } from './ImageViewer';
import type { CodexEntry, CodexEntryField, CodexEntrySection } from './records';
import { TypeOptionEditor } from './TypeOptionEditor';

// The dropdown's last item, which opens its choice editor.
const EDIT_OPTIONS = 'tavlen:edit-options';

const GALLERY_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp', 'avif', 'gif', 'heic', 'heif'];

// A text box that grows with its text.
function GrowingText({ value, onChange, rows = 3, ...rest }: { value: string; onChange: (v: string) => void; rows?: number; placeholder?: string; 'aria-label'?: string }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useEffect(() => {
    const box = ref.current;
    if (!box) return;
    box.style.height = 'auto';
    box.style.height = `${box.scrollHeight + 2}px`;
  }, [value]);
  return <textarea ref={ref} className="codex-growing" rows={rows} value={value} onChange={(e) => onChange(e.target.value)} {...rest} />;
}

// A field's label, edited in place and committed when the input is left.
function FieldLabel({ field, hidden }: { field: CodexEntryField; hidden?: boolean }) {
  return (
    <input
      key={field.label}
      className={`codex-field-label-input${hidden ? ' codex-visually-hidden' : ''}`}
      defaultValue={field.label}
      aria-label="Field name"
      onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
      onBlur={(e) => void relabelField(field, e.target.value)}
    />
  );
}

function SectionTitle({ section, placeholder }: { section: CodexEntrySection; placeholder: string }) {
  return (
    <input
      key={section.title}
      className="codex-section-title"
      defaultValue={section.title}
      placeholder={placeholder}
      aria-label="Section name"
      onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
      onBlur={(e) => void renameEntrySection(section.id, e.target.value)}
    />
  );
}

function FactValue({ field, value }: { field: CodexEntryField; value: string }) {
  const [editing, setEditing] = useState(false);
  if (field.field_type === 'textarea') return <GrowingText rows={2} value={value} aria-label={field.label} onChange={(v) => setDraftValue(field.id, v)} />;
  if (field.field_type === 'dropdown') {
    const choices = fieldChoices(field);
    return (
      <>
        <select
          value={choices.includes(value) ? value : value ? value : ''}
          aria-label={field.label}
          onChange={(e) => {
            if (e.target.value === EDIT_OPTIONS) setEditing(true);
            else setDraftValue(field.id, e.target.value);
          }}
        >
          <option value="">Select</option>
          {value && !choices.includes(value) && <option value={value}>{value}</option>}
          {choices.map((c) => (
            <option key={c} value={c}>
              {c}
            </option>
          ))}
          <option value={EDIT_OPTIONS}>✎  Edit options…</option>
        </select>
        {editing && (
          <TypeOptionEditor kind="choices" label={field.label} choices={choices} onChange={(next) => void setFieldChoices(field, next)} onClose={() => setEditing(false)} />
        )}
      </>
    );
  }
  return <input className="codex-fact-input" value={value} placeholder="—" aria-label={field.label} onChange={(e) => setDraftValue(field.id, e.target.value)} />;
}

const reducedMotion = () => globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;

// Scrolls the page so that the target sits 16 pixels below its top.
function scrollToPart(id: string) {
  const target = document.getElementById(id);
  const page = target?.closest('.codex-main');
  if (!target || !page) return;
  const top = target.getBoundingClientRect().top - page.getBoundingClientRect().top + page.scrollTop - 16;
  page.scrollTo({ top, behavior: reducedMotion() ? 'auto' : 'smooth' });
}

export function EntryDetails({ entry, draft }: { entry: CodexEntry; draft: EntryDraft }) {
  const allSections = useStore(codexStore, (s) => s.codexEntrySections);
  const allFields = useStore(codexStore, (s) => s.codexEntryFields);
  const broken = useStore(codexView, (s) => s.brokenPictures);
  const [dialog, setDialog] = useState<{ kind: 'group' } | { kind: 'field'; sectionId: string } | { kind: 'edit'; sectionId: string } | null>(null);
  const [viewing, setViewing] = useState<number | null>(null);

  const byPosition = <T extends { position: number }>(list: T[]) => [...list].sort((a, b) => a.position - b.position);
  const sections = byPosition(allSections.filter((s) => s.entry_id === entry.id)).map((section) => {
    const fields = byPosition(allFields.filter((f) => f.section_id === section.id));
    return { section, fields, visible: fields.filter((f) => !draft.hidden.has(f.id)), long: fields.length > 0 && fields.every((f) => f.field_type === 'textarea') };
  });
  const longOnes = sections.filter((s) => s.long && s.visible.length > 0);
  const shortOnes = sections.filter((s) => !s.long && s.visible.length > 0);
  const hiddenCount = [...draft.hidden].filter((id) => allFields.some((f) => f.id === id)).length;
  const gallery = mediaList(draft.values.media);

  const sectionButtons = (section: CodexEntrySection): ReactNode => (
    <span className="codex-section-tools">
      <button type="button" onClick={() => setDialog({ kind: 'edit', sectionId: section.id })}>
        Edit fields
      </button>
      <button type="button" title="Add another field to this section" aria-label="Add another field to this section" onClick={() => setDialog({ kind: 'field', sectionId: section.id })}>
        +
      </button>
    </span>
  );

  const addImage = async () => {
    const name = await pickPicture(GALLERY_EXTENSIONS, "Couldn't add the picture: ");
    if (name) await addToGallery(entry.id, name);
  };

  return (
    <div className="codex-details">
      {longOnes.length >= 2 && (
        <nav className="codex-part-nav" aria-label="Sections of this entry">
          <button type="button" onClick={() => scrollToPart('codex-part-description')}>
            Description
          </button>
          {longOnes.map(({ section }) => (
            <button key={section.id} type="button" onClick={() => scrollToPart(`codex-part-${section.id}`)}>
              {section.title || 'Untitled section'}
            </button>
          ))}
          {shortOnes.length > 0 && (
            <button type="button" onClick={() => scrollToPart('codex-part-facts')}>
              Facts
            </button>
          )}
        </nav>
      )}
      <section id="codex-part-description" className="codex-part">
        <h3>Description</h3>
        <GrowingText
          value={draft.values.notes ?? ''}
          placeholder="Who they are, what they want, what they're hiding…"
          aria-label="Description"
          onChange={(v) => setDraftValue('notes', v)}
        />
      </section>
      {longOnes.map(({ section, visible }) => (
        <section key={section.id} id={`codex-part-${section.id}`} className="codex-part" data-entry-section={section.id}>
          <div className="codex-part-head">
            <SectionTitle section={section} placeholder="Untitled section" />
            {sectionButtons(section)}
          </div>
          {visible.map((field) => (
            <div key={field.id} className="codex-long-field">
              <FieldLabel field={field} hidden={visible.length === 1 && field.label.trim().toLowerCase() === section.title.trim().toLowerCase()} />
              <GrowingText value={draft.values[field.id] ?? ''} aria-label={field.label} onChange={(v) => setDraftValue(field.id, v)} />
            </div>
          ))}
        </section>
      ))}
      <section className="codex-part">
        <div className="codex-part-head">
          <h3>Media</h3>
          <button type="button" onClick={() => void addImage()}>
            Add image
          </button>
        </div>
        {gallery.length === 0 ? (
          <p className="codex-muted">Maps, sketches, reference pictures…</p>
        ) : (
          <div className="codex-gallery-strip">
            {gallery.map((picture, i) => {
              const src = broken.has(picture) ? null : pictureAddress(picture);
              return (
                <figure key={`${i}:${picture}`} className="codex-thumb">
                  <button type="button" className="codex-thumb-open" aria-label={`Picture ${i + 1}`} onClick={() => setViewing(i)}>
                    {src ? (
                      <img src={src} alt="" onError={() => markPictureBroken(picture)} />
                    ) : (
                      <span className="codex-image-missing" title={picture}>
                        Image missing
                      </span>
                    )}
                  </button>
                  <button type="button" onClick={() => setDraftValue('media', JSON.stringify(gallery.filter((_, j) => j !== i)))}>
                    Remove
                  </button>
                </figure>
              );
            })}
          </div>
        )}
      </section>
      <section id="codex-part-facts" className="codex-part codex-facts">
        {shortOnes.map(({ section, visible }) => (
          <div key={section.id} className="codex-fact-group" data-entry-section={section.id}>
            <div className="codex-part-head">
              <SectionTitle section={section} placeholder="Untitled group" />
              {sectionButtons(section)}
            </div>
            {visible.map((field) => (
              <div key={field.id} className="codex-fact-row" data-field-id={field.id}>
                <FieldLabel field={field} />
                <FactValue field={field} value={draft.values[field.id] ?? ''} />
              </div>
            ))}
          </div>
        ))}
        <div className="codex-facts-actions">
          {hiddenCount > 0 && (
            <button type="button" onClick={() => setDraftView({ hidden: new Set() })}>
              {`Show ${hiddenCount} empty ${hiddenCount === 1 ? 'field' : 'fields'}`}
            </button>
          )}
          <button type="button" onClick={() => setDialog({ kind: 'group' })}>
            Add fields
          </button>
        </div>
      </section>
      {dialog?.kind === 'group' && <AddFieldDialog entryId={entry.id} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'field' && <AddFieldDialog entryId={entry.id} sectionId={dialog.sectionId} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'edit' && <EditFieldsDialog sectionId={dialog.sectionId} onClose={() => setDialog(null)} />}
      {viewing !== null && gallery.length > 0 && <ImageViewer pictures={gallery} start={Math.min(viewing, gallery.length - 1)} onClose={() => setViewing(null)} />}
    </div>
  );
}
