// Picture names and addresses: the project's picture folder, stored picture names, the address a
// picture is shown from, and the src of pictures read from HTML.
import { convertFileSrc } from '../app/bridge';
import { emit } from '../app/events';

// A stored picture's file name: a UUID or 64 hexadecimal digits, a dot and an extension.
const STORED_NAME = /^(?:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{64})\.[a-z0-9]+$/i;

// The picture addresses that earlier versions wrote into documents.
const OLD_PICTURE_SCHEME = 'tavlen-image://';
const ASSET_SCHEME = 'tavlen-asset://';

let imagesDir: string | null = null;

export function isStoredPictureName(name: string): boolean {
  return STORED_NAME.test(name);
}

// Sets the project's picture folder (from "get_images_dir_path"); pictures on show reload from it.
export function setImagesDirPath(path: string | null): void {
  const next = path ? path.replace(/\\/g, '/') : null;
  if (next === imagesDir) return;
  imagesDir = next;
  emit('images-dir-changed', { path: next });
}

export function imagesDirPath(): string | null {
  return imagesDir;
}

// The address a picture is shown from: a stored name through the shell's local-file address of
// the picture folder, anything else as it stands.
export function displayAddress(src: string | null | undefined): string {
  if (!src) return '';
  if (isStoredPictureName(src) && imagesDir) return convertFileSrc(`${imagesDir.replace(/\/+$/, '')}/${src}`);
  return src;
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

// The src of a picture read from HTML: addresses that point into the picture folder become the
// stored name again.
export function normalisePictureSrc(src: string): string {
  if (src.startsWith(OLD_PICTURE_SCHEME)) {
    const rest = src.slice(OLD_PICTURE_SCHEME.length);
    return rest.startsWith('localhost/') ? rest.slice('localhost/'.length) : rest;
  }
  if (src.startsWith(ASSET_SCHEME) || /^https?:/i.test(src) || /[/\\]/.test(src)) {
    const decoded = safeDecode(src.split(/[?#]/)[0]);
    const last = decoded.split(/[/\\]/).pop() ?? '';
    if (isStoredPictureName(last)) return last;
  }
  return src;
}

// The size of a bare pasted picture from its width in percent.
export function sizeFromWidthStyle(width: string): string {
  const match = /^\s*([\d.]+)\s*%\s*$/.exec(width);
  if (!match) return 'xl';
  const pct = parseFloat(match[1]);
  if (pct <= 30) return 's';
  if (pct <= 55) return 'm';
  if (pct <= 80) return 'l';
  return 'xl';
}

// A picture's extension from a MIME type: "image/jpeg" gives "jpg", "image/svg+xml" gives "svg".
export function extensionFromMime(mime: string | null | undefined): string {
  const subtype = (mime ?? '').split('/')[1]?.split('+')[0]?.toLowerCase();
  if (!subtype) return 'png';
  return subtype === 'jpeg' ? 'jpg' : subtype;
}
