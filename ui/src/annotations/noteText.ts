// The rich text of footnotes and captions as their popovers read and write it: TipTap JSON text
// (anything else read as HTML), the caption known only as plain text, and link addresses.
import type { JSONContent } from '@tiptap/core';
import { captionDocument } from '../editor/schema/image';
import { normaliseLinkAddress } from '../editor/toolbar/toolbarState';

// The text of an empty note: one empty paragraph.
export const EMPTY_NOTE_DOC: JSONContent = { type: 'doc', content: [{ type: 'paragraph' }] };

function parsedDocument(text: unknown): JSONContent | null {
  if (typeof text !== 'string') return null;
  try {
    const value = JSON.parse(text);
    return value && typeof value === 'object' && value.type === 'doc' ? (value as JSONContent) : null;
  } catch {
    return null;
  }
}

// What the mini editor opens with: the JSON document, else the text as HTML, else an empty note.
export function noteContentToLoad(text: unknown): JSONContent | string {
  const parsed = parsedDocument(text);
  if (parsed) return parsed;
  if (typeof text === 'string' && text.trim()) return text;
  return EMPTY_NOTE_DOC;
}

// A caption's rich text: its JSON when it parses as a document, else one paragraph of the plain
// caption, else an empty note.
export function captionToLoad(captionContent: unknown, caption: unknown): JSONContent {
  const loaded = captionDocument(captionContent, caption) as JSONContent;
  return loaded.content?.length ? loaded : EMPTY_NOTE_DOC;
}

// A typed link address as stored (as `normaliseLinkAddress` gives it); null when empty, which
// removes the link.
export function linkHref(address: string): string | null {
  return address.trim() ? normaliseLinkAddress(address) : null;
}
