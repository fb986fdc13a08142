// The annotations' back-end commands: snapshots, note templates, comments, labels and statuses,
// and custom fields; the list reads answer an empty list when they fail.
import { callCommand, orElse } from '../app/commands';
import type {
  ColourTag,
  Comment,
  CustomFieldDef,
  DocumentCustomFieldValue,
  NoteTemplate,
  Snapshot,
  SnapshotRestore,
} from './records';

export const annotationCommands = {
  countDocuments: (contents: string[]) => callCommand<number[]>('count_documents', { contents }),
  createSnapshot: (documentId: string, content: string, message: string) =>
    callCommand<Snapshot>('create_snapshot', { documentId, content, message }),
  getSnapshots: (documentId: string) => callCommand<Snapshot[]>('get_snapshots', { documentId }),
  renameSnapshot: (snapshotId: string, message: string) => callCommand<null>('rename_snapshot', { snapshotId, message }),
  deleteSnapshot: (snapshotId: string) => callCommand<null>('delete_snapshot', { snapshotId }),
  restoreSnapshot: (snapshotId: string) => callCommand<string>('restore_snapshot', { snapshotId }),
  restoreSnapshotSafely: (snapshotId: string, safetyMessage: string) =>
    callCommand<SnapshotRestore>('restore_snapshot_safely', { snapshotId, safetyMessage }),
  getTemplates: () => callCommand<NoteTemplate[]>('get_templates'),
  createTemplate: (name: string, category: string, content: string) =>
    callCommand<NoteTemplate>('create_template', { name, category, content }),
  createTemplateFromNote: (noteId: string, name: string, category: string) =>
    callCommand<NoteTemplate>('create_template_from_note', { noteId, name, category }),
  deleteTemplate: (id: string) => callCommand<null>('delete_template', { id }),
  getDocumentComments: (docId: string) => callCommand<Comment[]>('get_document_comments', { docId }),
  getAllComments: () => callCommand<Comment[]>('get_all_comments'),
  createComment: (docId: string, anchorId: string, content: string) =>
    callCommand<Comment>('create_comment', { docId, anchorId, content }),
  updateComment: (id: string, content: string) => callCommand<null>('update_comment', { id, content }),
  resolveComment: (id: string) => callCommand<null>('resolve_comment', { id }),
  deleteComment: (id: string) => callCommand<null>('delete_comment', { id }),
  getLabels: () => orElse(callCommand<ColourTag[]>('get_labels'), []),
  createLabel: (name: string, color: string) => callCommand<ColourTag>('create_label', { name, color }),
  renameLabel: (id: string, name: string) => callCommand<null>('rename_label', { id, name }),
  updateLabelColor: (id: string, color: string) => callCommand<null>('update_label_color', { id, color }),
  deleteLabel: (id: string) => callCommand<null>('delete_label', { id }),
  getStatuses: () => orElse(callCommand<ColourTag[]>('get_statuses'), []),
  createStatus: (name: string, color: string) => callCommand<ColourTag>('create_status', { name, color }),
  renameStatus: (id: string, name: string) => callCommand<null>('rename_status', { id, name }),
  updateStatusColor: (id: string, color: string) => callCommand<null>('update_status_color', { id, color }),
  deleteStatus: (id: string) => callCommand<null>('delete_status', { id }),
  getCustomFieldDefs: () => orElse(callCommand<CustomFieldDef[]>('get_custom_field_defs'), []),
  createCustomFieldDef: (name: string, fieldType: string, options: string) =>
    callCommand<CustomFieldDef>('create_custom_field_def', { name, fieldType, options }),
  renameCustomFieldDef: (id: string, name: string) => callCommand<null>('rename_custom_field_def', { id, name }),
  updateCustomFieldDefType: (id: string, fieldType: string, options: string) =>
    callCommand<null>('update_custom_field_def_type', { id, fieldType, options }),
  moveCustomFieldDef: (id: string, position: number) => callCommand<null>('move_custom_field_def', { id, position }),
  deleteCustomFieldDef: (id: string) => callCommand<null>('delete_custom_field_def', { id }),
  setDocumentCustomFieldValue: (documentId: string, fieldDefId: string, value: string) =>
    callCommand<null>('set_document_custom_field_value', { documentId, fieldDefId, value }),
  getDocumentCustomFieldValues: () =>
    orElse(callCommand<DocumentCustomFieldValue[]>('get_document_custom_field_values'), []),
};
