// Binder rows for tests of the tree logic: the root folders' ids and a row builder.
import type { Doc, Roots } from '../binder/tree';

// The root folders of every test book: Draft, Notes, Research and Trash.
export const testRoots: Roots = { draftId: 'D', notesId: 'N', researchId: 'R', trashId: 'T' };

// A row named after its id; `extra` sets any other field.
export function testDoc(id: string, parent: string | null, position: number, doc_type: string, extra: Partial<Doc> = {}): Doc {
  return { id, name: id, parent_id: parent, position, doc_type, ...extra };
}
