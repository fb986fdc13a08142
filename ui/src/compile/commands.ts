// The back-end commands of the export dialog.
import { callCommand } from '../app/commands';
import type { CompileMeta, CompileRequest, ExportSummary, PaperSize } from './compileRequest';
import type { ProjectStyleConfig } from '../style/styleConfig';

// Something an export wants the author to know; `doc_id` names the document to open.
export interface ExportWarning {
  kind: string;
  message: string;
  doc_id: string | null;
  // A web picture the check could not fetch: its address and why.
  url?: string;
  reason?: string;
}

// A problem the preflight found with a picture of the Draft.
export interface PreflightIssue {
  kind: string;
  document: string;
  src: string;
}

// What both section previews are asked: the document, the style being edited, the book's
// particulars and whether the documents inside it come too.
export interface PreviewArgs {
  docId: string;
  config: ProjectStyleConfig;
  meta: CompileMeta;
  nested: boolean;
}

export const compileCommands = {
  // The printed pages of a document, one SVG text a page.
  previewSectionSvg: (args: PreviewArgs) => callCommand<string[]>('preview_section_svg', { ...args }),
  // The document as an e-reader shows it: one HTML page whose font files the window loads by
  // their addresses (once, then from its cache) instead of inside every answer.
  previewSectionProof: (args: PreviewArgs & { titleImagePath: string | null }) =>
    callCommand<string>('preview_section_proof', { ...args, isPrint: false, linkFonts: true }),
  compileDocument: (request: CompileRequest) => callCommand<ExportWarning[]>('compile_document', { request }),
  // The Draft, or the ticked documents (null: all), as one Markdown or plain-text file.
  exportPlain: (args: { format: 'markdown' | 'txt'; outputPath: string; includeIds: string[] | null; omitStruckText: boolean }) =>
    callCommand<null>('export_plain', { ...args }),
  // The readers' Word copy handed to the sharing service; answers the address of its page there.
  shareWithBetaReaders: (request: CompileRequest) => callCommand<string>('share_with_beta_readers', { request }),
  // The whole project as a folder of Markdown files in the chosen folder.
  exportProjectMarkdown: (destDir: string) => callCommand<ExportSummary>('export_project_markdown', { destDir }),
  preflightCheck: () => callCommand<PreflightIssue[]>('preflight_check'),
  // Downloads the Draft's web pictures into the book; answers the ones it could not fetch.
  repairExternalImages: () => callCommand<ExportWarning[]>('repair_external_images_cmd'),
  getExportSettings: () => callCommand<string | null>('get_export_settings'),
  setExportSettings: (settings: string) => callCommand<null>('set_export_settings', { settings }),
  defaultPaperSize: () => callCommand<PaperSize>('default_paper_size'),
  openPathInSystem: (path: string) => callCommand<null>('open_path_in_system', { path }),
};
