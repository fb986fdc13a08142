// The pages of an e-reader's laid-out text (see `asPages`): how many there are, and which shows
// the editor's caret. The text is the frame's document, read from the window that holds it.
import type { CaretParagraph } from '../editor/caretPlace';
import { paragraphKey } from '../editor/caretPlace';
import { END_MARK, pageAt, type PreviewDevice } from './devicePreview';

// The distance of a box from the first page's left, wherever the text is turned to.
function leftOf(box: DOMRect, doc: Document): number {
  return box.left + (doc.scrollingElement?.scrollLeft ?? 0);
}

export function pageCount(doc: Document, device: PreviewDevice): number {
  const end = doc.querySelector(`[${END_MARK}]`);
  return end ? pageAt(leftOf(end.getBoundingClientRect(), doc), device) + 1 : 1;
}

// The blocks that hold a paragraph's text as the editor has it: the innermost of these elements.
const BLOCKS = 'p, h1, h2, h3, h4, h5, h6, li, blockquote, pre, dt, dd, figcaption, td, th';

// The page of the paragraph the caret is in, at the caret's share of its text; none when the
// laid-out text does not hold it.
export function caretPage(doc: Document, caret: CaretParagraph, device: PreviewDevice): number | null {
  const same = [...doc.body.querySelectorAll<HTMLElement>(BLOCKS)].filter(
    (block) => !block.querySelector(BLOCKS) && paragraphKey(block.textContent ?? '') === caret.key,
  );
  const block = same[Math.min(caret.nth, same.length - 1)];
  if (!block) return null;
  return pageAt(leftOf(pointIn(block, caret.share), doc), device);
}

// The box of the letter at `share` of a block's text, or of the block when it has none.
function pointIn(block: HTMLElement, share: number): DOMRect {
  const doc = block.ownerDocument;
  const texts: Text[] = [];
  const walker = doc.createTreeWalker(block, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) texts.push(node as Text);
  let left = Math.round(share * texts.reduce((sum, t) => sum + t.length, 0));
  for (const text of texts) {
    if (left <= text.length) {
      const range = doc.createRange();
      range.setStart(text, Math.min(left, Math.max(0, text.length - 1)));
      range.setEnd(text, Math.min(text.length, Math.max(left, 1)));
      const box = range.getClientRects()[0];
      if (box) return box;
      break;
    }
    left -= text.length;
  }
  return block.getBoundingClientRect();
}
