// Citation sources as the interface edits them: the record, its types and fields with their labels,
// the texts made from a source (list label, citation label), the search filter, the ids given to
// new sources and the sentence that reports an import.

export interface CitationSource {
  id: string;
  source_type: string;
  title: string;
  authors: string[];
  editors: string[];
  translators: string[];
  year: string;
  container_title: string;
  publisher: string;
  publisher_place: string;
  volume: string;
  issue: string;
  pages: string;
  edition: string;
  doi: string;
  isbn: string;
  url: string;
  accessed: string;
  genre: string;
  organization: string;
  note: string;
  include_uncited: boolean;
}

export type ListField = 'authors' | 'editors' | 'translators';
export type TextField = Exclude<keyof CitationSource, 'id' | 'source_type' | 'include_uncited' | ListField>;
export type SourceField = ListField | TextField;

export const LIST_FIELDS: readonly ListField[] = ['authors', 'editors', 'translators'];

export function isListField(field: SourceField): field is ListField {
  return (LIST_FIELDS as readonly string[]).includes(field);
}

export function blankSource(): CitationSource {
  return {
    id: '',
    source_type: 'book',
    title: '',
    authors: [],
    editors: [],
    translators: [],
    year: '',
    container_title: '',
    publisher: '',
    publisher_place: '',
    volume: '',
    issue: '',
    pages: '',
    edition: '',
    doi: '',
    isbn: '',
    url: '',
    accessed: '',
    genre: '',
    organization: '',
    note: '',
    include_uncited: false,
  };
}

export const FIELD_LABELS: Record<SourceField, string> = {
  authors: 'Author(s)',
  editors: 'Editor(s)',
  translators: 'Translator(s)',
  title: 'Title',
  year: 'Year',
  container_title: 'Journal / book / site',
  publisher: 'Publisher',
  publisher_place: 'Place',
  volume: 'Volume',
  issue: 'Issue',
  pages: 'Pages',
  edition: 'Edition',
  doi: 'DOI',
  isbn: 'ISBN',
  url: 'URL',
  accessed: 'Accessed',
  genre: 'Type',
  organization: 'Institution',
  note: 'Note',
};

export interface SourceType {
  value: string;
  label: string;
  fields: readonly SourceField[];
}

// The types offered, in order, each with the fields its form shows.
export const SOURCE_TYPES: readonly SourceType[] = [
  { value: 'book', label: 'Book', fields: ['authors', 'title', 'year', 'publisher', 'publisher_place', 'edition', 'isbn'] },
  { value: 'article-journal', label: 'Journal article', fields: ['authors', 'title', 'year', 'container_title', 'volume', 'issue', 'pages', 'doi'] },
  { value: 'chapter', label: 'Book chapter', fields: ['authors', 'title', 'year', 'container_title', 'editors', 'publisher', 'pages'] },
  { value: 'webpage', label: 'Website', fields: ['authors', 'title', 'year', 'container_title', 'url', 'accessed'] },
  { value: 'thesis', label: 'Thesis / dissertation', fields: ['authors', 'title', 'year', 'genre', 'organization', 'publisher_place'] },
  { value: 'report', label: 'Report', fields: ['authors', 'title', 'year', 'organization', 'genre', 'url'] },
  { value: 'article-newspaper', label: 'Newspaper / magazine', fields: ['authors', 'title', 'year', 'container_title', 'pages', 'url'] },
  { value: 'paper-conference', label: 'Conference paper', fields: ['authors', 'title', 'year', 'container_title', 'publisher_place', 'pages'] },
  { value: 'interview', label: 'Interview', fields: ['authors', 'title', 'year', 'note'] },
  { value: 'video', label: 'Film / video', fields: ['authors', 'title', 'year', 'publisher', 'url'] },
];

// The further fields behind "+ More fields", in order.
const FURTHER_FIELDS: readonly SourceField[] = [
  'editors',
  'translators',
  'container_title',
  'publisher',
  'publisher_place',
  'volume',
  'issue',
  'pages',
  'edition',
  'doi',
  'isbn',
  'url',
  'accessed',
  'genre',
  'organization',
  'note',
];

