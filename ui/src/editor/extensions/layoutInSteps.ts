// A long document's layout in steps ("layoutInSteps"): laying out a novel kept as one chapter takes
// the web view about a second, all of it before the first paint. While such a document opens, the
// top-level blocks away from the caret are left to the web view's `content-visibility: auto`
// (laid out only once they come near the window, sized by an estimate until then), and after the
// first paint they are laid out for real a few at a time in idle moments, the window's text held
// in place, until none is left. Only the look changes: the editor's document is the same
// throughout. The property is not kept for good because with it every keystroke costs the web
// view more.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { afterPaint } from '../../app/afterPaint';

// Documents of more top-level blocks than this open in steps (about ten screens of paragraphs).
export const STEPPED_BLOCKS = 150;
// Blocks laid out at once around the caret's, before and after it.
const AROUND_BEFORE = 8;
const AROUND_AFTER = 16;
// The first step's size, and the time one step aims at: the step grows or shrinks to it. Each
// step costs the web view a layout of the whole editor besides the blocks it lays out, so steps
// are few and not small.
const FIRST_STEP = 100;
const STEP_MS = 120;
// A step waits this long after the author's last keystroke or edit, at most WAIT_MAX in a row.
const QUIET_MS = 250;
const WAIT_MAX_MS = 1500;

// The range of top-level blocks (by index, both ends included) laid out for real; the others are
// skipped until they come near the window.
export interface LaidOut {
  from: number;
  to: number;
}

// The range laid out at first: the blocks around the caret's.
export function firstRange(caretBlock: number, blocks: number): LaidOut {
  return { from: Math.max(0, caretBlock - AROUND_BEFORE), to: Math.min(blocks - 1, caretBlock + AROUND_AFTER) };
}

// The range after one more step of `size` blocks on either side; null once it holds every block.
export function widened(range: LaidOut, size: number, blocks: number): LaidOut | null {
  const next = { from: Math.max(0, range.from - size), to: Math.min(blocks - 1, range.to + size) };
  return next.from === 0 && next.to === blocks - 1 ? null : next;
}

// The next step's size: the last one scaled towards STEP_MS, at most doubled, never less than 40
// blocks or more than 400.
export function nextStepSize(size: number, spentMs: number): number {
  const scaled = spentMs > 0 ? Math.round((size * STEP_MS) / spentMs) : size * 2;
  return Math.max(40, Math.min(400, scaled, size * 2));
}

const SKIPPED = { style: 'content-visibility: auto; contain-intrinsic-size: auto 11em' };

// The blocks outside the range, marked to be skipped.
export function skippedBlocks(doc: PmNode, range: LaidOut): DecorationSet {
  const marks: Decoration[] = [];
  doc.forEach((block, pos, index) => {
    if (index < range.from || index > range.to) marks.push(Decoration.node(pos, pos + block.nodeSize, SKIPPED));
  });
  return DecorationSet.create(doc, marks);
}

// The index of the top-level block at the height `top` of the window (or of the first block).
function blockAt(view: EditorView, top: number): number {
  const blocks = view.dom.children;
  let low = 0;
  let high = blocks.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (blocks[mid].getBoundingClientRect().top <= top) low = mid;
    else high = mid - 1;
  }
  return low;
}

// The top-level block at the top edge of the window's view of the editor.
function topBlock(view: EditorView): HTMLElement | null {
  const top = Math.max(0, view.dom.getBoundingClientRect().top);
  return (view.dom.children[blockAt(view, top)] as HTMLElement | undefined) ?? null;
}

// Where a scroller shows a long document: the top-level block at its top edge and how far that
// block's top lies above the edge. Null for a short document, whose pixel offset is kept instead.
export interface ScrollAnchor {
  block: number;
  offset: number;
}

export function scrollAnchor(view: EditorView, scroller: Element | null): ScrollAnchor | null {
  if (!scroller || view.state.doc.childCount <= STEPPED_BLOCKS || !view.dom.children.length) return null;
  const edge = scroller.getBoundingClientRect().top;
  const block = blockAt(view, edge);
  return { block, offset: edge - view.dom.children[block].getBoundingClientRect().top };
}

