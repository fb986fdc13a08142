// The "Templates" dialog: the list of templates (created, renamed and deleted at once) and the
// selected template's sections and fields as a draft, applied with "Update" or dropped with
// "Discard"; unapplied edits are asked about before they are lost.
import { useRef, useState } from 'react';
import { useStore } from 'zustand';
import { ConfirmDialog } from '../annotations/ConfirmDialog';
import { codexCommands } from './commands';
import { CodexModal } from './CodexModal';
import { codexStore, runCodexCommand } from './codexStore';
import { fieldChoices } from './entryLayout';
import type { CodexTemplateField, CodexTemplateSection } from './records';
import {
  addDraftField,
  addDraftSection,
  applyTemplateDraft,
  changeField,
  draftFieldsOf,
  draftSections,
  fieldUsers,
  loadTemplateDraft,
  moveDraftField,
  moveDraftSection,
  removeDraftField,
  removeDraftSection,
  sectionUsers,
  setSectionTitle,
  type TemplateDraft,
} from './templateDraft';

const FIELD_TYPES = [
  ['text', 'Text'],
  ['textarea', 'Multi-line'],
  ['dropdown', 'Dropdown'],
] as const;

const state = () => codexStore.getState();

// The five lists a template change can reach, read again together.
async function reloadTemplateLists(): Promise<void> {
  const [templates, sections, fields, entrySections, entryFields] = await Promise.all([
    codexCommands.getCodexTemplates(),
    codexCommands.getCodexTemplateSections(),
    codexCommands.getCodexTemplateFields(),
    codexCommands.getCodexEntrySections(),
    codexCommands.getCodexEntryFields(),
  ]);
  codexStore.setState({
    codexTemplates: templates,
    codexTemplateSections: sections,
    codexTemplateFields: fields,
    codexEntrySections: entrySections,
    codexEntryFields: entryFields,
  });
}

type Confirm =
  | { kind: 'discard'; then: () => void }
  | { kind: 'template'; id: string; name: string }
  | { kind: 'section'; section: CodexTemplateSection; users: number }
  | { kind: 'field'; field: CodexTemplateField; users: number };

const uses = (n: number) => `${n} ${n === 1 ? 'entry' : 'entries'} already using this template ${n === 1 ? 'has' : 'have'}`;

// Puts the focus in a new row's input with its text selected, once it shows.
function focusLater(selector: string) {
  requestAnimationFrame(() => {
    const input = document.querySelector<HTMLInputElement>(selector);
    input?.focus();
    input?.select();
  });
}

