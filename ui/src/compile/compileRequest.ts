// The export dialog's choices as plain data, and the one function that turns them, the book's
// particulars and the chosen file into the request "compile_document" reads. New formats add a
// case here and a row to FORMATS; the dialog itself does not change shape.
import type { BookMetadata } from '../style/styleConfig';

export type ExportFormat = 'epub' | 'pdf' | 'pdfa' | 'docx' | 'markdown' | 'txt';
export type EpubTarget = 'generic' | 'apple' | 'kindle' | 'kobo';
export type DocxVariant = 'word' | 'indesign';
export type PaperSize = 'letter' | 'a4';

// What the dialog keeps with "set_export_settings" and restores when it opens.
export interface ExportSettings {
  format: ExportFormat;
  epubTarget: EpubTarget;
  docxVariant: DocxVariant;
  manuscriptFormat: boolean;
  // null: the system's default paper size.
  paperSize: PaperSize | null;
  includeToc: boolean;
  scenesOnNewPage: boolean;
  omitStruckText: boolean;
  // Markdown only: the whole project as a folder rather than the Draft as one file.
  wholeProject: boolean;
}

export const DEFAULT_EXPORT_SETTINGS: ExportSettings = {
  format: 'epub',
  epubTarget: 'generic',
  docxVariant: 'word',
  manuscriptFormat: false,
  paperSize: null,
  includeToc: true,
  scenesOnNewPage: false,
  omitStruckText: false,
  wholeProject: false,
};

export const FORMATS: { id: ExportFormat; label: string; filter: string; extension: string }[] = [
  { id: 'epub', label: 'EPUB', filter: 'EPUB e-book', extension: 'epub' },
  { id: 'pdf', label: 'PDF (print)', filter: 'PDF document', extension: 'pdf' },
  { id: 'pdfa', label: 'PDF/A-2b', filter: 'PDF/A document', extension: 'pdf' },
  { id: 'docx', label: 'DOCX', filter: 'Word document', extension: 'docx' },
  { id: 'markdown', label: 'Markdown', filter: 'Markdown', extension: 'md' },
  { id: 'txt', label: 'Plain text', filter: 'Plain Text', extension: 'txt' },
];

// Markdown and plain text are written by "export_plain" (or the project folder export), not by
// the compile pipeline.
export function isTextFormat(format: ExportFormat): format is 'markdown' | 'txt' {
  return format === 'markdown' || format === 'txt';
}

// What the export button says for the chosen format.
export function exportButtonLabel(settings: Pick<ExportSettings, 'format' | 'wholeProject'>): string {
  if (settings.format === 'markdown') return settings.wholeProject ? 'Export Project Folder' : 'Export Markdown';
  if (settings.format === 'txt') return 'Export Plain Text';
  return 'Export';
}

// What "export_project_markdown" answers.
export interface ExportSummary {
  folder: string;
  documents: number;
  files: number;
  images: number;
  missing: string[];
}

const counted = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

// 'Exported 4 documents, 1 research file, 2 images to "Owls (Tavlen export 2025-03-14)"', with
// what was missing counted after it.
export function exportSummaryText(summary: ExportSummary): string {
  const counts = [counted(summary.documents, 'document')];
  if (summary.files !== 0) counts.push(counted(summary.files, 'research file'));
  if (summary.images !== 0) counts.push(counted(summary.images, 'image'));
  const missing = summary.missing.length > 0 ? ` (${summary.missing.length} missing from the project and skipped)` : '';
  return `Exported ${counts.join(', ')} to "${lastPart(summary.folder)}"${missing}`;
}

// The last component of a path ("" for none).
export function lastPart(path: string): string {
  const parts = path.split(/[\\/]/).filter((p) => p !== '');
  return parts.at(-1) ?? '';
}

// The e-book stores and the DOCX flavours, each with the name the dialog shows.
export const EPUB_TARGETS: readonly { id: EpubTarget; label: string }[] = [
  { id: 'generic', label: 'Generic' },
  { id: 'apple', label: 'Apple' },
  { id: 'kindle', label: 'Kindle' },
  { id: 'kobo', label: 'Kobo' },
];
export const DOCX_VARIANTS: readonly { id: DocxVariant; label: string }[] = [
  { id: 'word', label: 'Word' },
  { id: 'indesign', label: 'InDesign' },
];

function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function flag(value: unknown, fallback: boolean): boolean {
  return typeof value === 'boolean' ? value : fallback;
}

// Reads kept settings; anything missing, unknown or of the wrong type takes its default, so an
// older or damaged text never stops the dialog from opening.
export function readExportSettings(text: string | null | undefined): ExportSettings {
  let value: Record<string, unknown> = {};
  try {
    const parsed: unknown = text ? JSON.parse(text) : {};
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) value = parsed as Record<string, unknown>;
  } catch {
    value = {};
  }
  const d = DEFAULT_EXPORT_SETTINGS;
  return {
    format: oneOf(value.format, FORMATS.map((f) => f.id), d.format),
    epubTarget: oneOf(value.epubTarget, EPUB_TARGETS.map((t) => t.id), d.epubTarget),
    docxVariant: oneOf(value.docxVariant, DOCX_VARIANTS.map((v) => v.id), d.docxVariant),
    manuscriptFormat: flag(value.manuscriptFormat, d.manuscriptFormat),
    paperSize: value.paperSize === 'letter' || value.paperSize === 'a4' ? value.paperSize : null,
    includeToc: flag(value.includeToc, d.includeToc),
    scenesOnNewPage: flag(value.scenesOnNewPage, d.scenesOnNewPage),
    omitStruckText: flag(value.omitStruckText, d.omitStruckText),
    wholeProject: flag(value.wholeProject, d.wholeProject),
  };
}

