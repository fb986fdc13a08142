// The beta readers' copy: which Draft documents go to readers, how many chapters that is, and the
// Word request the hand-off (and the saved readers' copy) sends.
import type { Doc } from '../app/documents';
import { childrenOf } from '../app/documents';
import { SPECIAL_PAGE_TYPES } from '../app/appState';
import type { BookMetadata, ProjectStyleConfig } from '../style/styleConfig';
import { buildCompileRequest, fileStem, type CompileRequest, type ExportSettings, type PaperSize } from './compileRequest';

// Readers get the story: no title page, contents or other front and back matter.
const NOT_FOR_READERS = new Set<string>(SPECIAL_PAGE_TYPES);

// The most chapters the service's stand takes in one book.
export const MAX_READER_CHAPTERS = 200;

// The Draft's documents for readers in tree order, parents before their children; with
// `ticked` (null: the whole Draft) only those ticked. Children of a left-out document still count.
export function readersDocuments(docs: Doc[], draftId: string, ticked: readonly string[] | null): Doc[] {
  const chosen = ticked ? new Set(ticked) : null;
  const out: Doc[] = [];
  const walk = (parent: string) => {
    for (const doc of childrenOf(docs, parent)) {
      if (!NOT_FOR_READERS.has(doc.doc_type ?? '') && (!chosen || chosen.has(doc.id))) out.push(doc);
      walk(doc.id);
    }
  };
  walk(draftId);
  return out;
}

export function chapterCount(docs: Doc[]): number {
  return docs.filter((d) => d.doc_type === 'chapter').length;
}

// Why the copy cannot go, or null when it can.
export function readersRefusal(docs: Doc[]): string | null {
  if (docs.length === 0) return 'Nothing to share: the Draft has no chapters for readers yet.';
  const chapters = chapterCount(docs);
  if (chapters > MAX_READER_CHAPTERS) {
    return `Tavlen World's stand holds up to ${MAX_READER_CHAPTERS} chapters, and this has ${chapters}. Tick part of the book in Contents and share that.`;
  }
  return null;
}

export interface ReadersRequestInput {
  settings: ExportSettings;
  book: Partial<BookMetadata> | null | undefined;
  style: ProjectStyleConfig | null;
  projectMode: string;
  documents: Doc[];
  outputPath: string;
  defaultPaperSize: PaperSize;
}

// A Word request for readers: the chosen documents always listed, no contents page, no
// manuscript form, the current style as it is.
export function readersRequest({ settings, book, style, projectMode, documents, outputPath, defaultPaperSize }: ReadersRequestInput) {
  const base: CompileRequest = buildCompileRequest({
    settings: { ...settings, format: 'docx', docxVariant: 'word', manuscriptFormat: false, includeToc: false },
    book,
    outputPath,
    includeIds: documents.map((d) => d.id),
    defaultPaperSize,
  });
  return {
    ...base,
    theme_id: 'active',
    options: { ...base.options, project_mode: projectMode },
    overrides: {},
    theme_config: style,
    project_images_dir: null,
    indesign_style_map: null,
  };
}

// "{title} (for readers).docx", "export" standing in for a missing title.
export function readersFileName(title: string | null | undefined): string {
  return `${fileStem(title ?? '', 'export')} (for readers).docx`;
}
