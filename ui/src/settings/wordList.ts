// The word-list rules: pasted text or a word-list file's text into dictionary words.

const LIST_MARKER = /^(?:[-*•–—+]|\d+[.)])\s+/u;
const LEADING_JUNK = /^[^\p{L}\p{M}\p{N}]+/u;
const TRAILING_JUNK = /[^\p{L}\p{M}\p{N}']+$/u;
const HAS_LETTER = /[\p{L}\p{M}]/u;

export function parseWordList(text: string): string[] {
  let lines = text.replace(/^\uFEFF/, '').split(/\r?\n/);
  if (lines.length > 1 && /^\s*\d+\s*$/.test(lines[0])) lines = lines.slice(1);
  const words: string[] = [];
  const seen = new Set<string>();
  for (const raw of lines) {
    const line = raw.trim().replace(LIST_MARKER, '');
    if (!line || line.startsWith('#')) continue;
    const pieces = line
      .split(/[,;]+/)
      .map((piece) => piece.trim())
      .filter(Boolean);
    const candidates =
      pieces.length > 1 && pieces.every((piece) => !/\s/.test(piece)) ? pieces : [line.split(/\s+/)[0]];
    for (const candidate of candidates) {
      const word = candidate
        .replace(/[\u2018\u2019]/g, "'")
        .replace(/\/.*$/, '')
        .replace(LEADING_JUNK, '')
        .replace(TRAILING_JUNK, '');
      if (word && HAS_LETTER.test(word) && !seen.has(word)) {
        seen.add(word);
        words.push(word);
      }
    }
  }
  return words;
}
