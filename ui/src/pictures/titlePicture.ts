// The picture column of a document's page: which documents have one, the titles of its buttons
// for each kind of page, and where a dropped picture file lies.

export type PictureKind = 'chapter' | 'title_page' | 'part' | 'full_page_image';

const KINDS: readonly string[] = ['chapter', 'title_page', 'part', 'full_page_image'];

// The document types whose page shows the picture column.
export function pictureKind(docType: unknown): PictureKind | null {
  return typeof docType === 'string' && KINDS.includes(docType) ? (docType as PictureKind) : null;
}

export interface ColumnTitles {
  // The add button's title while the page has no picture.
  add: string;
  // The picture's alternative text, and the titles of the picture (replace) and remove buttons.
  alt: string;
  replace: string;
  remove: string;
}

const ADD_TITLES: Record<PictureKind, string> = {
  chapter: 'Add chapter image',
  title_page: 'Upload a full-page cover image, replacing the title page in exported PDFs and ebooks',
  part: 'Upload a full-bleed image for this part divider page',
  full_page_image: 'Choose the picture for this page',
};

export function columnTitles(kind: PictureKind): ColumnTitles {
  if (kind === 'chapter')
    return { add: ADD_TITLES.chapter, alt: 'Chapter image', replace: 'Click to replace image', remove: 'Remove image' };
  return { add: ADD_TITLES[kind], alt: 'Cover image', replace: 'Click to replace cover image', remove: 'Remove cover image' };
}

// The stored name shown: an empty name counts as no picture.
export function shownTitlePicture(path: unknown): string | null {
  return typeof path === 'string' && path ? path : null;
}

// The first local file path of a drop's address list ("text/uri-list": one address a line,
// comment lines beginning with "#"), or null when it carries none.
export function droppedFilePath(uriList: string | null | undefined): string | null {
  for (const raw of (uriList ?? '').split(/\r?\n/)) {
    const line = raw.trim();
    if (!line || line.startsWith('#')) continue;
    if (!/^file:\/\//i.test(line)) continue;
    const rest = line.slice('file://'.length);
    // "file:///home/a.png" and "file://localhost/home/a.png" both name /home/a.png.
    const path = rest.startsWith('/') ? rest : rest.slice(rest.indexOf('/'));
    if (!path.startsWith('/')) continue;
    try {
      return decodeURIComponent(path);
    } catch {
      return path;
    }
  }
  return null;
}

// Whether a drop carries a picture file.
export function hasPictureFile(files: ArrayLike<{ type: string }>): boolean {
  for (let i = 0; i < files.length; i++) if (files[i].type.startsWith('image/')) return true;
  return false;
}
