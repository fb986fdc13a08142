// "Mark All" of the index popover: every place the term appears as a whole word in the Draft's
// documents gets an index mark after it, unless the same entry is marked there already.
import { appState, showToast } from '../app/appState';
import { emit } from '../app/events';
import { editorCommands } from '../editor/commands';
import { findPattern, matchOffsets } from '../editor/search/findText';
import { bringEditorContentIn, jsonBlocks, parseContent, storedContent, treeOrder, type JsonNode } from '../editor/search/projectWalk';
import { indexId, normaliseIndexText } from './indexEntry';

// Document types that hold no manuscript text to index.
const SKIPPED_TYPES = new Set(['folder', 'note', 'index', 'system_folder']);

// The term as a whole word: any case, each kind of quotation mark matching its other forms, no
// letter, digit or underscore directly before or after. Null for a blank term.
export function markAllPattern(term: string): RegExp | null {
  return findPattern(normaliseIndexText(term), { matchCase: false, wholeWord: true });
}

function sameEntry(node: JsonNode | undefined, term: string, sub: string): boolean {
  if (node?.type !== 'indexMark') return false;
  const attrs = node.attrs ?? {};
  return (
    normaliseIndexText(String(attrs.term ?? '')).toLowerCase() === term.toLowerCase() &&
    normaliseIndexText(String(attrs.sub ?? '')).toLowerCase() === sub.toLowerCase()
  );
}

// Puts a mark after every match in stored JSON (changed in place); answers how many went in.
export function markAllInJson(root: JsonNode, term: string, sub: string, newId: () => string = indexId): number {
  const pattern = markAllPattern(term);
  if (!pattern) return 0;
  const wanted = { term: normaliseIndexText(term), sub: normaliseIndexText(sub) };
  let inserted = 0;
  for (const block of jsonBlocks(root)) {
    const children = block.node.content ?? [];
    const matches = matchOffsets(block.text, pattern);
    for (let m = matches.length - 1; m >= 0; m--) {
      const end = matches[m][1];
      // The child that holds the match's last character (a child with text of its own).
      const i = block.starts.findIndex((start, k) => k < children.length && start < end && end <= block.starts[k + 1]);
      if (i < 0) continue;
      const child = children[i];
      const atRunEnd = end === block.starts[i + 1];
      if (atRunEnd && child?.type === 'text' && sameEntry(children[i + 1], wanted.term, wanted.sub)) continue;
      const mark: JsonNode = { type: 'indexMark', attrs: { id: newId(), term: wanted.term, sub: wanted.sub, see: '', seeOnly: false } };
      if (child?.type === 'text' && !atRunEnd) {
        const text = String(child.text ?? '');
        const cut = end - block.starts[i];
        children.splice(i, 1, { ...child, text: text.slice(0, cut) }, mark, { ...child, text: text.slice(cut) });
      } else {
        children.splice(i + 1, 0, mark);
      }
      inserted++;
    }
    block.node.content = children;
  }
  return inserted;
}

// The notice after a run.
export function markAllNotice(term: string, count: number): string {
  if (count === 0) return `Every \u201c${term}\u201d is already marked`;
  return `Marked ${count} ${count === 1 ? 'place' : 'places'} for \u201c${term}\u201d`;
}

// Marks the term in every document of the Draft and tells the author how many places were marked.
export async function markAll(termText: string, subText: string): Promise<void> {
  const term = normaliseIndexText(termText);
  const sub = normaliseIndexText(subText);
  try {
    let count = 0;
    if (term) {
      await bringEditorContentIn();
      const { documents, draftId } = appState.getState();
      for (const doc of treeOrder(documents, [draftId])) {
        if (SKIPPED_TYPES.has(String(doc.doc_type ?? ''))) continue;
        const stored = await storedContent(doc);
        if (!stored.trimStart().startsWith('{')) continue;
        const json = parseContent(stored);
        if (!json) continue;
        const added = markAllInJson(json, term, sub);
        if (!added) continue;
        const content = JSON.stringify(json);
        appState.setState((s) => ({ documents: s.documents.map((d) => (d.id === doc.id ? { ...d, content } : d)) }));
        await editorCommands.updateDocumentContent(doc.id, content, 0);
        emit('content-replaced', { docId: doc.id });
        count += added;
      }
    }
    showToast(markAllNotice(term, count), count ? 'success' : 'info');
  } catch (error) {
    showToast(`Couldn't mark them all: ${error instanceof Error ? error.message : String(error)}`, 'error');
  }
}
