// A binder document with its place in the tree, and the order of a parent's children: the shape
// every view of the document list reads.
import type { Document } from './appState';

export type Doc = Document & {
  parent_id?: string | null;
  position?: number;
  doc_type?: string;
  system_role?: string | null;
};

const pos = (d: Doc) => d.position ?? 0;

// A parent's children sorted by position; in the Research tree folders come first.
export function childrenOf(docs: Doc[], parentId: string | null, foldersFirst = false): Doc[] {
  const kids = docs.filter((d) => (d.parent_id ?? null) === parentId);
  return kids.sort((a, b) => {
    if (foldersFirst) {
      const fa = a.doc_type === 'folder' ? 0 : 1;
      const fb = b.doc_type === 'folder' ? 0 : 1;
      if (fa !== fb) return fa - fb;
    }
    return pos(a) - pos(b);
  });
}
