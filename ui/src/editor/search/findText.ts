// Matching for find and replace: the search pattern (quotes match in all their forms, optional
// case and whole word), the text of each text block with the way back to document positions, and
// the replacement's text and marks. The editor's find bar and the project search share it.
import type { Mark, Node as PmNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { convertQuotes } from '../typingAids';

export interface FindOptions {
  matchCase: boolean;
  wholeWord: boolean;
}

// A match in a document: from the position of its first character to the one after its last.
export interface MatchRange {
  from: number;
  to: number;
}

const SINGLE_QUOTES = "['\u2018\u2019]";
const DOUBLE_QUOTES = '["\u201c\u201d]';
const NOT_WORD_BEFORE = '(?<![\\p{L}\\p{N}_])';
const NOT_WORD_AFTER = '(?![\\p{L}\\p{N}_])';

// The pattern of a term, or null for an empty term (or one that would not compile).
export function findPattern(term: string, options: FindOptions): RegExp | null {
  if (!term) return null;
  let source = '';
  for (const char of term) {
    if (char === "'" || char === '\u2018' || char === '\u2019') source += SINGLE_QUOTES;
    else if (char === '"' || char === '\u201c' || char === '\u201d') source += DOUBLE_QUOTES;
    else if (/[\\^$.*+?()[\]{}|/]/.test(char)) source += `\\${char}`;
    else source += char;
  }
  if (options.wholeWord) source = `${NOT_WORD_BEFORE}${source}${NOT_WORD_AFTER}`;
  try {
    return new RegExp(source, options.matchCase ? 'gu' : 'giu');
  } catch {
    return null;
  }
}

// Every non-empty match of the pattern in a text, as [start, end) offsets.
export function matchOffsets(text: string, pattern: RegExp): Array<[number, number]> {
  const found: Array<[number, number]> = [];
  const re = new RegExp(pattern.source, pattern.flags.includes('g') ? pattern.flags : pattern.flags + 'g');
  for (const match of text.matchAll(re)) {
    if (match[0].length === 0) continue;
    found.push([match.index!, match.index! + match[0].length]);
  }
  return found;
}

// Inline nodes that count as nothing in the searched text (index markers), and as a line break.
const INVISIBLE = new Set(['indexMark', 'indexEnd']);
const LINE_BREAK = 'hardBreak';
export const OBJECT_CHAR = '\ufffc';

// What one inline child of a text block gives to the searched text.
export function pieceText(type: string, text: string | undefined): string {
  if (type === 'text') return text ?? '';
  if (INVISIBLE.has(type)) return '';
  if (type === LINE_BREAK) return '\n';
  return OBJECT_CHAR;
}

// A text block's searched text with the document position of each of its characters.
export interface BlockText {
  text: string;
  // The position of the character at each offset (one more entry: the position after the last).
  positions: number[];
}

function blockText(block: PmNode, start: number): BlockText {
  let text = '';
  const positions: number[] = [];
  block.forEach((child, offset) => {
    const piece = pieceText(child.type.name, child.text);
    const pos = start + offset;
    for (let i = 0; i < piece.length; i++) positions.push(child.isText ? pos + i : pos);
    text += piece;
  });
  positions.push(start + block.content.size);
  return { text, positions };
}

// The text blocks of a document in order, with their texts.
export function textBlocks(doc: PmNode): BlockText[] {
  const blocks: BlockText[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    blocks.push(blockText(node, pos + 1));
    return false;
  });
  return blocks;
}

// Every match of the pattern in a document, in order.
export function findMatches(doc: PmNode, pattern: RegExp | null): MatchRange[] {
  if (!pattern) return [];
  const matches: MatchRange[] = [];
  for (const block of textBlocks(doc)) {
    if (!block.text) continue;
    for (const [start, end] of matchOffsets(block.text, pattern)) {
      matches.push({ from: block.positions[start], to: block.positions[end - 1] + 1 });
    }
  }
  return matches;
}

// The character just before a position inside its text block, or null at the block's start.
export function charBefore(doc: PmNode, pos: number): string | null {
  const $pos = doc.resolve(pos);
  if ($pos.parentOffset === 0) return null;
  const text = doc.textBetween(Math.max($pos.start(), pos - 2), pos, '\n', OBJECT_CHAR);
  const chars = Array.from(text);
  return chars.length ? chars[chars.length - 1] : null;
}

// The marks a replacement of a range takes: those of its first text node, or else the marks common
// to the range, or else the marks at its start.
export function replacementMarks(doc: PmNode, range: MatchRange): readonly Mark[] {
  let first: readonly Mark[] | null = null;
  let common: readonly Mark[] | null = null;
  doc.nodesBetween(range.from, range.to, (node) => {
    if (!node.isInline) return true;
    if (node.isText && first === null) first = node.marks;
    common = common === null ? node.marks : common.filter((mark) => mark.isInSet(node.marks));
    return false;
  });
  if (first) return first;
  if (common && (common as readonly Mark[]).length) return common;
  return doc.resolve(range.from).marks();
}

// Replaces the given matches (in document order) with the replacement, from the last to the first,
// in one transaction; the replacement gets curly quotes after the character before each match.
// An empty replacement deletes the matches.
export function replaceMatches(state: EditorState, matches: MatchRange[], replacement: string): Transaction {
  const tr = state.tr;
  for (let i = matches.length - 1; i >= 0; i--) {
    const range = matches[i];
    if (range.to <= range.from || range.to > tr.doc.content.size) continue;
    if (!replacement) {
      tr.delete(range.from, range.to);
      continue;
    }
    const text = convertQuotes(replacement, charBefore(tr.doc, range.from));
    tr.replaceWith(range.from, range.to, state.schema.text(text, replacementMarks(tr.doc, range)));
  }
  return tr;
}
