// Where the caret of a document's editor stands, for the views that follow it: the inspector's
// preview turns to the page that shows it. The editor only notes the document and the position;
// a view that follows works out the paragraph from them when it needs it.
import type { Node as PmNode } from '@tiptap/pm/model';
import { create } from 'zustand';

export interface Caret {
  docId: string;
  doc: PmNode;
  pos: number;
}

export const caretStore = create<{ caret: Caret | null }>()(() => ({ caret: null }));

export function noteCaret(docId: string, doc: PmNode, pos: number): void {
  caretStore.setState({ caret: { docId, doc, pos } });
}

// The editor of `docId` has gone: its caret no longer stands anywhere.
export function forgetCaret(docId: string): void {
  if (caretStore.getState().caret?.docId === docId) caretStore.setState({ caret: null });
}

// The caret's paragraph as a reader's page can look it up in the laid-out book: its text as
// letters and digits only (the typesetting changes quotes, dashes and spaces), how many paragraphs
// before it read the same, and how far into it the caret stands (0 to 1).
export interface CaretParagraph {
  key: string;
  nth: number;
  share: number;
}

// The first letters of a paragraph are enough to tell it from its neighbours.
const KEY_LENGTH = 80;

export function paragraphKey(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, '')
    .slice(0, KEY_LENGTH);
}

// An empty paragraph is found by the last paragraph with text before it, at its end.
export function caretParagraph(doc: PmNode, pos: number): CaretParagraph | null {
  const at = doc.resolve(Math.max(0, Math.min(pos, doc.content.size)));
  let target: { key: string; start: number; share: number } | null = null;
  if (at.parent.isTextblock) {
    const key = paragraphKey(at.parent.textContent);
    const length = at.parent.content.size;
    if (key) target = { key, start: at.start(), share: length > 0 ? at.parentOffset / length : 0 };
  }
  const keys: { key: string; start: number }[] = [];
  doc.nodesBetween(0, at.pos, (node, start) => {
    if (!node.isTextblock) return true;
    const key = paragraphKey(node.textContent);
    if (key) keys.push({ key, start: start + 1 });
    return false;
  });
  if (!target) {
    const last = keys.at(-1);
    if (!last) return null;
    target = { ...last, share: 1 };
  }
  const found = target;
  const nth = keys.filter((k) => k.key === found.key && k.start < found.start).length;
  return { key: found.key, nth, share: found.share };
}
