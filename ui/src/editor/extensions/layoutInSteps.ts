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
import { Plugin, PluginKey, type Selection } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { afterPaint } from '../../app/afterPaint';
import { blockAt } from '../../app/nearView';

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
// blocks or more than 150 (on either side).
export function nextStepSize(size: number, spentMs: number): number {
  const scaled = spentMs > 0 ? Math.round((size * STEP_MS) / spentMs) : size * 2;
  return Math.max(40, Math.min(150, scaled, size * 2));
}

// Skipped blocks carry a class rather than a style of their own, so that the web view styles them
// alike at once; the rule is put in the page once, with the first document opened in steps.
const SKIPPED_CLASS = 'se-layout-later';
const SKIPPED = { class: SKIPPED_CLASS };
const RULE = `.ProseMirror > .${SKIPPED_CLASS} { content-visibility: auto; contain-intrinsic-size: auto 11em; }`;

function putRule(): void {
  if (document.getElementById('se-layout-steps')) return;
  const sheet = document.createElement('style');
  sheet.id = 'se-layout-steps';
  sheet.textContent = RULE;
  document.head.appendChild(sheet);
}

// The blocks outside the range, marked to be skipped.
export function skippedBlocks(doc: PmNode, range: LaidOut): DecorationSet {
  const marks: Decoration[] = [];
  doc.forEach((block, pos, index) => {
    if (index < range.from || index > range.to) marks.push(Decoration.node(pos, pos + block.nodeSize, SKIPPED));
  });
  return DecorationSet.create(doc, marks);
}

// The marks without those of the top-level blocks `from` to `to` (indexes, both included).
function laidOutAlso(doc: PmNode, skipped: DecorationSet, from: number, to: number): DecorationSet {
  let start = 0;
  for (let i = 0; i < Math.min(from, doc.childCount); i++) start += doc.child(i).nodeSize;
  let end = start;
  for (let i = Math.max(0, from); i <= Math.min(to, doc.childCount - 1); i++) end += doc.child(i).nodeSize;
  return end > start ? skipped.remove(skipped.find(start, end)) : skipped;
}

// The blocks a selection reaches are laid out at once, so that measuring the caret (to scroll it
// into view, for typewriter scrolling, for a find match) meets their real layout.
function aroundSelection(doc: PmNode, skipped: DecorationSet, selection: Selection): DecorationSet {
  for (const at of [selection.head, selection.anchor]) {
    const pos = Math.min(at, doc.content.size);
    if (!skipped.find(pos, pos).length) continue;
    const index = doc.resolve(pos).index(0);
    skipped = laidOutAlso(doc, skipped, index - 1, index + 1);
  }
  return skipped;
}

// What scrolls the editor: its nearest ancestor that scrolls, or null for the window.
function scrollerOf(view: EditorView): HTMLElement | null {
  for (let el = view.dom.parentElement; el; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight && getComputedStyle(el).overflowY !== 'visible') return el;
  }
  return null;
}

// The top-level block at the top edge of what the scroller shows of the editor.
function topBlock(view: EditorView, scroller: HTMLElement | null): HTMLElement | null {
  const edge = Math.max(scroller ? scroller.getBoundingClientRect().top : 0, view.dom.getBoundingClientRect().top);
  return (view.dom.children[blockAt(view, edge)] as HTMLElement | undefined) ?? null;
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

// The range laid out, with the marks of the blocks outside it; null once every block is.
interface Steps {
  range: LaidOut;
  skipped: DecorationSet;
}
const stepsKey = new PluginKey<Steps | null>('layoutInSteps');
// A transaction's word to the plugin: start with a range, widen it, or (null) end.
interface StepMeta {
  range: LaidOut | null;
  start?: boolean;
}

// Whether some of the view's blocks are still sized by an estimate (a scroll position measured in
// pixels does not yet point where it did in the whole layout).
export function layoutPending(view: EditorView): boolean {
  return !!stepsKey.getState(view.state);
}

// Starts laying a long document out in steps: called as soon as its view is built, before anything
// measures it. A short document is laid out at once as ever.
export function layOutInSteps(view: EditorView): void {
  const { doc, selection } = view.state;
  if (!stepsKey.get(view.state) || doc.childCount <= STEPPED_BLOCKS) return;
  const caretBlock = doc.resolve(Math.min(selection.head, doc.content.size)).index(0);
  const range = firstRange(caretBlock, doc.childCount);
  putRule();
  view.dispatch(view.state.tr.setMeta(stepsKey, { range, start: true }).setMeta('addToHistory', false));
}

export const LayoutInSteps = Extension.create({
  name: 'layoutInSteps',
  addProseMirrorPlugins() {
    return [
      new Plugin<Steps | null>({
        key: stepsKey,
        state: {
          init: () => null,
          apply(tr, old, _before, state) {
            const meta = tr.getMeta(stepsKey) as StepMeta | undefined;
            if (meta?.start && meta.range) {
              return { range: meta.range, skipped: aroundSelection(tr.doc, skippedBlocks(tr.doc, meta.range), state.selection) };
            }
            if (!old || (meta && !meta.range)) return null;
            let skipped = tr.docChanged ? old.skipped.map(tr.mapping, tr.doc) : old.skipped;
            let range = old.range;
            if (meta?.range) {
              // A step: the blocks it adds on either side are laid out; those laid out meanwhile
              // (where the caret went) stay so.
              skipped = laidOutAlso(tr.doc, skipped, meta.range.from, range.from - 1);
              skipped = laidOutAlso(tr.doc, skipped, range.to + 1, meta.range.to);
              range = meta.range;
            }
            if (tr.selectionSet || tr.docChanged) skipped = aroundSelection(tr.doc, skipped, state.selection);
            return skipped === old.skipped && range === old.range ? old : { range, skipped };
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
            const scroller = scrollerOf(view);
            const anchor = topBlock(view, scroller);
            const before = anchor?.getBoundingClientRect().top ?? 0;
            const next = widened(range, size, view.state.doc.childCount);
            view.dispatch(view.state.tr.setMeta(stepsKey, { range: next }).setMeta('addToHistory', false));
            // Reading the anchor's place lays the new blocks out now; the text in the window stays
            // where it was when blocks above it take their real height.
            const moved = anchor?.isConnected ? anchor.getBoundingClientRect().top - before : 0;
            if (moved && scroller) scroller.scrollTop += moved;
            else if (moved) window.scrollBy(0, moved);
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
