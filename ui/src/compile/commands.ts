// The back-end commands of the export dialog.
import { callCommand } from '../app/commands';
import type { CompileRequest, PaperSize } from './compileRequest';

// Something an export wants the author to know; `doc_id` names the document to open.
export interface ExportWarning {
  kind: string;
  message: string;
  doc_id: string | null;
}

// A problem the preflight found with a picture of the Draft.
export interface PreflightIssue {
  kind: string;
  document: string;
  src: string;
}

export const compileCommands = {
  compileDocument: (request: CompileRequest) => callCommand<ExportWarning[]>('compile_document', { request }),
  preflightCheck: () => callCommand<PreflightIssue[]>('preflight_check'),
  getExportSettings: () => callCommand<string | null>('get_export_settings'),
  setExportSettings: (settings: string) => callCommand<null>('set_export_settings', { settings }),
  defaultPaperSize: () => callCommand<PaperSize>('default_paper_size'),
  openPathInSystem: (path: string) => callCommand<null>('open_path_in_system', { path }),
};
