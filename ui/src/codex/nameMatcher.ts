// The one rule by which codex entries are found in text: their names and aliases as whole words
// (capitals matched only where the entry asks), exclusion phrases, the longest name first, and no
// two matches overlapping; the text is read once, through a trie of the names, however many there
// are. Also the plain text that documents are scanned as.
import { entryAliases, fieldText } from './entryLists';
import type { CodexEntry } from './records';

export interface NameMatch {
  entryId: string;
  start: number;
  end: number;
  text: string;
}

export interface NameMatcher {
  hasTerms: boolean;
  scan(text: string): NameMatch[];
}

type MatcherEntry = Pick<CodexEntry, 'id' | 'name' | 'aliases' | 'fields'>;

const WORD_CHAR = /^[\p{L}\p{N}_]$/u;
// The characters a regular expression treats specially (with the u flag no other may be escaped).
const SPECIAL = /[.*+?^${}()|[\]\\/]/g;

function isWordPoint(point: number): boolean {
  if (point < 0x80) return (point >= 0x30 && point <= 0x39) || (point >= 0x41 && point <= 0x5a) || (point >= 0x61 && point <= 0x7a) || point === 0x5f;
  return WORD_CHAR.test(String.fromCodePoint(point));
}

// The code point before a place of the text, or -1 at its start.
function pointBefore(text: string, at: number): number {
  if (at <= 0) return -1;
  const low = text.charCodeAt(at - 1);
  if (low >= 0xdc00 && low <= 0xdfff && at >= 2) {
    const high = text.charCodeAt(at - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.codePointAt(at - 2)!;
  }
  return low;
}

const width = (point: number) => (point > 0xffff ? 2 : 1);

// Characters compared without their capitals meet under one key: the code point that a regular
// expression with the flags "iu" takes to be the same character (its lower case, or the lower case
// of its upper case), checked by such an expression so that no two characters meet that it keeps
// apart. Kept per code point for the life of the window.
const foldedPoints = new Map<number, number>();

function foldPoint(point: number): number {
  if (point < 0x80) return point >= 0x41 && point <= 0x5a ? point + 0x20 : point;
  let key = foldedPoints.get(point);
  if (key === undefined) {
    key = sameCharacterKey(point);
    foldedPoints.set(point, key);
  }
  return key;
}

function sameCharacterKey(point: number): number {
  const ch = String.fromCodePoint(point);
  for (const candidate of [ch.toUpperCase().toLowerCase(), ch.toLowerCase()]) {
    const key = candidate.codePointAt(0)!;
    if (candidate.length !== width(key)) continue;
    if (key === point) return key;
    if (new RegExp(`^${candidate.replace(SPECIAL, '\\$&')}$`, 'iu').test(ch)) return key;
  }
  return point;
}

// The terms of one set as a trie over code points (folded when capitals do not count): node 0 is
// the root, `children[node]` maps a code point to the next node, and `ends[node]` says whether a
// term ends there.
interface TermTrie {
  children: (Map<number, number> | undefined)[];
  ends: boolean[];
  fold: (point: number) => number;
}

function termTrie(terms: Iterable<string>, fold: (point: number) => number): TermTrie | null {
  const trie: TermTrie = { children: [undefined], ends: [false], fold };
  let any = false;
  for (const term of terms) {
    let node = 0;
    for (let i = 0; i < term.length; ) {
      const point = term.codePointAt(i)!;
      i += width(point);
      const key = fold(point);
      let next = trie.children[node];
      if (!next) trie.children[node] = next = new Map();
      let child = next.get(key);
      if (child === undefined) {
        child = trie.ends.length;
        trie.ends.push(false);
        trie.children.push(undefined);
        next.set(key, child);
      }
      node = child;
    }
    trie.ends[node] = true;
    any = true;
  }
  return any ? trie : null;
}

// The end of the longest term that begins at `start`, or -1.
function longestTermEnd(trie: TermTrie, text: string, start: number): number {
  let node = 0;
  let end = -1;
  for (let i = start; i < text.length; ) {
    const point = text.codePointAt(i)!;
    const child = trie.children[node]?.get(trie.fold(point));
    if (child === undefined) break;
    node = child;
    i += width(point);
    if (trie.ends[node]) end = i;
  }
  return end;
}

// An entry's exclusions: "not_names" split at line breaks and commas, trimmed, lower-cased.
export function exclusionsOf(entry: Pick<CodexEntry, 'fields'>): string[] {
  return fieldText(entry, 'not_names')
    .split(/[\r\n,]/)
    .map((p) => p.trim().toLowerCase())
    .filter(Boolean);
}

interface TermSet {
  trie: TermTrie;
  find: (s: string) => string | undefined;
}

// One set's matches, in one pass over the text: at each place where a word may begin, the longest
// term there is taken when it ends a word too; when it does not, no shorter term is tried there.
// A taken match is passed over whole.
function scanSet({ trie, find }: TermSet, text: string, found: NameMatch[]): void {
  for (let at = 0; at < text.length; ) {
    const point = text.codePointAt(at)!;
    if (!isWordPoint(pointBefore(text, at))) {
      const end = longestTermEnd(trie, text, at);
      if (end > at && (end >= text.length || !isWordPoint(text.codePointAt(end)!))) {
        const matched = text.slice(at, end);
        const entryId = find(matched);
        if (entryId) found.push({ entryId, start: at, end, text: matched });
        at = end;
        continue;
      }
    }
    at += width(point);
  }
}

export function buildNameMatcher(entries: readonly MatcherEntry[]): NameMatcher {
  const exact = new Map<string, string>();
  const folded = new Map<string, string>();
  const exclusions = new Map<string, string[]>();
  for (const entry of entries) {
    const matchCase = fieldText(entry, 'match_case') === 'true';
    for (const raw of [entry.name, ...entryAliases(entry)]) {
      const term = raw.trim();
      if ([...term].length < 2) continue;
      if (matchCase) {
        if (!exact.has(term)) exact.set(term, entry.id);
      } else if (!folded.has(term.toLowerCase())) folded.set(term.toLowerCase(), entry.id);
    }
    const phrases = exclusionsOf(entry);
    if (phrases.length > 0) exclusions.set(entry.id, phrases);
  }
  const exactTrie = termTrie(exact.keys(), (point) => point);
  const foldedTrie = termTrie(folded.keys(), foldPoint);
  const sets: TermSet[] = [];
  if (exactTrie) sets.push({ trie: exactTrie, find: (s) => exact.get(s) });
  if (foldedTrie) sets.push({ trie: foldedTrie, find: (s) => folded.get(s.toLowerCase()) });

  const scan = (text: string): NameMatch[] => {
    if (!text || sets.length === 0) return [];
    const found: NameMatch[] = [];
    for (const set of sets) scanSet(set, text, found);
    found.sort((a, b) => a.start - b.start || b.end - a.end);
    let kept = found;
    if (exclusions.size > 0) {
      const lower = text.toLowerCase();
      kept = found.filter((m) => !(exclusions.get(m.entryId) ?? []).some((p) => covers(lower, p, m)));
    }
    const out: NameMatch[] = [];
    let last = 0;
    for (const m of kept) {
      if (m.start < last) continue;
      out.push(m);
      last = m.end;
    }
    return out;
  };
  return { hasTerms: sets.length > 0, scan };
}

// Whether an occurrence of the phrase covers the match whole.
function covers(lower: string, phrase: string, m: NameMatch): boolean {
  for (let at = lower.indexOf(phrase, Math.max(0, m.end - phrase.length)); at >= 0 && at <= m.start; at = lower.indexOf(phrase, at + 1)) {
    if (at + phrase.length >= m.end) return true;
  }
  return false;
}

// Blocks whose text ends with a line break, so that names never run across two of them.
const BLOCKS = new Set([
  'paragraph',
  'heading',
  'subheading',
  'blockquote',
  'attributionBlock',
  'verseBlock',
  'writtenNote',
  'insetBlock',
  'conversationMessage',
  'listItem',
]);

interface TextNode {
  type?: string;
  text?: string;
  content?: TextNode[];
}

function nodeText(node: TextNode): string {
  if (node.type === 'text') return typeof node.text === 'string' ? node.text : '';
  if (node.type === 'hardBreak') return '\n';
  const inner = Array.isArray(node.content) ? node.content.map(nodeText).join('') : '';
  return BLOCKS.has(node.type ?? '') ? `${inner}\n` : inner;
}

// The plain text a document is scanned as: older HTML with its tags removed and its "<br>" as line
// breaks, else TipTap JSON; '' for what cannot be read.
export function scannedText(content: string | null | undefined): string {
  if (!content) return '';
  if (content.trimStart().startsWith('<')) {
    return content
      .replace(/<br\s*\/?>/gi, '\n')
      .replace(/<[^>]*>/g, '')
      .trim();
  }
  try {
    const doc: unknown = JSON.parse(content);
    return doc && typeof doc === 'object' ? nodeText(doc as TextNode) : '';
  } catch {
    return '';
  }
}
