// The annotation lists of the workspace store (labels, statuses, custom field definitions and
// values), loaded with a project, and the custom-field changes the outliner's columns make:
// the store changes first and the command follows (a creation waits for its answer).
import { annotationCommands } from './commands';
import { appState } from '../app/appState';
import { movedPosition, optionsText, sortByPosition, valueKey, type FieldDraft } from './customFields';
import type { CustomFieldDef } from './records';

type Rec = Record<string, unknown>;

function defs(): CustomFieldDef[] {
  return appState.getState().customFieldDefs as unknown as CustomFieldDef[];
}

function setDefs(next: CustomFieldDef[]): void {
  appState.setState({ customFieldDefs: next as unknown as Rec[] });
}

// Reads the four lists of the open project; a list whose read fails stays empty.
export async function loadAnnotationLists(): Promise<void> {
  const [labels, statuses, fieldDefs, values] = await Promise.all([
    annotationCommands.getLabels(),
    annotationCommands.getStatuses(),
    annotationCommands.getCustomFieldDefs(),
    annotationCommands.getDocumentCustomFieldValues(),
  ]);
  const customFieldValues: Record<string, string> = {};
  for (const v of values) customFieldValues[valueKey(v.document_id, v.field_def_id)] = v.value;
  appState.setState({
    labels: labels as unknown as Rec[],
    statuses: statuses as unknown as Rec[],
    customFieldDefs: fieldDefs as unknown as Rec[],
    customFieldValues,
  });
}

// A document's value of a field; a missing one reads as the empty text.
export function customFieldValue(documentId: string, fieldDefId: string): string {
  return appState.getState().customFieldValues[valueKey(documentId, fieldDefId)] ?? '';
}

// Parts and folders show empty custom cells; every other row edits its values.
export function editsCustomFields(docType: unknown): boolean {
  return docType !== 'part' && docType !== 'folder';
}

// The field dialog's result as a new column at the end.
export async function addCustomField(draft: FieldDraft): Promise<void> {
  const made = await annotationCommands.createCustomFieldDef(draft.name, draft.type, optionsText(draft.type, draft.options));
  setDefs([...defs(), made]);
}

// A rename from the column header; an empty (trimmed) name changes nothing.
export function renameCustomField(id: string, name: string): void {
  const trimmed = name.trim();
  if (!trimmed) return;
  setDefs(defs().map((d) => (d.id === id ? { ...d, name: trimmed } : d)));
  void annotationCommands.renameCustomFieldDef(id, trimmed).catch(() => undefined);
}

// "Edit…" in the column menu: the name, then the type and options.
export async function editCustomField(id: string, draft: FieldDraft): Promise<void> {
  const options = optionsText(draft.type, draft.options);
  setDefs(defs().map((d) => (d.id === id ? { ...d, name: draft.name, field_type: draft.type, options } : d)));
  try {
    await annotationCommands.renameCustomFieldDef(id, draft.name);
    await annotationCommands.updateCustomFieldDefType(id, draft.type, options);
  } catch {
    // Not reverted: the next full read corrects the list.
  }
}

// "Delete" acts at once: the column and its values leave the store, then the command goes.
export function deleteCustomField(id: string): void {
  setDefs(defs().filter((d) => d.id !== id));
  const values = { ...appState.getState().customFieldValues };
  for (const key of Object.keys(values)) {
    if (key.endsWith(`:${id}`)) delete values[key];
  }
  appState.setState({ customFieldValues: values });
  void annotationCommands.deleteCustomFieldDef(id).catch(() => undefined);
}

// "Move left" (-1) or "Move right" (+1).
export function moveCustomField(id: string, direction: -1 | 1): void {
  const ordered = sortByPosition(defs());
  const position = movedPosition(ordered, id, direction);
  if (position === null) return;
  setDefs(sortByPosition(ordered.map((d) => (d.id === id ? { ...d, position } : d))));
  void annotationCommands.moveCustomFieldDef(id, position).catch(() => undefined);
}

// A committed cell edit.
export function setCustomFieldValue(documentId: string, fieldDefId: string, value: string): void {
  appState.setState({
    customFieldValues: { ...appState.getState().customFieldValues, [valueKey(documentId, fieldDefId)]: value },
  });
  void annotationCommands.setDocumentCustomFieldValue(documentId, fieldDefId, value).catch(() => undefined);
}
