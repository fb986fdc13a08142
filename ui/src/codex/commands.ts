// The codex's back-end commands: sections, entries and their tags on documents, templates with
// their sections and fields, entries' own sections and fields, and type options. The list reads
// answer an empty list when they fail; every other method rejects with the command's error text.
import { openFileDialog } from '../app/bridge';
import { callCommand, orElse } from '../app/commands';
import type { CodexBook } from './codexBook';
import type {
  CodexEntry,
  CodexEntryField,
  CodexEntrySection,
  CodexImportPreview,
  CodexImportSummary,
  CodexSection,
  CodexTemplate,
  CodexTemplateField,
  CodexTemplateSection,
  CodexTypeOption,
} from './records';

const list = <T>(cmd: string) => orElse(callCommand<T[]>(cmd), [] as T[]);

export const codexCommands = {
  getCodexSections: () => list<CodexSection>('get_codex_sections'),
  createCodexSection: (name: string, icon: string) => callCommand<CodexSection>('create_codex_section', { name, icon }),
  renameCodexSection: (id: string, name: string) => callCommand<null>('rename_codex_section', { id, name }),
  updateCodexSectionIcon: (id: string, icon: string) => callCommand<null>('update_codex_section_icon', { id, icon }),
  reorderCodexSection: (id: string, newPosition: number) =>
    callCommand<null>('reorder_codex_section', { id, newPosition }),
  deleteCodexSection: (id: string) => callCommand<null>('delete_codex_section', { id }),

  getCodexEntries: () => list<CodexEntry>('get_codex_entries'),
  createCodexEntry: (entryType: string, name: string) =>
    callCommand<CodexEntry>('create_codex_entry', { entryType, name }),
  updateCodexEntry: (
    id: string,
    name: string,
    aliases: string,
    portraitPath: string | null,
    fields: string,
    templateId: string | null = null,
  ) => callCommand<null>('update_codex_entry', { id, name, aliases, portraitPath, fields, templateId }),
  deleteCodexEntry: (id: string) => callCommand<null>('delete_codex_entry', { id }),
  moveCodexEntry: (id: string, entryType: string, newIndex: number) =>
    callCommand<null>('move_codex_entry', { id, entryType, newIndex }),
  // The document's whole list of entry ids, as JSON text.
  updateDocumentLinkedEntries: (id: string, linkedEntryIds: string) =>
    callCommand<null>('update_document_linked_entries', { id, linkedEntryIds }),

  getCodexTemplates: () => list<CodexTemplate>('get_codex_templates'),
  createCodexTemplate: (name: string) => callCommand<CodexTemplate>('create_codex_template', { name }),
  renameCodexTemplate: (id: string, name: string) => callCommand<null>('rename_codex_template', { id, name }),
  deleteCodexTemplate: (id: string) => callCommand<null>('delete_codex_template', { id }),
  getCodexTemplateSections: () => list<CodexTemplateSection>('get_codex_template_sections'),
  createCodexTemplateSection: (templateId: string, title: string, position: number) =>
    callCommand<CodexTemplateSection>('create_codex_template_section', { templateId, title, position }),
  renameCodexTemplateSection: (id: string, title: string) =>
    callCommand<null>('rename_codex_template_section', { id, title }),
  deleteCodexTemplateSection: (id: string) => callCommand<null>('delete_codex_template_section', { id }),
  moveCodexTemplateSection: (id: string, newPosition: number) =>
    callCommand<null>('move_codex_template_section', { id, newPosition }),
  getCodexTemplateFields: () => list<CodexTemplateField>('get_codex_template_fields'),
  createCodexTemplateField: (
    templateId: string,
    label: string,
    fieldType: string,
    position: number,
    sectionId: string | null = null,
    options: string | null = null,
  ) =>
    callCommand<CodexTemplateField>('create_codex_template_field', {
      templateId,
      label,
      fieldType,
      position,
      sectionId,
      options,
    }),
  updateCodexTemplateField: (id: string, label: string, fieldType: string, options: string) =>
    callCommand<null>('update_codex_template_field', { id, label, fieldType, options }),
  deleteCodexTemplateField: (id: string) => callCommand<null>('delete_codex_template_field', { id }),
  moveCodexTemplateField: (id: string, newPosition: number) =>
    callCommand<null>('move_codex_template_field', { id, newPosition }),

  getCodexEntrySections: () => list<CodexEntrySection>('get_codex_entry_sections'),
  createCodexEntrySection: (entryId: string, title: string, position: number, templateSectionId: string | null = null) =>
    callCommand<CodexEntrySection>('create_codex_entry_section', { entryId, title, position, templateSectionId }),
  renameCodexEntrySection: (id: string, title: string) => callCommand<null>('rename_codex_entry_section', { id, title }),
  deleteCodexEntrySection: (id: string) => callCommand<null>('delete_codex_entry_section', { id }),
  moveCodexEntrySection: (id: string, newPosition: number) =>
    callCommand<null>('move_codex_entry_section', { id, newPosition }),
  getCodexEntryFields: () => list<CodexEntryField>('get_codex_entry_fields'),
  createCodexEntryField: (
    sectionId: string,
    label: string,
    fieldType: string,
    options: string,
    position: number,
    templateFieldId: string | null = null,
  ) =>
    callCommand<CodexEntryField>('create_codex_entry_field', {
      sectionId,
      label,
      fieldType,
      options,
      position,
      templateFieldId,
    }),
  updateCodexEntryField: (id: string, label: string, fieldType: string, options: string) =>
    callCommand<null>('update_codex_entry_field', { id, label, fieldType, options }),
  deleteCodexEntryField: (id: string) => callCommand<null>('delete_codex_entry_field', { id }),
  moveCodexEntryField: (id: string, newPosition: number) =>
    callCommand<null>('move_codex_entry_field', { id, newPosition }),

  // Another book's codex: its entries as an import would bring them, and the import of those chosen.
  pickBook: () => openFileDialog({ chooser: 'book', filters: [{ name: 'Tavlen Project', extensions: ['tavlen'] }] }),
  previewCodexImport: (path: string) => callCommand<CodexImportPreview>('preview_codex_import', { path }),
  importCodexEntries: (path: string, ids: string[]) =>
    callCommand<CodexImportSummary>('import_codex_entries', { path, ids }),

  exportCodexPdf: (outputPath: string, book: CodexBook) => callCommand<null>('export_codex_pdf', { outputPath, book }),
  exportCodexDocx: (outputPath: string, book: CodexBook) => callCommand<null>('export_codex_docx', { outputPath, book }),
  exportCodexMarkdown: (outputPath: string, book: CodexBook) =>
    callCommand<null>('export_codex_markdown', { outputPath, book }),

  getCodexTypeOptions: () => list<CodexTypeOption>('get_codex_type_options'),
  createCodexTypeOption: (category: string, name: string, color: string) =>
    callCommand<CodexTypeOption>('create_codex_type_option', { category, name, color }),
  updateCodexTypeOptionColor: (id: string, color: string) =>
    callCommand<null>('update_codex_type_option_color', { id, color }),
  deleteCodexTypeOption: (id: string) => callCommand<null>('delete_codex_type_option', { id }),
};
