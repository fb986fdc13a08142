// The parts of a document that a transaction changed, as ranges of the final document widened to
// whole text blocks: what an extension that marks text block by block has to look at again.
import type { Transaction } from '@tiptap/pm/state';

export function changedBlockRanges(tr: Transaction): { from: number; to: number }[] {
  const ranges: { from: number; to: number }[] = [];
  const size = tr.doc.content.size;
  tr.mapping.maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      const after = tr.mapping.slice(index + 1);
      const start = Math.max(0, Math.min(after.map(newStart, -1), size));
      const end = Math.max(start, Math.min(after.map(newEnd, 1), size));
      const $from = tr.doc.resolve(start);
      const $to = tr.doc.resolve(end);
      const from = $from.parent.isTextblock ? $from.start() : start;
      ranges.push({ from, to: Math.max(from, $to.parent.isTextblock ? $to.end() : end) });
    });
  });
  return ranges;
}
