// Typing aids as plain text rules: curly quotes with the elided words that keep a leading
// apostrophe, the em dash from two hyphens, and capitals at the start of a sentence.
import elisions from '../../../document/elisions.json';

// The back end curls quotes with the same list when it reads documents, so typing and reading agree.
const ELIDED_WORDS = new Set<string>(elisions.words);

const ABBREVIATIONS = new Set([
  'mr', 'mrs', 'ms', 'mx', 'dr', 'prof', 'st', 'mt', 'sr', 'jr', 'rev', 'hon', 'capt', 'col', 'gen',
  'lt', 'sgt', 'gov', 'sen', 'rep', 'vs', 'etc', 'e.g', 'i.e', 'cf', 'ca', 'approx', 'no', 'vol',
  'fig', 'p', 'pp', 'ch', 'ed', 'eds', 'al', 'inc', 'ltd', 'co', 'jan', 'feb', 'mar', 'apr', 'jun',
  'jul', 'aug', 'sep', 'sept', 'oct', 'nov', 'dec', 'a.m', 'p.m', 'u.s', 'u.k',
]);

const OPENING_CONTEXT = new Set(['{', '[', '(', '<', "'", '"', '\u2018', '\u201c']);

export const LEFT_SINGLE = '\u2018';
export const RIGHT_SINGLE = '\u2019';
export const LEFT_DOUBLE = '\u201c';
export const RIGHT_DOUBLE = '\u201d';
export const EM_DASH = '\u2014';

const LETTER = /^\p{L}$/u;
const LETTER_OR_DIGIT = /^[\p{L}\p{N}]$/u;

export function isLetter(char: string | undefined): boolean {
  return !!char && LETTER.test(char);
}

export function isLetterOrDigit(char: string | undefined): boolean {
  return !!char && LETTER_OR_DIGIT.test(char);
}

// True after nothing, white space, an opening bracket or an opening quote.
export function isOpeningContext(previous: string | null | undefined): boolean {
  return !previous || /^\s$/u.test(previous) || OPENING_CONTEXT.has(previous);
}

// Whether a word after a leading apostrophe stands for left-out letters ('em, 'twas, '90s,
// 'tisn't).
export function isElided(word: string): boolean {
  const lower = word.toLowerCase();
  if (/^\p{N}{2}s?$/u.test(lower)) return true;
  if (!/['\u2019]/.test(lower)) return ELIDED_WORDS.has(lower);
  const suffixed = /^(\p{L}+)['\u2019](t|s|d|ll|ve|re)$/u.exec(lower);
  if (suffixed && ELIDED_WORDS.has(suffixed[1])) return true;
  const negated = /^(\p{L}*)n['\u2019]t$/u.exec(lower);
  return !!negated && ELIDED_WORDS.has(negated[1]);
}

// Curls the straight quotes of a text; `before` is the character in front of it, if any.
export function convertQuotes(text: string, before: string | null = null): string {
  const chars = Array.from(text);
  let previous: string | null = before;
  let out = '';
  for (let i = 0; i < chars.length; i++) {
    const char = chars[i];
    let converted = char;
    if (char === '"') {
      converted = isOpeningContext(previous) ? LEFT_DOUBLE : RIGHT_DOUBLE;
    } else if (char === "'") {
      const rest = chars.slice(i + 1).join('');
      const match = /^(\p{L}+(?:['\u2019]\p{L}+)?|\p{N}*)/u.exec(rest);
      const word = match ? match[1] : '';
      const after = rest.slice(word.length);
      const quotedWord = word !== 'n' && /^['\u2019](?!\p{L})/u.test(after);
      const elidedHere = word !== '' && isElided(word) && !quotedWord;
      converted = isOpeningContext(previous) && !elidedHere ? LEFT_SINGLE : RIGHT_SINGLE;
    }
    out += converted;
    previous = converted;
  }
  return out;
}

export interface ElisionFix {
  // Offset (in UTF-16 units, from the start of `before`) of the opening quote to turn into "’".
  quoteAt: number;
  // What the typed character becomes.
  typed: string;
}

// The elision fix as a character is typed: `before` is the block's text before the caret. Answers
// null when the rule does not apply.
export function elisionFixOnTyping(before: string, typed: string): ElisionFix | null {
  if (typed === '\n' || typed === RIGHT_SINGLE || isLetterOrDigit(typed)) return null;
  const match = /\u2018(\p{L}+(?:\u2019\p{L}+)?|\p{N}{2}s?)$/u.exec(before);
  if (!match || !isElided(match[1])) return null;
  if (typed === "'" && match[1].toLowerCase() !== 'n') return null;
  const replacement = typed === "'" ? RIGHT_SINGLE : typed === '"' ? RIGHT_DOUBLE : typed;
  return { quoteAt: match.index, typed: replacement };
}

// The elision fix as the caret leaves a word (Enter, or the selection moving): the offset of the
// opening quote in `before` (its last 40 characters are enough) that becomes "’", or null.
export function elisionFixOnLeaving(before: string): number | null {
  const tail = before.slice(-40);
  const match = /\u2018(\p{L}+(?:\u2019\p{L}+)?|\p{N}{2}s?)$/u.exec(tail);
  if (!match || !isElided(match[1])) return null;
  return before.length - tail.length + match.index;
}

// Quote conversion of one typed quote character after `previous` (null at the start of the block).
export function typedQuote(char: string, previous: string | null): string {
  if (char === '"') return isOpeningContext(previous) ? LEFT_DOUBLE : RIGHT_DOUBLE;
  return isOpeningContext(previous) ? LEFT_SINGLE : RIGHT_SINGLE;
}

// Text entered in one piece (an input method's commit, a system text replacement): trailing
// hyphens become a dash and the quotes are curled.
export function convertEnteredText(text: string, before: string | null): string {
  const dashed = text.endsWith('--') ? text.slice(0, -2) + EM_DASH : text;
  return convertQuotes(dashed, before);
}

const SENTENCE_END =
  /([\p{L}\p{N}.\u2026]*)([.!?\u2026])(["'\u201c\u201d\u2018\u2019)\]\u00bb]*)\s+(["'\u201c\u201d\u2018\u2019(\[\u00ab]*)$/u;

// Whether a lower-case letter typed after `before` (the block's text before the caret) starts a
// sentence.
export function startsSentence(before: string): boolean {
  if (/^[\s"'\u201c\u201d\u2018\u2019(\[\u00ab]*$/u.test(before)) return true;
  const match = SENTENCE_END.exec(before);
  if (!match) return false;
  const [, word, mark] = match;
  if (mark === '\u2026') return false;
  if (mark === '!' || mark === '?') return true;
  if (word.endsWith('.')) return false;
  if (word === '') return true;
  const lower = word.toLowerCase();
  if (/^\p{N}+$/u.test(lower) || Array.from(lower).length === 1) return false;
  return !ABBREVIATIONS.has(lower);
}
