// Finding the words of a document to judge: runs of letters and combining marks, joined into one
// word by an apostrophe, a right single quotation mark or soft hyphens; text under the language
// "none" and inline atoms (pictures, breaks, references) are never part of a word.
import type { Node as PmNode } from '@tiptap/pm/model';

export interface FoundWord {
  from: number;
  to: number;
  // The word as judged: quotation marks as apostrophes, soft hyphens removed, in NFC.
  word: string;
  // The character right after the word, '' at the end of its block.
  next: string;
}

const OBJECT = '\uFFFC';
const WORD = /[\p{L}\p{M}]+(?:(?:['\u2019]|\u00AD+)[\p{L}\p{M}]+)*/gu;
const RIGHT_TO_LEFT_SCRIPT = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Nko}]/u;

export function normaliseWord(word: string): string {
  return word.replace(/[\u2018\u2019]/g, "'").replace(/\u00AD/g, '').normalize('NFC');
}

// Whether the word is left alone whatever the checker says.
export function leftAlone(word: string): boolean {
  return word.length < 2 || RIGHT_TO_LEFT_SCRIPT.test(word);
}

const excludedText = (node: PmNode) => node.marks.some((mark) => mark.type.name === 'lang' && mark.attrs.lang === 'none');

// The words of the text blocks between `from` and `to` (the whole document without them) that
// overlap that range; `blocks` counts the text blocks visited.
export function findWords(doc: PmNode, from = 0, to = doc.content.size, blocks = { visited: 0 }): FoundWord[] {
  const found: FoundWord[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === 'codeBlock') return false;
    if (!node.isTextblock) return true;
    blocks.visited++;
    let text = '';
    const positions: number[] = [];
    const excluded: boolean[] = [];
    node.forEach((child, offset) => {
      const start = pos + 1 + offset;
      if (child.isText) {
        const skip = excludedText(child);
        const value = child.text ?? '';
        for (let i = 0; i < value.length; i++) {
          text += value[i];
          positions.push(start + i);
          excluded.push(skip);
        }
      } else {
        text += OBJECT;
        positions.push(start);
        excluded.push(true);
      }
    });
    for (const match of text.matchAll(WORD)) {
      const first = match.index;
      const last = first + match[0].length - 1;
      const wordFrom = positions[first];
      const wordTo = positions[last] + 1;
      if (wordTo <= from || wordFrom >= to) continue;
      if (excluded.slice(first, last + 1).some(Boolean)) continue;
      found.push({ from: wordFrom, to: wordTo, word: normaliseWord(match[0]), next: text[last + 1] ?? '' });
    }
    return false;
  });
  return found;
}