// A type not in the list shows the fields of a book.
export function typeFields(type: string): readonly SourceField[] {
  return (SOURCE_TYPES.find((t) => t.value === type) ?? SOURCE_TYPES[0]).fields;
}

export function furtherFields(type: string): SourceField[] {
  const shown = typeFields(type);
  return FURTHER_FIELDS.filter((field) => !shown.includes(field));
}

// One name per line: lines trimmed, empty ones dropped.
export function namesFromText(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

// The family part of a name: its text before the first comma.
export function familyPart(name: string): string {
  return name.split(',')[0].trim();
}

function leadFamily(source: CitationSource): string {
  const first = source.authors[0] ?? source.editors[0];
  return first === undefined ? '' : familyPart(first);
}

// The label of a source in lists and confirmations: "Le Guin — The Dispossessed (1974)".
export function displayLabel(source: CitationSource): string {
  const title = source.title || '(untitled)';
  const year = source.year ? ` (${source.year})` : '';
  const family = leadFamily(source);
  return family ? `${family} — ${title}${year}` : `${title}${year}`;
}

// The label a citation node stores and shows: "Le Guin 1974".
export function citationLabel(source: CitationSource): string {
  const joined = [leadFamily(source), source.year].filter(Boolean).join(' ');
  return joined || source.title || '(untitled)';
}

export function filterSources(sources: readonly CitationSource[], query: string): CitationSource[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...sources];
  return sources.filter((s) =>
    [s.title, s.year, s.container_title, s.publisher, ...s.authors, ...s.editors].join(' ').toLowerCase().includes(q),
  );
}

// The id of a source the author creates: family name (or first word of the title) in ASCII letters
// and digits, then the year's first four digits or "nd"; a taken id gets "-2" to "-9999", and past
// that the time in milliseconds.
export function newSourceId(source: CitationSource, taken: readonly CitationSource[], now: () => number = Date.now): string {
  const raw = source.authors.length > 0 ? familyPart(source.authors[0]) : source.title.trim().split(/\s+/)[0] || 'source';
  const base = raw.toLowerCase().replace(/[^a-z0-9]/g, '') || 'source';
  const year = /\d{4}/.exec(source.year)?.[0] ?? 'nd';
  const candidate = base + year;
  const ids = new Set(taken.map((s) => s.id));
  if (!ids.has(candidate)) return candidate;
  for (let n = 2; n <= 9999; n++) {
    if (!ids.has(`${candidate}-${n}`)) return `${candidate}-${n}`;
  }
  return `${candidate}-${now()}`;
}

export interface ImportCounts {
  added: number;
  updated: number;
}

// A source's JSON text with its keys in field order, however the object was built or carried, so
// that two texts differ only when a value does.
export function sourceText(source: CitationSource): string {
  const blank = blankSource();
  return JSON.stringify(Object.fromEntries(Object.keys(blank).map((key) => [key, source[key as keyof CitationSource] ?? blank[key as keyof CitationSource]])));
}

// Compares the library before an import with the merged list the import answered.
export function countImport(before: readonly CitationSource[], after: readonly CitationSource[]): ImportCounts {
  const known = new Map(before.map((s) => [s.id, sourceText(s)]));
  let added = 0;
  let updated = 0;
  for (const source of after) {
    const was = known.get(source.id);
    if (was === undefined) added++;
    else if (was !== sourceText(source)) updated++;
  }
  return { added, updated };
}

export function importNotice({ added, updated }: ImportCounts): string {
  const parts: string[] = [];
  if (added > 0) parts.push(`added ${added} source${added === 1 ? '' : 's'}`);
  if (updated > 0) parts.push(`updated ${updated}`);
  if (parts.length === 0) return 'Your library is already up to date.';
  const text = parts.join(', ');
  return `${text[0].toUpperCase()}${text.slice(1)}.`;
}

// The form's only refusal.
export const MISSING_TITLE_AND_AUTHOR = 'Give the source at least a title or an author.';

export function lacksTitleAndAuthor(source: CitationSource): boolean {
  return source.title.trim() === '' && source.authors.length === 0;
}

// "cited 1 time", "cited 3 times".
export function timesText(count: number): string {
  return `${count} time${count === 1 ? '' : 's'}`;
}
