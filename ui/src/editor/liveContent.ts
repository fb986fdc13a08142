// The editor's content flowing back into the workspace's document list, the selection statistics,
// and the cursor memory of each pane and document.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { appState } from '../app/appState';
import { editorCommands } from './commands';
import { rememberText } from './historyCache';
import type { ScrollAnchor } from './extensions/layoutInSteps';
import { statsStore } from '../stats/statsStore';

// Writes a document's live content into the workspace list and the history cache.
export function writeLiveContent(docId: string, content: string): void {
  rememberText(docId, content);
  writeListContent(docId, content);
}

// Writes content that no kept editor holds (a floating window's, a continuous-view section's) into
// the workspace list only; the kept editor then sees that its text is out of date.
export function writeListContent(docId: string, content: string): void {
  const { documents } = appState.getState();
  const index = documents.findIndex((doc) => doc.id === docId);
  if (index < 0 || documents[index].content === content) return;
  const next = documents.slice();
  next[index] = { ...documents[index], content };
  appState.setState({ documents: next });
}

// The JSON text of each top-level block, kept while the block lives: a node never changes, and an
// edit makes new nodes only along its own path, so writing the document after a keystroke costs the
// block it touched and the joining of the others' texts, not the whole chapter again.
const blockTexts = new WeakMap<PmNode, string>();

function blockText(node: PmNode): string {
  let text = blockTexts.get(node);
  if (text === undefined) {
    text = JSON.stringify(node.toJSON());
    blockTexts.set(node, text);
  }
  return text;
}

// A document as JSON text: the same text as JSON.stringify(doc.toJSON()), what the editor's getJSON
// gives.
export function docJsonText(doc: PmNode): string {
  let text = `{"type":${JSON.stringify(doc.type.name)}`;
  if (Object.keys(doc.attrs).length) text += `,"attrs":${JSON.stringify(doc.attrs)}`;
  if (doc.content.size) {
    const blocks: string[] = [];
    doc.forEach((block) => blocks.push(blockText(block)));
    text += `,"content":[${blocks.join(',')}]`;
  }
  if (doc.marks.length) text += `,"marks":${JSON.stringify(doc.marks.map((mark) => mark.toJSON()))}`;
  return `${text}}`;
}

export function editorJson(editor: Editor): string {
  return docJsonText(editor.state.doc);
}

// --- Cursor and scroll memory, keyed by pane and document.
export interface CursorMemory {
  from: number;
  to: number;
  scrollTop: number;
  // In a long document, the block at the scroller's top edge: restored while the document is laid
  // out in steps, when its pixel offset does not yet point at the same text.
  anchor?: ScrollAnchor | null;
}
const cursors = new Map<string, CursorMemory>();

export function rememberCursor(paneId: string, docId: string, memory: CursorMemory): void {
  cursors.set(`${paneId}:${docId}`, memory);
}

export function recalledCursor(paneId: string, docId: string): CursorMemory | null {
  return cursors.get(`${paneId}:${docId}`) ?? null;
}

// --- Selection statistics.
function noteText(noteContent: unknown): string {
  if (typeof noteContent !== 'string' || !noteContent) return '';
  try {
    const texts: string[] = [];
    const walk = (node: { text?: string; content?: unknown[] }) => {
      if (typeof node.text === 'string') texts.push(node.text);
      (node.content as { text?: string; content?: unknown[] }[] | undefined)?.forEach(walk);
    };
    walk(JSON.parse(noteContent));
    return texts.join(' ');
  } catch {
    return '';
  }
}

// The selection's text as the statistics count it: a newline between blocks, nothing for index
// markers, a space for other leaves; a footnote gives its note's text while footnotes count.
export function selectionText(doc: PmNode, from: number, to: number, countFootnotes: boolean): string {
  return doc.textBetween(from, to, '\n', (leaf: PmNode) => {
    const name = leaf.type.name;
    if (name === 'indexMark' || name === 'indexEnd') return '';
    if (name === 'footnoteRef' && countFootnotes) return ` ${noteText(leaf.attrs.noteContent)} `;
    return ' ';
  });
}

let statsRequest = 0;

export function updateSelectionStats(editor: Editor): void {
  const { from, to, empty } = editor.state.selection;
  const mine = ++statsRequest;
  const text = empty ? '' : selectionText(editor.state.doc, from, to, statsStore.getState().countFootnotes);
  if (!text.trim()) {
    statsStore.setState({ selectionStats: null });
    return;
  }
  editorCommands
    .countWords(text)
    .then((count) => {
      if (mine === statsRequest) statsStore.setState({ selectionStats: { words: count.words, chars: count.chars } });
    })
    .catch(() => undefined);
}

export function clearSelectionStats(): void {
  statsRequest += 1;
  statsStore.setState({ selectionStats: null });
}
