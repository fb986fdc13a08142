// Changes to the open entry's own sections and fields (adding a group or a field, renaming,
// retyping, choices, deleting) and saving its layout as a new template. Each change reaches the
// store once its command has answered.
import { codexCommands } from './commands';
import { codexStore, runCodexCommand } from './codexStore';
import { editDraft } from './entryDraft';
import type { CodexEntryField, CodexEntrySection, CodexTemplate } from './records';

const state = () => codexStore.getState();
const byPosition = <T extends { position: number }>(list: T[]) => [...list].sort((a, b) => a.position - b.position);

export function sectionsOf(entryId: string): CodexEntrySection[] {
  return byPosition(state().codexEntrySections.filter((s) => s.entry_id === entryId));
}

export function fieldsOf(sectionId: string): CodexEntryField[] {
  return byPosition(state().codexEntryFields.filter((f) => f.section_id === sectionId));
}

export interface NewField {
  label: string;
  fieldType: string;
  // The dropdown's choices; none for the other types.
  choices: string[];
}

function fieldOptions(field: NewField): string {
  return JSON.stringify(field.fieldType === 'dropdown' ? field.choices : []);
}

// The new field's value starts empty in the draft, which starts the save timer.
function addToDraft(field: CodexEntryField): void {
  codexStore.setState({ codexEntryFields: [...state().codexEntryFields, field] });
  editDraft((d) => ({ ...d, values: { ...d.values, [field.id]: '' } }));
}

// A new group of fields: the section at the end of the entry's, then its first field.
export async function addFieldGroup(entryId: string, groupName: string, field: NewField): Promise<void> {
  const position = sectionsOf(entryId).length;
  const section = await runCodexCommand(() => codexCommands.createCodexEntrySection(entryId, groupName.trim(), position));
  if (!section) return;
  codexStore.setState({ codexEntrySections: [...state().codexEntrySections, section] });
  const made = await runCodexCommand(() =>
    codexCommands.createCodexEntryField(section.id, field.label.trim(), field.fieldType, fieldOptions(field), 0),
  );
  if (made) addToDraft(made);
}

export async function addField(sectionId: string, field: NewField): Promise<void> {
  const position = fieldsOf(sectionId).length;
  const made = await runCodexCommand(() =>
    codexCommands.createCodexEntryField(sectionId, field.label.trim(), field.fieldType, fieldOptions(field), position),
  );
  if (made) addToDraft(made);
}

// A section's title, trimmed ('' allowed), sent only when it differs.
export async function renameEntrySection(id: string, typed: string): Promise<void> {
  const title = typed.trim();
  const section = state().codexEntrySections.find((s) => s.id === id);
  if (!section || section.title === title) return;
  if ((await runCodexCommand(() => codexCommands.renameCodexEntrySection(id, title))) === undefined) return;
  codexStore.setState({ codexEntrySections: state().codexEntrySections.map((s) => (s.id === id ? { ...s, title } : s)) });
}

async function writeField(field: CodexEntryField, label: string, fieldType: string, options: string): Promise<void> {
  if ((await runCodexCommand(() => codexCommands.updateCodexEntryField(field.id, label, fieldType, options))) === undefined) return;
  codexStore.setState({
    codexEntryFields: state().codexEntryFields.map((f) => (f.id === field.id ? { ...f, label, field_type: fieldType, options } : f)),
  });
}

// A field's label, trimmed, sent only when it is not empty and differs.
export async function relabelField(field: CodexEntryField, typed: string): Promise<void> {
  const label = typed.trim();
  if (!label || label === field.label) return;
  await writeField(field, label, field.field_type, field.options);
}

// A new type keeps the choices only as a dropdown.
export async function retypeField(field: CodexEntryField, fieldType: string): Promise<void> {
  if (fieldType === field.field_type) return;
  await writeField(field, field.label, fieldType, fieldType === 'dropdown' ? field.options : '[]');
}

export async function setFieldChoices(field: CodexEntryField, choices: string[]): Promise<void> {
  await writeField(field, field.label, field.field_type, JSON.stringify(choices));
}

// A dropdown field's choices from its options text; anything but a list reads as none.
export function fieldChoices(field: Pick<CodexEntryField, 'options'>): string[] {
  try {
    const value: unknown = JSON.parse(field.options);
    return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : [];
  } catch {
    return [];
  }
}

// Deletes a field, and its section when that was the last field; the value leaves the draft and
// its key leaves `fields` with the next save.
export async function deleteField(field: CodexEntryField): Promise<void> {
  if ((await runCodexCommand(() => codexCommands.deleteCodexEntryField(field.id))) === undefined) return;
  codexStore.setState({ codexEntryFields: state().codexEntryFields.filter((f) => f.id !== field.id) });
  editDraft((d) => {
    const values = { ...d.values };
    delete values[field.id];
    return { ...d, values, deleted: new Set([...d.deleted, field.id]) };
  });
  if (fieldsOf(field.section_id).length > 0) return;
  if ((await runCodexCommand(() => codexCommands.deleteCodexEntrySection(field.section_id))) === undefined) return;
  codexStore.setState({ codexEntrySections: state().codexEntrySections.filter((s) => s.id !== field.section_id) });
}

let savingTemplate = false;

// A new template of the entry's sections and fields, its fields numbered 0, 1, 2 … across all
// sections; the entry itself stays unlinked. Answers the template, or null.
export async function saveAsTemplate(entryId: string, name: string): Promise<CodexTemplate | null> {
  const sections = sectionsOf(entryId);
  if (savingTemplate || sections.length === 0) return null;
  savingTemplate = true;
  try {
    const template = await runCodexCommand(() => codexCommands.createCodexTemplate(name.trim()));
    if (!template) return null;
    codexStore.setState({ codexTemplates: [...state().codexTemplates, template] });
    let place = 0;
    for (const [k, section] of sections.entries()) {
      const made = await runCodexCommand(() => codexCommands.createCodexTemplateSection(template.id, section.title, k));
      if (!made) return template;
      codexStore.setState({ codexTemplateSections: [...state().codexTemplateSections, made] });
      for (const field of fieldsOf(section.id)) {
        const position = place++;
        const copied = await runCodexCommand(() =>
          codexCommands.createCodexTemplateField(template.id, field.label, field.field_type, position, made.id, field.options || '[]'),
        );
        if (!copied) return template;
        codexStore.setState({ codexTemplateFields: [...state().codexTemplateFields, copied] });
      }
    }
    return template;
  } finally {
    savingTemplate = false;
  }
}
