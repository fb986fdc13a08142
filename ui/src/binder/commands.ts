// The binder's back-end commands: the document list, its tree and each document's properties,
// targets, the remembered expansion and last open document, and the project's title.
import { callCommand, orElse } from '../app/commands';

export const binderCommands = {
  async setLastOpenDocId(docId: string): Promise<void> {
    await orElse(callCommand<null>('set_last_open_doc_id', { docId }), null);
  },
  setProjectTitle: (title: string) => callCommand<null>('set_project_title', { title }),
  getBinderExpansion: () => callCommand<string | null>('get_binder_expansion'),
  setBinderExpansion: (expansion: string) => callCommand<null>('set_binder_expansion', { expansion }),
  getAllDocuments: () => callCommand<Record<string, unknown>[]>('get_all_documents'),
  getSystemFolderIds: () =>
    callCommand<{ draftId: string; notesId: string; researchId: string; trashId: string }>('get_system_folder_ids'),
  createDocument: (parentId: string | null, name: string, docType: string, position: number) =>
    callCommand<Record<string, unknown>>('create_document', { parentId, name, docType, position }),
  // A special page of a type, named and filled from the back end's catalogue, at an index among
  // the parent's children.
  createSpecialPage: (parentId: string, docType: string, position: number) =>
    callCommand<Record<string, unknown>>('create_special_page', { parentId, docType, position }),
  moveDocument: (id: string, parentId: string | null, position: number) =>
    callCommand<null>('move_document', { id, parentId, position }),
  trashDocument: (id: string) => callCommand<null>('trash_document', { id }),
  restoreDocument: (id: string) => callCommand<null>('restore_document', { id }),
  deleteDocument: (id: string) => callCommand<null>('delete_document', { id }),
  emptyTrash: () => callCommand<null>('empty_trash'),
  updateDocumentMeta: (id: string, synopsis: string, notes: string, labelId: string | null, statusId: string | null) =>
    callCommand<null>('update_document_meta', { id, synopsis, notes, labelId, statusId }),
  setChapterKind: (id: string, kind: string | null) => callCommand<null>('set_chapter_kind', { id, kind }),
  updateDocumentType: (id: string, docType: string) => callCommand<null>('update_document_type', { id, docType }),
  updateDocumentColor: (id: string, color: string | null) => callCommand<null>('update_document_color', { id, color }),
  setDocumentExcludedFromCompile: (id: string, excluded: boolean) =>
    callCommand<null>('set_document_excluded_from_compile', { id, excluded }),
  setDocumentIsBook: (id: string, isBook: boolean) => callCommand<null>('set_document_is_book', { id, isBook }),
  duplicateDocuments: (ids: string[]) => callCommand<string[]>('duplicate_documents', { ids }),
  setDocumentTargets: (ids: string[], words: number | null) => callCommand<null>('set_document_targets', { ids, words }),
  getDocumentTargets: () => callCommand<Record<string, number>>('get_document_targets'),
  // Research: a new folder and an imported file as the parent's last child, and a move.
  createResearchFolder: (parentId: string, name: string) =>
    callCommand<Record<string, unknown>>('create_research_folder', { parentId, name }),
  importResearchFileTo: (sourcePath: string, parentId: string) =>
    callCommand<Record<string, unknown>>('import_research_file_to', { sourcePath, parentId }),
  moveResearchItem: (id: string, newParentId: string, position: number) =>
    callCommand<null>('move_research_item', { id, newParentId, position }),
};