// The book's particulars as the export prints them: those of the book's style but the cover and ISBN.
export type CompileMeta = Omit<BookMetadata, 'cover_image_path' | 'isbn'>;

export interface CompileRequest {
  format: ExportFormat;
  target: EpubTarget | 'print';
  output_path: string;
  metadata: CompileMeta;
  options: {
    scenes_on_new_page: boolean;
    include_toc: boolean;
    manuscript_format: boolean;
    paper_size: PaperSize;
    omit_struck_text: boolean;
    // The web pictures left out rather than downloaded (the author chose not to wait for them).
    skip_web_pictures?: boolean;
    // With skip_web_pictures: the web pictures the dialog's check could not fetch, each address
    // with the check's reason, for the export's warning to say the same.
    web_picture_failures?: Record<string, string>;
  };
  docx_variant: DocxVariant;
  // null: the whole Draft.
  include_ids: string[] | null;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');

// The book's particulars as the export prints them: a blank language is English, and a book is
// fiction unless it says otherwise.
export function compileMeta(book: Partial<BookMetadata> | null | undefined): CompileMeta {
  const b = book ?? {};
  return {
    title: text(b.title),
    subtitle: text(b.subtitle),
    author: text(b.author),
    publisher: text(b.publisher),
    language: text(b.language).trim() || 'en',
    year: text(b.year),
    is_fiction: typeof b.is_fiction === 'boolean' ? b.is_fiction : true,
    author_photo_path: text(b.author_photo_path),
    contact_info: text(b.contact_info),
  };
}

export interface RequestInput {
  settings: ExportSettings;
  book: Partial<BookMetadata> | null | undefined;
  outputPath: string;
  // The ticked Draft documents in binder order; null when every one is ticked.
  includeIds: string[] | null;
  // The system's paper size, used when the settings name none.
  defaultPaperSize: PaperSize;
}

export function buildCompileRequest({ settings, book, outputPath, includeIds, defaultPaperSize }: RequestInput): CompileRequest {
  const docx = settings.format === 'docx';
  return {
    format: settings.format,
    target: settings.format === 'epub' ? settings.epubTarget : settings.format === 'docx' ? 'generic' : 'print',
    output_path: outputPath,
    metadata: compileMeta(book),
    options: {
      scenes_on_new_page: settings.scenesOnNewPage,
      include_toc: settings.includeToc,
      manuscript_format: docx && settings.manuscriptFormat,
      paper_size: settings.paperSize ?? defaultPaperSize,
      omit_struck_text: settings.omitStruckText,
    },
    docx_variant: docx ? settings.docxVariant : 'word',
    include_ids: includeIds,
  };
}

// The file name the save dialog proposes: the title without the characters file systems refuse,
// else "Untitled" ("export" for Markdown and plain text), with the format's extension.
export function exportFileName(title: string, format: ExportFormat): string {
  return `${fileStem(title, isTextFormat(format) ? 'export' : 'Untitled')}.${FORMATS.find((f) => f.id === format)!.extension}`;
}

// A title as a file name's stem: without the characters file systems refuse, else `fallback`.
export function fileStem(title: string, fallback: string): string {
  return title.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, ' ').replace(/\s+/g, ' ').trim().replace(/^\.+/, '') || fallback;
}

export function exportFilter(format: ExportFormat): { name: string; extensions: string[] } {
  const row = FORMATS.find((f) => f.id === format)!;
  return { name: row.filter, extensions: [row.extension] };
}

// The folder of a chosen file, for "Show in Folder".
export function folderOf(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut > 0 ? path.slice(0, cut) : cut === 0 ? '/' : '.';
}

interface TreeDoc {
  id: string;
  parent_id?: string | null;
  position?: number;
}

// Whether a document inside the Draft holds struck-through text (a "strike" mark in its content).
export function draftHasStruckText(docs: (TreeDoc & { content?: unknown })[], draftId: string): boolean {
  const struck = (content: unknown) => typeof content === 'string' && /"type"\s*:\s*"strike"/.test(content);
  const walk = (parent: string): boolean =>
    docs.some((d) => (d.parent_id ?? null) === parent && (struck(d.content) || walk(d.id)));
  return walk(draftId);
}

// The unticked documents after a tick of `id` in the contents list: unticking leaves the document
// out (and all inside it); ticking takes it back with its whole subtree, even parts of it that were
// unticked before.
export function afterTick(docs: TreeDoc[], unticked: ReadonlySet<string>, id: string, ticked: boolean): ReadonlySet<string> {
  const next = new Set(unticked);
  if (!ticked) return next.add(id);
  const clear = (at: string) => {
    next.delete(at);
    for (const kid of docs) if ((kid.parent_id ?? null) === at) clear(kid.id);
  };
  clear(id);
  return next;
}

// The ticked documents under the Draft in binder order. An unticked document leaves out
// everything inside it.
export function tickedIds(docs: TreeDoc[], draftId: string, unticked: ReadonlySet<string>): string[] {
  const ids: string[] = [];
  const walk = (parent: string) => {
    const kids = docs.filter((d) => (d.parent_id ?? null) === parent).sort((a, b) => (a.position ?? 0) - (b.position ?? 0));
    for (const kid of kids) {
      if (unticked.has(kid.id)) continue;
      ids.push(kid.id);
      walk(kid.id);
    }
  };
  walk(draftId);
  return ids;
}

// The ticked documents, or null when nothing under the Draft is unticked.
export function includedIds(docs: TreeDoc[], draftId: string, unticked: ReadonlySet<string>): string[] | null {
  const ids = tickedIds(docs, draftId, unticked);
  const underDraft = tickedIds(docs, draftId, new Set());
  return ids.length === underDraft.length ? null : ids;
}
