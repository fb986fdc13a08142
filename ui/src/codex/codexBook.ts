// The codex book that the codex exports print: one entry's sheet or the whole story bible, built
// from the codex lists; the export file's name; and the formats the window offers, each with its
// command.
import { saveFileDialog } from '../app/bridge';
import { codexCommands } from './commands';
import type { CodexState } from './codexStore';
import { entriesInSidebarOrder, entryAliases, fieldText, kindLabel, mediaList } from './entryLists';
import type { CodexEntry } from './records';
import { entryChoice } from './typeOptions';

export interface SheetField {
  label: string;
  value: string;
  long: boolean;
}

export interface SheetGroup {
  title: string;
  fields: SheetField[];
}

export interface SheetAppearance {
  name: string;
  count: number;
}

export interface SheetEntry {
  name: string;
  section: string;
  role: string;
  role_color: string;
  summary: string;
  description: string;
  aliases: string[];
  portrait: string | null;
  identity: SheetField[];
  groups: SheetGroup[];
  gallery: string[];
  appears_in: SheetAppearance[];
}

export interface CodexBook {
  title: string;
  subtitle: string;
  entries: SheetEntry[];
  front_matter: boolean;
  // Filled in by the back end.
  project_root: '';
}

export type CodexLists = Pick<
  CodexState,
  'codexEntries' | 'codexSections' | 'codexTypeOptions' | 'codexEntrySections' | 'codexEntryFields'
>;

// Where each entry is named in the Draft, by entry id; none until mentions are counted.
export type Appearances = ReadonlyMap<string, SheetAppearance[]>;

export function sheetEntry(entry: CodexEntry, lists: CodexLists, appearsIn: SheetAppearance[] = []): SheetEntry {
  const chip = entryChoice(entry, lists.codexTypeOptions);
  const chipText = chip?.text ?? '';
  const identity: SheetField[] = [];
  for (const [key, label] of [
    ['age', 'Age'],
    ['category', 'Category'],
  ] as const) {
    const value = fieldText(entry, key);
    if (value.trim() && value !== chipText) identity.push({ label, value, long: false });
  }
  const byPosition = <T extends { position: number }>(list: T[]) => [...list].sort((a, b) => a.position - b.position);
  const groups = byPosition(lists.codexEntrySections.filter((s) => s.entry_id === entry.id))
    .map((section) => ({
      title: section.title,
      fields: byPosition(lists.codexEntryFields.filter((f) => f.section_id === section.id))
        .map((f) => ({ label: f.label, value: fieldText(entry, f.id), long: f.field_type === 'textarea' }))
        .filter((f) => f.value.trim() !== ''),
    }))
    .filter((g) => g.fields.length > 0);
  return {
    name: entry.name,
    section: lists.codexSections.find((s) => s.id === entry.entry_type)?.name ?? kindLabel(entry.entry_type, lists.codexSections),
    role: chipText,
    role_color: chip?.color ?? '',
    summary: fieldText(entry, 'summary'),
    description: fieldText(entry, 'notes'),
    aliases: entryAliases(entry),
    portrait: entry.portrait_path,
    identity,
    groups,
    gallery: mediaList(fieldText(entry, 'media')),
    appears_in: appearsIn,
  };
}

// One entry's sheet.
export function sheetBook(title: string, entry: CodexEntry, lists: CodexLists, appearances: Appearances = new Map()): CodexBook {
  return {
    title,
    subtitle: '',
    entries: [sheetEntry(entry, lists, appearances.get(entry.id))],
    front_matter: false,
    project_root: '',
  };
}

// Every entry, in sidebar order, after a title block.
export function storyBibleBook(title: string, lists: CodexLists, appearances: Appearances = new Map()): CodexBook {
  const entries = entriesInSidebarOrder(lists.codexEntries, lists.codexSections);
  return {
    title,
    subtitle: entries.length === 1 ? '1 entry' : `${entries.length} entries`,
    entries: entries.map((e) => sheetEntry(e, lists, appearances.get(e.id))),
    front_matter: true,
    project_root: '',
  };
}

// A file name from a text: no characters that file systems refuse, white space single, at most 80
// characters; "Codex Entry" when nothing remains.
export function exportFileName(text: string): string {
  const clean = [...text.replace(/[\\/:*?"<>|]/g, '').replace(/\s+/g, ' ').trim()].slice(0, 80).join('');
  return clean || 'Codex Entry';
}

export interface CodexExportFormat {
  key: 'pdf' | 'docx' | 'markdown';
  sheetLabel: string;
  sheetNote: string;
  bibleLabel: string;
  bibleNote: string;
  extension: string;
  filterName: string;
  run: (outputPath: string, book: CodexBook) => Promise<null>;
}

// The formats offered, each shown once its export command exists.
export const CODEX_EXPORT_FORMATS: readonly CodexExportFormat[] = [
  {
    key: 'pdf',
    sheetLabel: 'Sheet (PDF)',
    sheetNote: 'to share or print',
    bibleLabel: 'Story bible (PDF)',
    bibleNote: 'every entry, with a contents page',
    extension: 'pdf',
    filterName: 'PDF',
    run: codexCommands.exportCodexPdf,
  },
  {
    key: 'docx',
    sheetLabel: 'Sheet (Word)',
    sheetNote: 'to write on',
    bibleLabel: 'Story bible (Word)',
    bibleNote: 'every entry, editable',
    extension: 'docx',
    filterName: 'Word Document',
    run: codexCommands.exportCodexDocx,
  },
  {
    key: 'markdown',
    sheetLabel: 'Sheet (Markdown)',
    sheetNote: 'plain text, for a wiki or your notes',
    bibleLabel: 'Story bible (Markdown)',
    bibleNote: 'every entry, plain text',
    extension: 'md',
    filterName: 'Markdown',
    run: codexCommands.exportCodexMarkdown,
  },
];

// Asks where to save the book and exports it there; false when the dialog was closed.
export async function exportCodexBook(format: CodexExportFormat, fileName: string, book: CodexBook): Promise<boolean> {
  const path = await saveFileDialog({
    chooser: 'export',
    defaultName: `${fileName}.${format.extension}`,
    filters: [{ name: format.filterName, extensions: [format.extension] }],
  });
  if (!path) return false;
  await format.run(path, book);
  return true;
}
