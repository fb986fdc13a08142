// The codex's records as the back end answers them: each field named as its column, the JSON texts
// of `aliases`, `fields` and `options` kept as text.
export interface CodexSection {
  id: string;
  name: string;
  icon: string;
  position: number;
}

export interface CodexEntry {
  id: string;
  // The id of the entry's codex section.
  entry_type: string;
  name: string;
  aliases: string;
  portrait_path: string | null;
  // JSON text of an object: values by entry field id and by the entry's own keys.
  fields: string;
  position: number;
  created_at: string;
  updated_at: string;
  template_id: string | null;
}

export interface CodexTemplate {
  id: string;
  name: string;
}

export interface CodexTemplateSection {
  id: string;
  template_id: string;
  title: string;
  position: number;
}

export interface CodexTemplateField {
  id: string;
  template_id: string;
  label: string;
  field_type: string;
  options: string;
  position: number;
  section_id: string | null;
}

export interface CodexEntrySection {
  id: string;
  entry_id: string;
  title: string;
  position: number;
  template_section_id: string | null;
}

export interface CodexEntryField {
  id: string;
  section_id: string;
  label: string;
  field_type: string;
  options: string;
  position: number;
  template_field_id: string | null;
}

export interface CodexTypeOption {
  id: string;
  category: string;
  name: string;
  color: string | null;
}

// Another book's codex as an import would bring it: the book's display name and its entries in
// section order.
export interface CodexImportPreview {
  book: string;
  entries: CodexImportCandidate[];
}

export interface CodexImportCandidate {
  id: string;
  name: string;
  section: string;
  detail: string;
  // This book holds an entry of that id already; importing it replaces this book's copy.
  already_here: boolean;
}

export interface CodexImportSummary {
  added: number;
  updated: number;
}
