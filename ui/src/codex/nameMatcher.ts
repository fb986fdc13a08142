// The one rule by which codex entries are found in text: their names and aliases as whole words
// (capitals matched only where the entry asks), exclusion phrases, the longest name first, and no
// two matches overlapping. Also the plain text that documents are scanned as.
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

function isWordChar(ch: string | undefined): boolean {
  return ch !== undefined && WORD_CHAR.test(ch);
}

// The whole character before a place of the text, or undefined at its start.
function charBefore(text: string, at: number): string | undefined {
  if (at <= 0) return undefined;
  const low = text.charCodeAt(at - 1);
  if (low >= 0xdc00 && low <= 0xdfff && at >= 2) {
    const high = text.charCodeAt(at - 2);
    if (high >= 0xd800 && high <= 0xdbff) return text.slice(at - 2, at);
  }
  return text[at - 1];
}

function charAt(text: string, at: number): string | undefined {
  if (at >= text.length) return undefined;
  const point = text.codePointAt(at)!;
  return String.fromCodePoint(point);
}

function expression(terms: string[], flags: string): RegExp | null {
  if (terms.length === 0) return null;
  try {
    return new RegExp(terms.map((t) => t.replace(SPECIAL, '\\$&')).join('|'), flags);
  } catch {
    return null;
  }
}

// An entry's exclusions: "not_names" split at line breaks and commas, trimmed, lower-cased.
export function exclusionsOf(entry: Pick<CodexEntry, 'fields'>): string[] {
  return fieldText(entry, 'not_names')
    .split(/[\r\n,]/)
    .map((p) => p.trim().toLowerCase())
    .filter(Boolean);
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
  const longestFirst = (terms: Iterable<string>) => [...terms].sort((a, b) => b.length - a.length);
  const sets = [
    { re: expression(longestFirst(exact.keys()), 'gu'), find: (s: string) => exact.get(s) },
    { re: expression(longestFirst(folded.keys()), 'giu'), find: (s: string) => folded.get(s.toLowerCase()) },
  ].filter((set): set is { re: RegExp; find: (s: string) => string | undefined } => set.re !== null);

  const scan = (text: string): NameMatch[] => {
    if (!text || sets.length === 0) return [];
    const found: NameMatch[] = [];
    for (const { re, find } of sets) {
      re.lastIndex = 0;
      for (let m = re.exec(text); m; m = re.exec(text)) {
        const start = m.index;
        const end = start + m[0].length;
        if (end === start || isWordChar(charBefore(text, start)) || isWordChar(charAt(text, end))) {
          // Not taken: the search goes on one whole character further.
          re.lastIndex = start + (charAt(text, start)?.length ?? 1);
          continue;
        }
        const entryId = find(m[0]);
        if (entryId) found.push({ entryId, start, end, text: m[0] });
      }
    }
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
