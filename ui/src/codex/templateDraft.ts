// The template manager's draft of one template: its sections and fields as edited, what is new and
// what was removed, the edits themselves, and "Update", which sends the fewest template commands
// that bring the stored template to the draft, in a fixed order.
import type { CodexEntryField, CodexEntrySection, CodexTemplateField, CodexTemplateSection } from './records';

export interface TemplateDraft {
  templateId: string;
  sections: CodexTemplateSection[];
  fields: CodexTemplateField[];
  // Draft ids of rows not yet stored.
  newIds: ReadonlySet<string>;
  // Stored rows removed from the draft, in the order removed.
  removedSections: string[];
  removedFields: string[];
}

export interface StoredTemplates {
  codexTemplateSections: readonly CodexTemplateSection[];
  codexTemplateFields: readonly CodexTemplateField[];
}

const byPosition = <T extends { position: number }>(list: readonly T[]) => [...list].sort((a, b) => a.position - b.position);

export function loadTemplateDraft(templateId: string, stored: StoredTemplates): TemplateDraft {
  return {
    templateId,
    sections: byPosition(stored.codexTemplateSections.filter((s) => s.template_id === templateId)).map((s) => ({ ...s })),
    fields: byPosition(stored.codexTemplateFields.filter((f) => f.template_id === templateId)).map((f) => ({ ...f })),
    newIds: new Set(),
    removedSections: [],
    removedFields: [],
  };
}

// A section's draft fields in position order.
export function draftFieldsOf(draft: TemplateDraft, sectionId: string): CodexTemplateField[] {
  return byPosition(draft.fields.filter((f) => f.section_id === sectionId));
}

export function draftSections(draft: TemplateDraft): CodexTemplateSection[] {
  return byPosition(draft.sections);
}

const last = (list: readonly { position: number }[]) => (list.length === 0 ? 0 : Math.max(...list.map((x) => x.position)) + 1);

export function addDraftSection(draft: TemplateDraft, id: string): TemplateDraft {
  const section = { id, template_id: draft.templateId, title: '', position: last(draft.sections) };
  return { ...draft, sections: [...draft.sections, section], newIds: new Set([...draft.newIds, id]) };
}

export function addDraftField(draft: TemplateDraft, sectionId: string, id: string): TemplateDraft {
  const field: CodexTemplateField = {
    id,
    template_id: draft.templateId,
    label: 'New Field',
    field_type: 'text',
    options: '[]',
    position: last(draftFieldsOf(draft, sectionId)),
    section_id: sectionId,
  };
  return { ...draft, fields: [...draft.fields, field], newIds: new Set([...draft.newIds, id]) };
}

export function setSectionTitle(draft: TemplateDraft, id: string, title: string): TemplateDraft {
  return { ...draft, sections: draft.sections.map((s) => (s.id === id ? { ...s, title } : s)) };
}

export function changeField(draft: TemplateDraft, id: string, change: Partial<Pick<CodexTemplateField, 'label' | 'field_type' | 'options'>>): TemplateDraft {
  return { ...draft, fields: draft.fields.map((f) => (f.id === id ? { ...f, ...change } : f)) };
}

// The position an item takes when moved one place up (-1) or down (+1) in its list: halfway
// between the neighbour and the one beyond it, or one past the neighbour; null at the ends.
export function movedPosition(list: readonly { id: string; position: number }[], id: string, step: -1 | 1): number | null {
  const order = byPosition(list);
  const index = order.findIndex((x) => x.id === id);
  const neighbour = order[index + step];
  if (index < 0 || !neighbour) return null;
  const beyond = order[index + 2 * step];
  return beyond ? (neighbour.position + beyond.position) / 2 : neighbour.position + step;
}

export function moveDraftSection(draft: TemplateDraft, id: string, step: -1 | 1): TemplateDraft {
  const position = movedPosition(draft.sections, id, step);
  return position === null ? draft : { ...draft, sections: draft.sections.map((s) => (s.id === id ? { ...s, position } : s)) };
}

export function moveDraftField(draft: TemplateDraft, id: string, step: -1 | 1): TemplateDraft {
  const field = draft.fields.find((f) => f.id === id);
  const position = field && movedPosition(draftFieldsOf(draft, field.section_id ?? ''), id, step);
  return position === null || position === undefined ? draft : changeFieldPosition(draft, id, position);
}

function changeFieldPosition(draft: TemplateDraft, id: string, position: number): TemplateDraft {
  return { ...draft, fields: draft.fields.map((f) => (f.id === id ? { ...f, position } : f)) };
}

