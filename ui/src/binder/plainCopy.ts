// "Copy as Plain Text" in the continuous view: which documents a selection copies, in which order,
// and the text and message that result.
import { documentsUnder, draftOrder, isContainerKind, type Doc, type Roots } from './tree';

export { documentsUnder };

// The Draft order followed by the Research tree taken the same way.
export function binderOrder(docs: Doc[], roots: Roots): string[] {
  return [...draftOrder(docs, roots.draftId), ...draftOrder(docs, roots.researchId)];
}

// A selection's documents to copy: chapters and parts with everything under them, folders with
// everything under them but not themselves, anything else by itself; notes dropped; binder order.
export function documentsToCopy(docs: Doc[], ids: string[], roots: Roots): Doc[] {
  const chosen = new Map<string, Doc>();
  for (const id of ids) {
    const doc = docs.find((d) => d.id === id);
    if (!doc) continue;
    const taken = isContainerKind(doc.doc_type) ? documentsUnder(docs, id) : [doc];
    for (const d of taken) if (d.doc_type !== 'note') chosen.set(d.id, d);
  }
  const order = binderOrder(docs, roots);
  const rank = (id: string) => {
    const at = order.indexOf(id);
    return at < 0 ? order.length : at;
  };
  return [...chosen.values()].sort((a, b) => rank(a.id) - rank(b.id));
}

const wordsIn = (text: string) => text.split(/\s+/).filter(Boolean).length;

// The clipboard text and the message for the documents' plain texts: a scene as its text alone,
// any other document as its name, a blank line and its text; empty ones left out.
export function plainCopy(pieces: { doc: Doc; text: string }[]): { text: string | null; message: string } {
  if (pieces.length === 0) return { text: null, message: 'Nothing to copy. Select a chapter, scene, or folder first.' };
  const filled = pieces.filter((p) => p.text.trim() !== '');
  if (filled.length === 0) return { text: null, message: 'Nothing to copy. The selected document(s) are empty.' };
  const text = filled.map((p) => (p.doc.doc_type === 'scene' ? p.text : `${p.doc.name}\n\n${p.text}`)).join('\n\n\n');
  const words = filled.reduce((sum, p) => sum + wordsIn(p.text), 0);
  const n = filled.length;
  return { text, message: `Copied ${n.toLocaleString()} document${n === 1 ? '' : 's'} (${words.toLocaleString()} words) as plain text.` };
}