export function TemplateManager({ onClose }: { onClose: () => void }) {
  const templates = useStore(codexStore, (s) => s.codexTemplates);
  const [selected, setSelected] = useState<string | null>(() => state().codexTemplates[0]?.id ?? null);
  const [draft, setDraftState] = useState<TemplateDraft | null>(() => (selected ? loadTemplateDraft(selected, state()) : null));
  const [flags, setFlags] = useState({ changed: false, updating: false, updated: false });
  const [options, setOptions] = useState<Record<string, string>>({});
  const [newName, setNewName] = useState('');
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirm, setConfirm] = useState<Confirm | null>(null);
  const draftRef = useRef(draft);
  draftRef.current = draft;

  const load = (id: string | null) => {
    setSelected(id);
    setDraftState(id ? loadTemplateDraft(id, state()) : null);
    setFlags({ changed: false, updating: false, updated: false });
    setOptions({});
  };
  // Every draft edit marks the draft changed and clears "updated".
  const edit = (change: (d: TemplateDraft) => TemplateDraft) => {
    if (!draftRef.current) return;
    setDraftState(change(draftRef.current));
    setFlags((f) => ({ ...f, changed: true, updated: false }));
  };
  const guarded = (then: () => void) => (flags.changed ? setConfirm({ kind: 'discard', then }) : then());

  const create = async () => {
    const name = newName.trim();
    if (!name) return;
    const template = await runCodexCommand(() => codexCommands.createCodexTemplate(name));
    if (!template) return;
    codexStore.setState({ codexTemplates: [...state().codexTemplates, template] });
    setNewName('');
    const section = await runCodexCommand(() => codexCommands.createCodexTemplateSection(template.id, '', 0));
    if (section) {
      codexStore.setState({ codexTemplateSections: [...state().codexTemplateSections, section] });
      const field = await runCodexCommand(() => codexCommands.createCodexTemplateField(template.id, 'Category', 'dropdown', 0, section.id, '[]'));
      if (field) codexStore.setState({ codexTemplateFields: [...state().codexTemplateFields, field] });
    }
    load(template.id);
  };

  const rename = (id: string, typed: string) => {
    setRenaming(null);
    const name = typed.trim();
    const template = state().codexTemplates.find((t) => t.id === id);
    if (!template || !name || name === template.name) return;
    codexStore.setState({ codexTemplates: state().codexTemplates.map((t) => (t.id === id ? { ...t, name } : t)) });
    void runCodexCommand(() => codexCommands.renameCodexTemplate(id, name));
  };

  const deleteTemplate = async (id: string) => {
    const s = state();
    codexStore.setState({
      codexTemplates: s.codexTemplates.filter((t) => t.id !== id),
      codexTemplateSections: s.codexTemplateSections.filter((x) => x.template_id !== id),
      codexTemplateFields: s.codexTemplateFields.filter((f) => f.template_id !== id),
    });
    if (selected === id) load(state().codexTemplates[0]?.id ?? null);
    if ((await runCodexCommand(() => codexCommands.deleteCodexTemplate(id))) === undefined) return;
    const [entrySections, entryFields] = await Promise.all([codexCommands.getCodexEntrySections(), codexCommands.getCodexEntryFields()]);
    codexStore.setState({ codexEntrySections: entrySections, codexEntryFields: entryFields });
  };

  const update = async () => {
    const current = draftRef.current;
    if (!current || flags.updating) return;
    setFlags((f) => ({ ...f, updating: true }));
    const done = await runCodexCommand(async () => {
      await applyTemplateDraft(current, state(), codexCommands);
      await reloadTemplateLists();
      return true;
    });
    if (done) {
      load(current.templateId);
      setFlags({ changed: false, updating: false, updated: true });
    } else setFlags((f) => ({ ...f, updating: false }));
  };

  const removeSection = (section: CodexTemplateSection) => {
    const users = draft?.newIds.has(section.id) ? 0 : sectionUsers(section.id, state().codexEntrySections);
    if (users > 0) setConfirm({ kind: 'section', section, users });
    else edit((d) => removeDraftSection(d, section.id));
  };
  const removeField = (field: CodexTemplateField) => {
    const users = draft?.newIds.has(field.id) ? 0 : fieldUsers(field.id, state().codexEntrySections, state().codexEntryFields);
    if (users > 0) setConfirm({ kind: 'field', field, users });
    else edit((d) => removeDraftField(d, field.id));
  };
  const addOption = (field: CodexTemplateField) => {
    const typed = (options[field.id] ?? '').trim();
    setOptions({ ...options, [field.id]: '' });
    const list = fieldChoices(field);
    if (!typed || list.includes(typed)) return;
    edit((d) => changeField(d, field.id, { options: JSON.stringify([...list, typed]) }));
  };

  const heading = templates.find((t) => t.id === selected)?.name ?? 'Custom Entry Templates';
  const status = flags.updating
    ? 'Updating…'
    : flags.updated
      ? 'Updated. Every entry using this template now reflects it'
      : flags.changed
        ? 'Unsaved changes'
        : 'Up to date';
  const sections = draft ? draftSections(draft) : [];

  return (
    <CodexModal label="Templates" className="codex-templates" onClose={() => guarded(onClose)}>
      <header className="codex-templates-head">
        <h2>{heading}</h2>
        <button type="button" aria-label="Close" onClick={() => guarded(onClose)}>
          ×
        </button>
      </header>
      <div className="codex-templates-body">
        <aside className="codex-template-list" aria-label="Template list">
          {templates.length === 0 && <p className="codex-muted">No templates yet.</p>}
          <ul>
            {templates.map((t) => (
              <li key={t.id} aria-current={t.id === selected ? 'true' : undefined}>
                {renaming === t.id ? (
                  <input
                    autoFocus
                    defaultValue={t.name}
                    aria-label="Template name"
                    onFocus={(e) => e.target.select()}
                    onKeyDown={(e) => {
                      if (e.key === 'Enter') e.currentTarget.blur();
                      if (e.key === 'Escape') {
                        e.stopPropagation();
                        setRenaming(null);
                      }
                    }}
                    onBlur={(e) => renaming === t.id && rename(t.id, e.target.value)}
                  />
                ) : (
                  <button type="button" className="codex-template-name" onClick={() => t.id !== selected && guarded(() => load(t.id))}>
                    {t.name}
                  </button>
                )}
                <button type="button" className="codex-icon-button" title="Rename" aria-label="Rename" onClick={() => setRenaming(t.id)}>
                  ✎
                </button>
                <button type="button" className="codex-icon-button" title="Delete template" aria-label="Delete template" onClick={() => setConfirm({ kind: 'template', id: t.id, name: t.name })}>
                  ×
                </button>
              </li>
            ))}
          </ul>
          <div className="codex-template-new">
            <input value={newName} placeholder="New template name…" aria-label="New template name…" onChange={(e) => setNewName(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && guarded(() => void create())} />
            <button type="button" disabled={!newName.trim()} onClick={() => guarded(() => void create())}>
              Create
            </button>
          </div>
        </aside>
        <section className="codex-template-draft">
          {!draft ? (
            <p className="codex-muted">Select a template on the left, or start a new one, to design what its entries will look like.</p>
          ) : (
            <>
              {sections.map((section, si) => {
                const fields = draftFieldsOf(draft, section.id);
                return (
                  <div key={section.id} className="codex-template-section" data-template-section={section.id}>
                    <div className="codex-part-head">
                      <input
                        className="codex-section-title"
                        value={section.title}
                        placeholder="Section name (optional)"
                        aria-label="Section name (optional)"
                        onChange={(e) => edit((d) => setSectionTitle(d, section.id, e.target.value))}
                      />
                      <button type="button" disabled={si === 0} onClick={() => edit((d) => moveDraftSection(d, section.id, -1))}>
                        Move up
                      </button>
                      <button type="button" disabled={si === sections.length - 1} onClick={() => edit((d) => moveDraftSection(d, section.id, 1))}>
                        Move down
                      </button>
                      <button type="button" className="danger" onClick={() => removeSection(section)}>
                        Delete section
                      </button>
                    </div>
                    {fields.map((field, fi) => (
                      <div key={field.id} className="codex-template-field" data-template-field={field.id}>
                        <div className="codex-template-field-row">
                          <input
                            key={field.label}
                            defaultValue={field.label}
                            placeholder="Field label"
                            aria-label="Field label"
                            onKeyDown={(e) => e.key === 'Enter' && e.currentTarget.blur()}
                            onBlur={(e) => {
                              const label = e.target.value.trim();
                              if (label && label !== field.label) edit((d) => changeField(d, field.id, { label }));
                            }}
                          />
                          <div className="codex-type-buttons" role="radiogroup" aria-label="Type">
                            {FIELD_TYPES.map(([type, label]) => (
                              <button
                                key={type}
                                type="button"
                                role="radio"
                                aria-checked={field.field_type === type}
                                onClick={() => type !== field.field_type && edit((d) => changeField(d, field.id, { field_type: type }))}
                              >
                                {label}
                              </button>
                            ))}
                          </div>
                          <button type="button" disabled={fi === 0} onClick={() => edit((d) => moveDraftField(d, field.id, -1))}>
                            Move up
                          </button>
                          <button type="button" disabled={fi === fields.length - 1} onClick={() => edit((d) => moveDraftField(d, field.id, 1))}>
                            Move down
                          </button>
                          <button type="button" className="danger" onClick={() => removeField(field)}>
                            Remove field
                          </button>
                        </div>
                        {field.field_type === 'dropdown' ? (
                          <div className="codex-option-chips">
                            {fieldChoices(field).map((o) => (
                              <span key={o} className="codex-alias-chip">
                                {o}
                                <button
                                  type="button"
                                  aria-label={`Remove ${o}`}
                                  onClick={() => edit((d) => changeField(d, field.id, { options: JSON.stringify(fieldChoices(field).filter((x) => x !== o)) }))}
                                >
                                  ×
                                </button>
                              </span>
                            ))}
                            <input
                              value={options[field.id] ?? ''}
                              placeholder="Add option, press Enter…"
                              aria-label="Add option, press Enter…"
                              onChange={(e) => setOptions({ ...options, [field.id]: e.target.value })}
                              onKeyDown={(e) => e.key === 'Enter' && addOption(field)}
                            />
                          </div>
                        ) : (
                          <p className="codex-template-sample">{field.field_type === 'textarea' ? 'Multi-line text field…' : 'Text field…'}</p>
                        )}
                      </div>
                    ))}
                    <button
                      type="button"
                      onClick={() => {
                        const id = crypto.randomUUID();
                        edit((d) => addDraftField(d, section.id, id));
                        focusLater(`[data-template-field="${id}"] input`);
                      }}
                    >
                      Add field
                    </button>
                  </div>
                );
              })}
              <button
                type="button"
                onClick={() => {
                  const id = crypto.randomUUID();
                  edit((d) => addDraftSection(d, id));
                  focusLater(`[data-template-section="${id}"] input`);
                }}
              >
                Add section
              </button>
            </>
          )}
        </section>
      </div>
      <footer className="codex-modal-actions codex-templates-foot">
        <span className="codex-template-status" role="status">
          {status}
        </span>
        <button type="button" disabled={!flags.changed || flags.updating} onClick={() => load(selected)}>
          Discard
        </button>
        <button type="button" className="primary" disabled={!flags.changed || flags.updating} onClick={() => void update()}>
          Update
        </button>
      </footer>
      {confirm?.kind === 'discard' && (
        <ConfirmDialog title="Discard unsaved changes?" confirmLabel="Discard" onCancel={() => setConfirm(null)} onConfirm={() => (setConfirm(null), confirm.then())}>
          <p>This template has edits that haven't been applied with Update yet. Switching away now discards them.</p>
        </ConfirmDialog>
      )}
      {confirm?.kind === 'template' && (
        <ConfirmDialog title={`Delete '${confirm.name}'?`} confirmLabel="Delete" onCancel={() => setConfirm(null)} onConfirm={() => (setConfirm(null), void deleteTemplate(confirm.id))}>
          <p>Entries already created from this template keep their own fields. Only the reusable template itself is deleted. This cannot be undone.</p>
        </ConfirmDialog>
      )}
      {confirm?.kind === 'section' && (
        <ConfirmDialog
          title={`Delete '${confirm.section.title || 'this section'}'?`}
          confirmLabel="Delete Section"
          onCancel={() => setConfirm(null)}
          onConfirm={() => (setConfirm(null), edit((d) => removeDraftSection(d, confirm.section.id)))}
        >
          <p>{`${uses(confirm.users)} this section, including all its fields and their data. Clicking Update after this will delete that data too, and this cannot be undone.`}</p>
        </ConfirmDialog>
      )}
      {confirm?.kind === 'field' && (
        <ConfirmDialog
          title={`Delete '${confirm.field.label}'?`}
          confirmLabel="Delete Field"
          onCancel={() => setConfirm(null)}
          onConfirm={() => (setConfirm(null), edit((d) => removeDraftField(d, confirm.field.id)))}
        >
          <p>{`${uses(confirm.users)} data in this field. Clicking Update after this will delete that data too, and this cannot be undone.`}</p>
        </ConfirmDialog>
      )}
    </CodexModal>
  );
}
