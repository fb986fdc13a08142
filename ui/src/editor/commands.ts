// The editor's back-end commands: a document's body (read, and saved through the per-document
// queue), its name, links, the clipboard and the picture store.
import { callCommand, orElse } from '../app/commands';
import type { SaveResult } from '../stats/commands';

type SaveListener = (id: string, result: SaveResult) => void;
const saveListeners = new Set<SaveListener>();

// Adds a listener told after every successful save; answers the function that removes it.
export function onDocumentSaved(listener: SaveListener): () => void {
  saveListeners.add(listener);
  return () => saveListeners.delete(listener);
}

// The latest queued save of each document that has not settled yet.
const saveQueue = new Map<string, Promise<SaveResult>>();

// Saves of one document go one after another in the order asked for; a failed save does not stop
// the next. Saves of different documents are not ordered against each other.
function queueSave(id: string, content: string, pastedWords: number): Promise<SaveResult> {
  const before = saveQueue.get(id) ?? Promise.resolve();
  const save = before
    .catch(() => undefined)
    .then(async () => {
      const result = await callCommand<SaveResult>('update_document_content', { id, content, pastedWords });
      for (const listener of [...saveListeners]) {
        try {
          listener(id, result);
        } catch (error) {
          console.error('[save] listener failed', error);
        }
      }
      return result;
    });
  saveQueue.set(id, save);
  const forget = () => {
    if (saveQueue.get(id) === save) saveQueue.delete(id);
  };
  save.then(forget, forget);
  return save;
}

export const editorCommands = {
  checkWordcountBackup: () => callCommand<null>('check_wordcount_backup'),
  openExternalUrl: (url: string) => callCommand<null>('open_external_url', { url }),
  pasteAsPlainText: () => callCommand<null>('paste_as_plain_text'),
  getDocumentContent: (id: string) => callCommand<string>('get_document_content', { id }),
  updateDocumentName: (id: string, name: string) => callCommand<null>('update_document_name', { id, name }),
  clearRecoveryNote: (id: string) => callCommand<null>('clear_recovery_note', { id }),
  updateDocumentContent: (id: string, content: string, pastedWords = 0) => queueSave(id, content, pastedWords),
  countWords: (text: string) => callCommand<{ words: number; chars: number }>('count_words', { text }),
  pasteClipboardText: () => callCommand<string>('paste_clipboard_text'),
  pasteClipboardImage: () => callCommand<string | null>('paste_clipboard_image'),
  fetchAndUploadImage: (url: string) => callCommand<string>('fetch_and_upload_image', { url }),
  uploadImage: (sourcePath: string) => callCommand<string>('upload_image', { sourcePath }),
  uploadImageBytes: (bytes: number[], extension: string, originalFilename?: string) =>
    callCommand<string>('upload_image_bytes', originalFilename === undefined ? { bytes, extension } : { bytes, extension, originalFilename }),
  getImageNames: () => orElse(callCommand<Record<string, string>>('get_image_names'), {} as Record<string, string>),
  setImageName: (filename: string, name: string) => callCommand<null>('set_image_name', { filename, name }),
  listImages: () => callCommand<string[]>('list_images'),
  cleanupOrphanedImages: () => callCommand<unknown>('cleanup_orphaned_images'),
  openProjectImage: (name: string, reveal = false) => callCommand<null>('open_project_image', { name, reveal }),
  getImagesDirPath: () => callCommand<string>('get_images_dir_path'),
  projectImagesExist: (filenames: string[]) => callCommand<boolean[]>('project_images_exist', { filenames }),
};
