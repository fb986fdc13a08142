// Index entries as the index popover edits them: the normalised texts, the draft seeded from the
// selection or from a clicked mark, the new mark's id, and the edits that saving and removing make
// to the text.
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';

// More words than this in the selection make it a passage to index, not a term.
const TERM_WORDS = 6;
const TERM_CHARS = 120;

// Runs of white space as one space, the ends trimmed.
export function normaliseIndexText(text: string): string {
  return text.replace(/\s+/g, ' ').trim();
}

// A mark's id: a random UUID kept to ASCII letters, digits and the hyphen-minus.
export function indexId(uuid: string = crypto.randomUUID()): string {
  return uuid.replace(/[^A-Za-z0-9-]/g, '').slice(0, 36);
}

export interface IndexDraft {
  // The edited mark's position; null for a new entry.
  pos: number | null;
  // Where a new mark goes without a passage.
  insertAt: number;
  term: string;
  sub: string;
  see: string;
  seeOnly: boolean;
  // The selected passage of a new entry (more than six words).
  passage: { from: number; to: number } | null;
  // Whether the edited mark ends a page range somewhere.
  hasEnd: boolean;
  // The range box.
  range: boolean;
}

// A position moved back before the white space that ends the text before it (not past `floor`).
function beforeTrailingSpace(doc: PmNode, pos: number, floor: number): number {
  let at = pos;
  while (at > floor && /\s/.test(doc.textBetween(at - 1, at, ' ', '\ufffc'))) at--;
  return at;
}

// A new entry from the selection [from, to): a short selection seeds the term, a long one becomes
// the passage with an empty term.
export function newIndexDraft(doc: PmNode, from: number, to: number): IndexDraft {
  const text = normaliseIndexText(doc.textBetween(from, to, ' ', ''));
  const insertAt = from === to ? to : beforeTrailingSpace(doc, to, from);
  const long = text !== '' && text.split(' ').length > TERM_WORDS;
  return {
    pos: null,
    insertAt,
    term: long ? '' : text.slice(0, TERM_CHARS),
    sub: '',
    see: '',
    seeOnly: false,
    passage: long ? { from, to: insertAt } : null,
    hasEnd: false,
    range: long,
  };
}

function endNodes(doc: PmNode, id: string): Array<{ pos: number; size: number }> {
  const ends: Array<{ pos: number; size: number }> = [];
  doc.descendants((node, pos) => {
    if (node.type.name === 'indexEnd' && node.attrs.id === id) ends.push({ pos, size: node.nodeSize });
    return true;
  });
  return ends;
}

// An existing entry: term and sub-entry from the click, the rest from the mark at `pos`.
export function editIndexDraft(doc: PmNode, pos: number, term: unknown, sub: unknown): IndexDraft | null {
  const mark = doc.nodeAt(pos);
  if (!mark || mark.type.name !== 'indexMark') return null;
  const hasEnd = endNodes(doc, String(mark.attrs.id)).length > 0;
  return {
    pos,
    insertAt: pos,
    term: typeof term === 'string' ? term : String(mark.attrs.term ?? ''),
    sub: typeof sub === 'string' ? sub : String(mark.attrs.sub ?? ''),
    see: String(mark.attrs.see ?? ''),
    seeOnly: mark.attrs.seeOnly === true,
    passage: null,
    hasEnd,
    range: hasEnd,
  };
}

// Whether the popover offers the range box: a passage or an end to keep, and not sent elsewhere.
export function showsRange(draft: IndexDraft): boolean {
  const there = draft.pos === null ? draft.passage !== null : draft.hasEnd;
  return there && !(draft.seeOnly && normaliseIndexText(draft.see) !== '');
}

function markAttrs(draft: IndexDraft, id: string) {
  const see = normaliseIndexText(draft.see);
  return { id, term: normaliseIndexText(draft.term), sub: normaliseIndexText(draft.sub), see, seeOnly: see !== '' && draft.seeOnly };
}

// Deletes the mark at `pos` and every end with its id, the later positions first.
export function removeIndexEntry(editor: Editor, pos: number): void {
  const { state } = editor;
  const mark = state.doc.nodeAt(pos);
  if (!mark || mark.type.name !== 'indexMark') return;
  const targets = [{ pos, size: mark.nodeSize }, ...endNodes(state.doc, String(mark.attrs.id))].sort((a, b) => b.pos - a.pos);
  const tr = state.tr;
  for (const target of targets) tr.delete(target.pos, target.pos + target.size);
  editor.view.dispatch(tr);
}

// Saves the draft into the text. A blank term adds nothing to a new entry and removes an existing one.
export function saveIndexEntry(editor: Editor, draft: IndexDraft, newId: () => string = indexId): void {
  const term = normaliseIndexText(draft.term);
  const { state } = editor;
  const schema = state.schema;
  if (draft.pos !== null) {
    if (!term) return removeIndexEntry(editor, draft.pos);
    const mark = state.doc.nodeAt(draft.pos);
    if (!mark || mark.type.name !== 'indexMark') return;
    const attrs = markAttrs(draft, String(mark.attrs.id));
    const tr = state.tr.setNodeMarkup(draft.pos, undefined, attrs);
    if (!draft.range || attrs.seeOnly) {
      for (const end of endNodes(state.doc, attrs.id).sort((a, b) => b.pos - a.pos)) tr.delete(end.pos, end.pos + end.size);
    }
    editor.view.dispatch(tr);
    return;
  }
  if (!term) return;
  const attrs = markAttrs(draft, newId());
  const tr = state.tr;
  if (draft.passage && draft.range && !attrs.seeOnly) {
    tr.insert(draft.passage.to, schema.nodes.indexEnd.create({ id: attrs.id }));
    tr.insert(draft.passage.from, schema.nodes.indexMark.create(attrs));
  } else {
    tr.insert(draft.insertAt, schema.nodes.indexMark.create(attrs));
  }
  editor.view.dispatch(tr);
}
