// Which documents the continuous view shows, which of them is active, and its header's count.
import type { Document } from '../../app/appState';
import { childrenOf, type Doc } from '../../app/documents';

const LEFT_OUT = new Set(['system_folder', 'folder', 'note']);

// The binder's continuous selection in selection order; with nothing selected, the active folder (itself too
// when it is a chapter or part) and everything under it in binder order. Folders and notes are
// left out.
export function continuousSections(docs: Document[], selectedIds: string[], activeFolderId: string | null): Document[] {
  const byId = new Map(docs.map((doc) => [doc.id, doc]));
  let picked: Document[] = [];
  if (selectedIds.length) {
    picked = selectedIds.map((id) => byId.get(id)).filter((doc): doc is Document => !!doc);
  } else if (activeFolderId && byId.has(activeFolderId)) {
    const folder = byId.get(activeFolderId)!;
    if (folder.doc_type === 'chapter' || folder.doc_type === 'part') picked.push(folder);
    const seen = new Set([folder.id]);
    const walk = (parentId: string) => {
      for (const child of childrenOf(docs as Doc[], parentId)) {
        if (seen.has(child.id)) continue;
        seen.add(child.id);
        picked.push(byId.get(child.id)!);
        walk(child.id);
      }
    };
    walk(folder.id);
  }
  return picked.filter((doc) => !LEFT_OUT.has(String(doc.doc_type ?? '')));
}

// The active section: the workspace's choice when it is shown, else the first section.
export function activeSectionId(sections: Document[], chosen: string | null): string | null {
  if (chosen && sections.some((doc) => doc.id === chosen)) return chosen;
  return sections[0]?.id ?? null;
}

// "3 sections · 1,200 words", or with a selection "3 sections · 12 of 1,200".
export function sectionPill(count: number, totalWords: number, selectedWords: number | null, locale?: string): string {
  const n = (v: number) => v.toLocaleString(locale);
  const head = `${n(count)}${count === 1 ? ' section' : ' sections'} \u00b7 `;
  return selectedWords !== null && selectedWords > 0 ? `${head}${n(selectedWords)} of ${n(totalWords)}` : `${head}${n(totalWords)} words`;
}
