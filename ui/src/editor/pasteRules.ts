// The rules of pasted text that need no editor: the copy record, where an incoming text comes from,
// and the clean-up of pasted text and HTML.

export const COPY_RECORD_KEY = 'tavlen:copied-from-the-book';

export type IncomingClass = 'outside' | 'typed' | 'pasted';

export interface CopyRecord {
  text: string;
  pasted: boolean;
}

function squeeze(text: string): string {
  return text.replace(/\s+/gu, '');
}

// Remembers the last selection copied, cut or dragged out of any editor. Storage errors are ignored.
export function recordCopy(text: string, pasted: boolean, storage: Storage | undefined = globalThis.localStorage): void {
  try {
    storage?.setItem(COPY_RECORD_KEY, JSON.stringify({ text: squeeze(text), pasted }));
  } catch {
    // a full or missing storage only costs the distinction of copied text
  }
}

export function readCopyRecord(storage: Storage | undefined = globalThis.localStorage): CopyRecord | null {
  const raw = storage?.getItem(COPY_RECORD_KEY);
  if (raw == null) return null;
  try {
    const parsed = JSON.parse(raw);
    if (parsed && typeof parsed === 'object' && typeof parsed.text === 'string') {
      return { text: parsed.text, pasted: parsed.pasted === true };
    }
  } catch {
    // not JSON: the raw value is the text
  }
  return { text: raw, pasted: false };
}

// The marker ProseMirror puts on HTML it copied itself.
export function hasSliceMarker(html: string): boolean {
  return /\sdata-pm-slice\s*=/.test(html);
}

// Where an incoming text comes from: outside the book, typed text copied inside it, or pasted text
// copied inside it.
export function classifyIncoming(
  text: string,
  html: string,
  storage: Storage | undefined = globalThis.localStorage,
): IncomingClass {
  let record: CopyRecord | null;
  try {
    record = readCopyRecord(storage);
  } catch {
    return hasSliceMarker(html) ? 'typed' : 'outside';
  }
  if (!record || !record.text || record.text !== squeeze(text)) return 'outside';
  return record.pasted ? 'pasted' : 'typed';
}

// Plain text: runs of spaces, tabs and no-break spaces become one space; remaining tabs spaces.
export function cleanPlainText(text: string): string {
  return text.replace(/[ \t\u00a0]{2,}/g, ' ').replace(/\t/g, ' ');
}

// HTML: the same clean-up in the text between tags, after no-break space entities become spaces.
export function cleanHtml(html: string): string {
  const spaced = html.replace(/&nbsp;|&#160;|&#xa0;/gi, ' ');
  return spaced.replace(/(^|>)([^<]*)/g, (_all, open: string, text: string) => open + cleanPlainText(text));
}

// HTML with its tags replaced by spaces, "&nbsp;" by a space, trimmed.
export function stripHtml(html: string): string {
  return html.replace(/<[^>]*>/g, ' ').replace(/&nbsp;/gi, ' ').trim();
}

// Lines of text pasted without HTML: split at CR LF, CR or LF.
export function splitLines(text: string): string[] {
  return text.split(/\r\n|\r|\n/);
}

const PICTURE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'avif', 'bmp', 'tif', 'tiff', 'heic', 'heif'];
export const INSERTABLE_PICTURES = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'avif'];

// Whether a dropped file is a picture, by its type or its name.
export function isPictureFile(file: { type: string; name: string }): boolean {
  if (file.type.startsWith('image/')) return true;
  const ext = file.name.toLowerCase().split('.').pop() ?? '';
  return file.name.includes('.') && PICTURE_EXTENSIONS.includes(ext);
}

// The extension a dropped picture is stored under: its name's, else its MIME subtype's, else png.
export function droppedPictureExtension(file: { type: string; name: string }): string {
  if (file.name.includes('.')) {
    const ext = file.name.split('.').pop()!.toLowerCase();
    if (ext) return ext;
  }
  const subtype = file.type.split('/')[1]?.split('+')[0]?.toLowerCase();
  if (subtype) return subtype === 'jpeg' ? 'jpg' : subtype;
  return 'png';
}
