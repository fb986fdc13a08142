// The annotations' store (labels, statuses, custom field definitions and values, and the
// snapshots of the document shown with the snapshot view's choices), its loading with a project,
// and the custom-field changes the outliner's columns make: the store changes first and the
// command follows (a creation waits for its answer).
import { create } from 'zustand';
import { appState } from '../app/appState';
import { trackSave } from '../app/failingSaves';
import type { ProjectPart } from '../app/projectPart';
import { allCommentsStore, initialAllComments } from './allComments';
import { annotationCommands } from './commands';
import { closeEditorPopover } from './popoverStore';
import { movedPosition, optionsText, sortByPosition, valueKey, type FieldDraft } from './customFields';
import type { CustomFieldDef } from './records';

// Records stay loosely typed here; records.ts gives them shape where they are used.
type Rec = Record<string, unknown>;

export interface AnnotationsFields {
  labels: Rec[];
  statuses: Rec[];
  customFieldDefs: Rec[];
  customFieldValues: Record<string, string>;
  snapshots: Rec[];
  snapshotsLoading: boolean;
  snapshotView: { snap: Rec; paneId: string; addedPane: boolean } | null;
  snapshotShowChanges: boolean;
  snapshotCompare: unknown;
  snapshotChangeIndex: number;
}

export function initialAnnotations(): AnnotationsFields {
  return {
    labels: [],
    statuses: [],
    customFieldDefs: [],
    customFieldValues: {},
    snapshots: [],
    snapshotsLoading: false,
    snapshotView: null,
    snapshotShowChanges: false,
    snapshotCompare: null,
    snapshotChangeIndex: 0,
  };
}

export const annotationsStore = create<AnnotationsFields>()(() => initialAnnotations());

function defs(): CustomFieldDef[] {
  return annotationsStore.getState().customFieldDefs as unknown as CustomFieldDef[];
}

function setDefs(next: CustomFieldDef[]): void {
  annotationsStore.setState({ customFieldDefs: next as unknown as Rec[] });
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
  annotationsStore.setState({
    labels: labels as unknown as Rec[],
    statuses: statuses as unknown as Rec[],
    customFieldDefs: fieldDefs as unknown as Rec[],
    customFieldValues,
  });
}

// A document's value of a field; a missing one reads as the empty text.
export function customFieldValue(documentId: string, fieldDefId: string): string {
  return annotationsStore.getState().customFieldValues[valueKey(documentId, fieldDefId)] ?? '';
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
  const values = { ...annotationsStore.getState().customFieldValues };
  for (const key of Object.keys(values)) {
    if (key.endsWith(`:${id}`)) delete values[key];
  }
  annotationsStore.setState({ customFieldValues: values });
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

// A committed cell edit. A failing save joins the window's failing saves, and is sent again with
// the value the cell holds then until it goes through.
export function setCustomFieldValue(documentId: string, fieldDefId: string, value: string): void {
  const key = valueKey(documentId, fieldDefId);
  annotationsStore.setState({ customFieldValues: { ...annotationsStore.getState().customFieldValues, [key]: value } });
  void trackSave(`field:${key}`, {
    what: () => {
      const field = defs().find((d) => d.id === fieldDefId)?.name ?? 'a custom field';
      const doc = appState.getState().documents.find((d) => d.id === documentId)?.name || 'Untitled';
      return `“${field}” of “${doc}”`;
    },
    read: () => annotationsStore.getState().customFieldValues[key] ?? null,
    write: (text) => annotationCommands.setDocumentCustomFieldValue(documentId, fieldDefId, text),
  });
}

// The annotations' share of a project's opening and closing.
export const annotationsProject: ProjectPart = {
  name: 'annotations',
  reset: () => {
    annotationsStore.setState(initialAnnotations());
    allCommentsStore.setState(initialAllComments());
    closeEditorPopover();
  },
  load: loadAnnotationLists,
};