// Scrolls back to an anchor: the block's top again the same distance above the scroller's edge,
// whatever estimates the blocks above it are sized by.
export function scrollToAnchor(view: EditorView, scroller: Element, anchor: ScrollAnchor): void {
  const block = view.dom.children[Math.min(anchor.block, view.dom.children.length - 1)];
  if (!block) return;
  scroller.scrollTop += block.getBoundingClientRect().top - scroller.getBoundingClientRect().top + anchor.offset;
}

// Moves whatever scrolls the editor by `dy` pixels.
function scrollBy(view: EditorView, dy: number): void {
  if (!dy) return;
  for (let el = view.dom.parentElement; el; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight && getComputedStyle(el).overflowY !== 'visible') {
      el.scrollTop += dy;
      return;
    }
  }
  window.scrollBy(0, dy);
}

// The range laid out, with the marks of the blocks outside it; null once every block is.
interface Steps {
  range: LaidOut;
  skipped: DecorationSet;
}
const stepsKey = new PluginKey<Steps | null>('layoutInSteps');

// Whether some of the view's blocks are still sized by an estimate (a scroll position measured in
// pixels does not yet point where it did in the whole layout).
export function layoutPending(view: EditorView): boolean {
  return !!stepsKey.getState(view.state);
}

// Starts laying a long document out in steps: called once its editor's element is in place and
// before anything measures it. A short document is laid out at once as ever.
export function layOutInSteps(view: EditorView): void {
  const { doc, selection } = view.state;
  if (!stepsKey.get(view.state) || doc.childCount <= STEPPED_BLOCKS) return;
  const caretBlock = doc.resolve(Math.min(selection.head, doc.content.size)).index(0);
  view.dispatch(view.state.tr.setMeta(stepsKey, firstRange(caretBlock, doc.childCount)).setMeta('addToHistory', false));
}

export const LayoutInSteps = Extension.create({
  name: 'layoutInSteps',
  addProseMirrorPlugins() {
    return [
      new Plugin<Steps | null>({
        key: stepsKey,
        state: {
          init: () => null,
          apply(tr, old) {
            const given = tr.getMeta(stepsKey) as LaidOut | null | undefined;
            if (given !== undefined) return given && { range: given, skipped: skippedBlocks(tr.doc, given) };
            return old && tr.docChanged ? { range: old.range, skipped: old.skipped.map(tr.mapping, tr.doc) } : old;
          },
        },
        props: {
          decorations: (state) => stepsKey.getState(state)?.skipped ?? DecorationSet.empty,
        },
        view(view) {
          let size = FIRST_STEP;
          let lastInput = 0;
          let waited = 0;
          let timer: ReturnType<typeof setTimeout> | null = null;
          let cancelPaint: (() => void) | null = null;
          const onInput = () => (lastInput = performance.now());
          view.dom.addEventListener('keydown', onInput, true);
          view.dom.addEventListener('input', onInput, true);
          const stop = () => {
            if (timer !== null) clearTimeout(timer);
            cancelPaint?.();
            timer = null;
            cancelPaint = null;
          };
          const lift = ({ range }: Steps) => {
            const anchor = topBlock(view);
            const before = anchor?.getBoundingClientRect().top ?? 0;
            const next = widened(range, size, view.state.doc.childCount);
            view.dispatch(view.state.tr.setMeta(stepsKey, next).setMeta('addToHistory', false));
            // Reading the anchor's place lays the new blocks out now; the text in the window stays
            // where it was when blocks above it take their real height.
            if (anchor?.isConnected) scrollBy(view, anchor.getBoundingClientRect().top - before);
          };
          const step = () => {
            timer = null;
            cancelPaint = null;
            const steps = view.isDestroyed ? null : stepsKey.getState(view.state);
            if (!steps) return;
            const quiet = performance.now() - lastInput;
            if (quiet < QUIET_MS && waited < WAIT_MAX_MS) {
              waited += QUIET_MS - quiet;
              timer = setTimeout(step, QUIET_MS - quiet);
              return;
            }
            waited = 0;
            const start = performance.now();
            lift(steps);
            size = nextStepSize(size, performance.now() - start);
            schedule();
          };
          // The first step once the page has painted the text around the caret.
          const schedule = () => {
            if (timer === null && cancelPaint === null && stepsKey.getState(view.state)) cancelPaint = afterPaint(step);
          };
          return {
            update: schedule,
            destroy() {
              stop();
              view.dom.removeEventListener('keydown', onInput, true);
              view.dom.removeEventListener('input', onInput, true);
            },
          };
        },
      }),
    ];
  },
});