function withoutNew(newIds: ReadonlySet<string>, gone: readonly string[]): Set<string> {
  const next = new Set(newIds);
  for (const id of gone) next.delete(id);
  return next;
}

// A section leaves the draft with its fields; a stored one is recorded for deletion (its stored
// fields go with it in the book).
export function removeDraftSection(draft: TemplateDraft, id: string): TemplateDraft {
  const gone = draft.fields.filter((f) => f.section_id === id).map((f) => f.id);
  return {
    ...draft,
    sections: draft.sections.filter((s) => s.id !== id),
    fields: draft.fields.filter((f) => f.section_id !== id),
    newIds: withoutNew(draft.newIds, [id, ...gone]),
    removedSections: draft.newIds.has(id) ? draft.removedSections : [...draft.removedSections, id],
  };
}

export function removeDraftField(draft: TemplateDraft, id: string): TemplateDraft {
  return {
    ...draft,
    fields: draft.fields.filter((f) => f.id !== id),
    newIds: withoutNew(draft.newIds, [id]),
    removedFields: draft.newIds.has(id) ? draft.removedFields : [...draft.removedFields, id],
  };
}

// How many entries use a stored template section or field (through their copies of it).
export function sectionUsers(sectionId: string, entrySections: readonly CodexEntrySection[]): number {
  return new Set(entrySections.filter((s) => s.template_section_id === sectionId).map((s) => s.entry_id)).size;
}

export function fieldUsers(fieldId: string, entrySections: readonly CodexEntrySection[], entryFields: readonly CodexEntryField[]): number {
  const entryOf = new Map(entrySections.map((s) => [s.id, s.entry_id]));
  return new Set(entryFields.filter((f) => f.template_field_id === fieldId).map((f) => entryOf.get(f.section_id) ?? f.section_id)).size;
}

// The template commands "Update" sends, each awaited in turn.
export interface TemplateCommands {
  deleteCodexTemplateField(id: string): Promise<unknown>;
  deleteCodexTemplateSection(id: string): Promise<unknown>;
  createCodexTemplateSection(templateId: string, title: string, position: number): Promise<{ id: string }>;
  renameCodexTemplateSection(id: string, title: string): Promise<unknown>;
  createCodexTemplateField(
    templateId: string,
    label: string,
    fieldType: string,
    position: number,
    sectionId: string | null,
    options: string | null,
  ): Promise<{ id: string }>;
  updateCodexTemplateField(id: string, label: string, fieldType: string, options: string): Promise<unknown>;
  moveCodexTemplateSection(id: string, newPosition: number): Promise<unknown>;
  moveCodexTemplateField(id: string, newPosition: number): Promise<unknown>;
}

// Brings the stored template to the draft: deletions first, then sections (new ones created,
// renamed ones renamed), fields (created or updated), and last the moves of stored rows. A failing
// command stops it there; what was sent before stays.
export async function applyTemplateDraft(draft: TemplateDraft, stored: StoredTemplates, api: TemplateCommands): Promise<void> {
  const storedSection = new Map(stored.codexTemplateSections.map((s) => [s.id, s]));
  const storedField = new Map(stored.codexTemplateFields.map((f) => [f.id, f]));
  for (const id of draft.removedFields) await api.deleteCodexTemplateField(id);
  for (const id of draft.removedSections) await api.deleteCodexTemplateSection(id);
  const answered = new Map<string, string>();
  for (const section of draft.sections) {
    if (draft.newIds.has(section.id)) {
      const made = await api.createCodexTemplateSection(draft.templateId, section.title, section.position);
      answered.set(section.id, made.id);
    } else if (storedSection.get(section.id)?.title !== section.title) {
      await api.renameCodexTemplateSection(section.id, section.title);
    }
  }
  for (const field of draft.fields) {
    if (!field.section_id) continue;
    const sectionId = answered.get(field.section_id) ?? field.section_id;
    if (draft.newIds.has(field.id)) {
      await api.createCodexTemplateField(draft.templateId, field.label, field.field_type, field.position, sectionId, field.options);
      continue;
    }
    const before = storedField.get(field.id);
    if (before && (before.label !== field.label || before.field_type !== field.field_type || before.options !== field.options)) {
      await api.updateCodexTemplateField(field.id, field.label, field.field_type, field.options);
    }
  }
  for (const section of draft.sections) {
    const before = storedSection.get(section.id);
    if (before && before.position !== section.position) await api.moveCodexTemplateSection(section.id, section.position);
  }
  for (const field of draft.fields) {
    const before = storedField.get(field.id);
    if (before && before.position !== field.position) await api.moveCodexTemplateField(field.id, field.position);
  }
}
