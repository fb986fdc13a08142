// A long document's layout in steps ("layoutInSteps"): laying out a novel kept as one chapter takes
// the web view about a second, all of it before the first paint. While such a document opens, the
// top-level blocks away from the caret are left out of the page's layout, their room held by an
// estimate, and after the first paint they are laid out a few at a time in idle moments, the
// window's text held in place, until none is left. Only the look changes: the editor's document
// is the same throughout.
import { Extension, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Selection, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { afterPaint } from '../../app/afterPaint';
import { blockAt } from '../../app/nearView';

// Documents of more top-level blocks than this open in steps (about ten screens of paragraphs).
export const STEPPED_BLOCKS = 150;
// Blocks laid out at once around the caret's, before and after it.
const AROUND_BEFORE = 8;
const AROUND_AFTER = 16;
// The first step's size, and the time one step aims at: the step grows or shrinks to it.
const FIRST_STEP = 100;
const STEP_MS = 120;
// A step waits this long after the author's last keystroke or edit, at most WAIT_MAX in a row.
const QUIET_MS = 250;
const WAIT_MAX_MS = 1500;

// The range of top-level blocks (by index, both ends included) laid out; the others wait for
// their step.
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

// Far blocks are left to the web view's `content-visibility: auto` (laid out only once they come
// near the window, sized by an estimate until then). Until the first paint they are left out of
// the layout altogether (display: none), their room held by the same estimate above and below the
// laid-out range: the page's first layout then costs the blocks around the caret only, where one
// with the estimates costs a pass over every far block (as each later layout does while steps are
// pending; left out altogether, though, every keystroke held the next frame back far longer).
// The range is told by classes of the editor's root, counted in chunks of blocks, read by rules
// put in the page once (and kept: a change of the page's rules has the web view restyle and lay out
// the whole page again, a second for a novel). Marking each far block instead (a decoration
// apiece) made every update of the view scan all the marks for each block.
const STEPS_ATTR = 'data-layout-steps';
const CHUNK = 20;
// Blocks the selection reached before their step: shown at once, wherever they are.
const EARLY_CLASS = 'se-laid-out-early';
const EARLY = { class: EARLY_CLASS };
// The height a block not yet laid out is held at, in the editor's em.
const BLOCK_ESTIMATE_EM = 11;

let ruledChunks = 0;

// The page's rules for documents of up to `chunks` chunks of blocks: with "from-k", the first k
// chunks wait; with "to-k", all from the k-th chunk on; with "out" they are left out altogether,
// and "from-k" and "after-k" hold their room. The range is told by classes, not attribute values,
// so that the web view passes over each rule of another range at a glance.
function putRules(chunks: number): void {
  if (chunks <= ruledChunks && document.getElementById('se-layout-steps')) return;
  ruledChunks = Math.max(chunks, ruledChunks);
  const rules: string[] = [];
  for (let k = 1; k <= ruledChunks; k++) {
    const blocks = k * CHUNK;
    const waiting = (out: string) => [
      `.ProseMirror.se-steps-from-${k}${out} > :nth-child(-n+${blocks}):not(.${EARLY_CLASS})`,
      `.ProseMirror.se-steps-to-${k}${out} > :nth-child(n+${blocks + 1}):not(.${EARLY_CLASS})`,
    ];
    rules.push(
      `${waiting('').join(', ')} { content-visibility: auto; contain-intrinsic-size: auto ${BLOCK_ESTIMATE_EM}em; }`,
      `${waiting('.se-steps-out').join(', ')} { display: none !important; }`,
      `.ProseMirror.se-steps-out.se-steps-from-${k}::before, .ProseMirror.se-steps-out.se-steps-after-${k}::after { content: ''; display: block; height: ${blocks * BLOCK_ESTIMATE_EM}em; }`,
    );
  }
  let sheet = document.getElementById('se-layout-steps');
  if (!sheet) {
    sheet = document.createElement('style');
    sheet.id = 'se-layout-steps';
    document.head.appendChild(sheet);
  }
  sheet.textContent = rules.join('\n');
}

// The root's attributes for a range of a document of `blocks` blocks (the range widened to whole
// chunks), the far blocks left out altogether or not.
export function stepsAttributes(range: LaidOut, blocks: number, out: boolean): Record<string, string> {
  const from = Math.floor(range.from / CHUNK);
  const to = Math.ceil((range.to + 1) / CHUNK);
  const classes = out ? ['se-steps-out'] : [];
  if (from > 0) classes.push(`se-steps-from-${from}`);
  if (to * CHUNK < blocks) classes.push(`se-steps-to-${to}`, `se-steps-after-${Math.ceil((blocks - to * CHUNK) / CHUNK)}`);
  return { [STEPS_ATTR]: '', class: classes.join(' ') };
}

// The position where the top-level block `index` starts.
function blockStart(doc: PmNode, index: number): number {
  let pos = 0;
  for (let i = 0; i < Math.min(index, doc.childCount); i++) pos += doc.child(i).nodeSize;
  return pos;
}

// The range after an edit that added or removed top-level blocks: the same blocks, by their new
// indexes (an edit inside blocks leaves the indexes as they were).
function mappedRange(tr: Transaction, range: LaidOut): LaidOut {
  if (tr.doc.childCount === tr.before.childCount) return range;
  const last = tr.doc.childCount - 1;
  const from = tr.mapping.map(blockStart(tr.before, range.from), -1);
  const to = tr.mapping.map(blockStart(tr.before, range.to + 1), 1);
  const fromIndex = Math.min(last, tr.doc.resolve(Math.min(from, tr.doc.content.size)).index(0));
  const toIndex = Math.min(last, Math.max(fromIndex, tr.doc.resolve(Math.min(to, tr.doc.content.size)).index(0) - 1));
  return { from: fromIndex, to: toIndex };
}

// The blocks a selection reaches are shown at once, so that measuring the caret (to scroll it into
// view, for typewriter scrolling, for a find match) meets their real layout.
function aroundSelection(doc: PmNode, early: DecorationSet, range: LaidOut, selection: Selection): DecorationSet {
  const add: Decoration[] = [];
  for (const at of [selection.head, selection.anchor]) {
    const index = doc.resolve(Math.min(at, doc.content.size)).index(0);
    for (let i = Math.max(0, index - 1); i <= Math.min(doc.childCount - 1, index + 1); i++) {
      if (i >= range.from && i <= range.to) continue;
      const start = blockStart(doc, i);
      const end = start + doc.child(i).nodeSize;
      if (early.find(start, end, (spec) => spec === EARLY).some((d) => d.from === start) || add.some((d) => d.from === start)) continue;
      add.push(Decoration.node(start, end, EARLY, EARLY));
    }
  }
  return add.length ? early.add(doc, add) : early;
}

// What scrolls the editor: its nearest ancestor that scrolls, or null for the window.
function scrollerOf(view: EditorView): HTMLElement | null {
  for (let el = view.dom.parentElement; el; el = el.parentElement) {
    if (el.scrollHeight > el.clientHeight && getComputedStyle(el).overflowY !== 'visible') return el;
  }
  return null;
}

// Follows text that moved by `moved` pixels: the scroller (or else the window) scrolls as much.
function scrollMoved(scroller: HTMLElement | null, moved: number): void {
  if (!moved) return;
  if (scroller) scroller.scrollTop += moved;
  else window.scrollBy(0, moved);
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

// The range laid out, the blocks outside it that the selection reached, and whether the others
// are still left out altogether (until the first step); null once every block is laid out.
interface Steps {
  range: LaidOut;
  early: DecorationSet;
  out: boolean;
}
const stepsKey = new PluginKey<Steps | null>('layoutInSteps');
// A transaction's word to the plugin: start with a range, widen it, or (null) end.
interface StepMeta {
  range: LaidOut | null;
  start?: boolean;
}

// Whether some of the view's blocks are still left out of its layout (a scroll position measured
// in pixels does not yet point where it did in the whole layout).
export function layoutPending(view: EditorView): boolean {
  return !!stepsKey.getState(view.state);
}

// Where a document shows again: the caret's remembered position and the block its remembered
// scroll position starts at.
export interface ShowAgain {
  caret: number;
  topBlock?: number;
}

// Mounts a document's editor in `holder`, a long document laid out in steps from the blocks around
// its caret, or where it shows again. The steps start before the view is built, so that
// its first layout already leaves the far blocks out. TipTap gives the plugins their states only
// at mount, so an editor never shown yet gets them here first. A short document is laid out at
// once as ever.
export function mountInSteps(editor: Editor, holder: HTMLElement, again?: ShowAgain): void {
  let state = editor.state;
  const { doc } = state;
  if (doc.childCount > STEPPED_BLOCKS) {
    if (!stepsKey.get(state)) state = state.reconfigure({ plugins: editor.extensionManager.plugins });
    const blockOf = (pos: number) => doc.resolve(Math.max(0, Math.min(pos, doc.content.size))).index(0);
    // The caret goes to the remembered place once the view is built.
    const around = [blockOf(again ? again.caret : state.selection.head)];
    if (again?.topBlock !== undefined) around.push(Math.min(again.topBlock, doc.childCount - 1));
    const ranges = around.map((block) => firstRange(block, doc.childCount));
    const range = { from: Math.min(...ranges.map((r) => r.from)), to: Math.max(...ranges.map((r) => r.to)) };
    putRules(Math.ceil(doc.childCount / CHUNK));
    state = state.apply(state.tr.setMeta(stepsKey, { range, start: true }).setMeta('addToHistory', false));
    // Before mount the editor's view is TipTap's stand-in, which keeps the state given to it.
    editor.view.updateState(state);
  }
  editor.mount(holder);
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
              return { range: meta.range, early: aroundSelection(tr.doc, DecorationSet.empty, meta.range, state.selection), out: true };
            }
            if (!old || (meta && !meta.range)) return null;
            let early = tr.docChanged ? old.early.map(tr.mapping, tr.doc) : old.early;
            let range = tr.docChanged ? mappedRange(tr, old.range) : old.range;
            // A step leaves no block out altogether any more.
            const out = old.out && !meta;
            if (meta?.range) range = meta.range;
            if (tr.selectionSet || tr.docChanged) early = aroundSelection(tr.doc, early, range, state.selection);
            const same = early === old.early && range.from === old.range.from && range.to === old.range.to && out === old.out;
            return same ? old : { range, early, out };
          },
        },
        props: {
          attributes: (state): Record<string, string> => {
            const steps = stepsKey.getState(state);
            return steps ? stepsAttributes(steps.range, state.doc.childCount, steps.out) : {};
          },
          decorations: (state) => stepsKey.getState(state)?.early ?? DecorationSet.empty,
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
          // The text at the top of the window stays put while blocks take their real height, in a
          // step or when the web view lays out a waiting block that came near the window (the web
          // view here does not anchor scrolling itself). The block at the top is noted again after
          // each scroll; a change of the editor's height moves the scroll by as much as it moved.
          let held: { block: Element; top: number } | null = null;
          const hold = () => {
            const block = topBlock(view, scrollerOf(view));
            held = block ? { block, top: block.getBoundingClientRect().top } : null;
          };
          const keep = () => {
            if (held?.block.isConnected) {
              const moved = held.block.getBoundingClientRect().top - held.top;
              if (Math.abs(moved) >= 0.5) scrollMoved(scrollerOf(view), moved);
            }
            hold();
          };
          const onScroll = (event: Event) => {
            if (event.target instanceof Node && event.target.contains(view.dom)) hold();
          };
          const sizes = new ResizeObserver(keep);
          let watching = false;
          const watch = (pending: boolean) => {
            if (pending === watching) return;
            watching = pending;
            if (pending) {
              sizes.observe(view.dom);
              window.addEventListener('scroll', onScroll, true);
            } else {
              sizes.disconnect();
              window.removeEventListener('scroll', onScroll, true);
              held = null;
            }
          };
          watch(layoutPending(view));
          const stop = () => {
            if (timer !== null) clearTimeout(timer);
            cancelPaint?.();
            timer = null;
            cancelPaint = null;
          };
          const lift = ({ range, out }: Steps) => {
            const scroller = scrollerOf(view);
            const anchor = topBlock(view, scroller);
            const before = anchor?.getBoundingClientRect().top ?? 0;
            // The first step only hands the far blocks to the estimate.
            const next = out ? range : widened(range, size, view.state.doc.childCount);
            view.dispatch(view.state.tr.setMeta(stepsKey, { range: next }).setMeta('addToHistory', false));
            // Reading the anchor's place lays the new blocks out now; the text in the window stays
            // where it was when blocks above it take their real height.
            scrollMoved(scroller, anchor?.isConnected ? anchor.getBoundingClientRect().top - before : 0);
            if (watching) hold();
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
            if (!steps.out) size = nextStepSize(size, performance.now() - start);
            schedule();
          };
          // The first step once the page has painted the text around the caret.
          const schedule = () => {
            if (timer === null && cancelPaint === null && stepsKey.getState(view.state)) cancelPaint = afterPaint(step);
          };
          return {
            update() {
              watch(layoutPending(view));
              schedule();
            },
            destroy() {
              stop();
              watch(false);
              view.dom.removeEventListener('keydown', onInput, true);
              view.dom.removeEventListener('input', onInput, true);
            },
          };
        },
      }),
    ];
  },
});
