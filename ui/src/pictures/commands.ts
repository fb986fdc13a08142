// The back-end commands of backgrounds and title pictures, in one place.
import { callCommand } from '../app/commands';

export const picturesCommands = {
  // The project background: stores a picture (null clears it) and answers its stored name.
  setProjectBgImage: (sourcePath: string | null) => callCommand<string | null>('set_project_bg_image', { sourcePath }),
  getProjectBgImage: () => callCommand<string | null>('get_project_bg_image'),
  // The window background kept in the application data folder; answers the copy's path.
  setBgImage: (sourcePath: string) => callCommand<string>('set_bg_image', { sourcePath }),
  // A document's title picture.
  uploadDocumentTitleImage: (documentId: string, sourcePath: string) =>
    callCommand<string>('upload_document_title_image', { documentId, sourcePath }),
  setDocumentTitleImage: (documentId: string, filename: string) =>
    callCommand<null>('set_document_title_image', { documentId, filename }),
  clearDocumentTitleImage: (documentId: string) => callCommand<null>('clear_document_title_image', { documentId }),
};
