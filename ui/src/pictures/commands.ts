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

// The research file viewer's commands.
export const researchFileCommands = {
  // The full path of a research file from its path inside the project folder.
  getResearchFileUrl: (relativePath: string) => callCommand<string>('get_research_file_url', { relativePath }),
  // Fetches a saved web page again from its address.
  reloadWebSnapshot: (id: string) => callCommand<Record<string, unknown>>('reload_web_snapshot', { id }),
  openPathInSystem: (path: string) => callCommand<null>('open_path_in_system', { path }),
};
