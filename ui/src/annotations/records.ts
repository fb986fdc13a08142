// The records of snapshots, note templates, comments, labels, statuses and custom fields as the
// back end answers them (snake_case keys, as stored).

export interface Snapshot {
  id: string;
  document_id: string;
  content: string;
  message: string;
  created_at: string;
  // The chapter picture then: a picture name, '' for none, null in snapshots older than that.
  title_image: string | null;
}

export interface SnapshotRestore {
  document_id: string;
  safety: Snapshot;
  image_restored: boolean;
}

export interface NoteTemplate {
  id: string;
  name: string;
  category: string;
  content: string;
  is_builtin: boolean;
  created_at: string;
}

export interface Comment {
  id: string;
  document_id: string;
  anchor_id: string;
  content: string;
  author: string;
  created_at: string;
  is_resolved: boolean;
}

// A label or a status: the two lists share one record.
export interface ColourTag {
  id: string;
  name: string;
  color: string;
  position: number;
}

export type FieldType = 'text' | 'textarea' | 'dropdown' | 'date';

export interface CustomFieldDef {
  id: string;
  name: string;
  position: number;
  field_type: string;
  // The dropdown's choices as the text of a JSON array.
  options: string;
}

export interface DocumentCustomFieldValue {
  document_id: string;
  field_def_id: string;
  value: string;
}
