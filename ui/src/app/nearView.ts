// The part of the document near the window ("nearView"): the text marks that cover a whole long
// chapter (spelling, codex names, white-space flags) are drawn only there, so that the page holds
// and updates a few screens of them, not a novel's. The plugins keep every mark; what they draw is
// cut to this range, which follows the scrolling at once (a scroll is answered before the frame
// that shows it) and reaches a few screens beyond the window.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { DecorationSet, type EditorView } from '@tiptap/pm/view';

// How far beyond the visible text marks are drawn, and how close the visible text may come to the
// edge of that range before it moves, in document positions (about 1,300 and 300 words).
const REACH = 8000;
const SLACK = 2000;

export interface Range {
  from: number;
  to: number;
}

// The range is null until the editor has been measured: then the marks near the caret are drawn.
// `edited` sums the positions every edit has inserted and removed, so that the view can tell how
// much text has come and gone since it last measured.
interface Near {
  range: Range | null;
  edited: number;
}
const nearKey = new PluginKey<Near>('nearView');

// Edits smaller than this since the last measure move the visible text by less than SLACK, so the
// mapped range still covers it: typing never pays for a measure (two hit tests of a long chapter).
const REMEASURE_AFTER = SLACK / 4;

// A block added or removed moves the text below it by about a line (some 100 positions).
function editedBy(tr: Transaction): number {
  let edited = Math.abs(tr.doc.childCount - tr.before.childCount) * 100;
  for (const map of tr.mapping.maps) map.forEach((oldStart, oldEnd, newStart, newEnd) => (edited += oldEnd - oldStart + newEnd - newStart));
  return edited;
}

function around(from: number, to: number, size: number): Range {
  return { from: Math.max(0, from - REACH), to: Math.min(size, to + REACH) };
}

// The index of the editor's top-level element at the height `top` of the window (or the first).
// A search over the blocks' boxes, not a hit test: in a long chapter reopened at its middle, while
// most blocks are still left out of its layout, one hit test at the window's edge held the page
// for over a second. A block left out (it has no box) counts as lying where the next block with a
// box does, and is never the answer unless no block has a box.
export function blockAt(view: EditorView, top: number): number {
  const blocks = view.dom.children;
  const shownFrom = (index: number) => {
    for (let i = index; i < blocks.length; i++) if (blocks[i].getClientRects().length) return i;
    return -1;
  };
  let low = 0;
  let high = blocks.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    const shown = shownFrom(mid);
    if (shown >= 0 && blocks[shown].getBoundingClientRect().top <= top) low = mid;
    else high = mid - 1;
  }
  const shown = shownFrom(low);
  return shown >= 0 ? shown : low;
}

// The positions at the window's top and bottom edges within the editor, or null when the editor
// has no layout (hidden, or not in a page) or lies wholly outside the window. Each edge is taken
// to the bounds of the top-level block it crosses.
function visibleText(view: EditorView): Range | null {
  const box = view.dom.getBoundingClientRect();
  const height = window.innerHeight;
  if (box.height <= 0 || box.width <= 0) return null;
  const size = view.state.doc.content.size;
  if (box.bottom < 0 || box.top > height) return { from: 0, to: 0 };
  const edge = (y: number, end: boolean, fallback: number) => {
    const block = view.dom.children[blockAt(view, y)];
    if (!block) return fallback;
    try {
      return view.posAtDOM(block, end ? block.childNodes.length : 0);
    } catch {
      return fallback;
    }
  };
  const from = box.top >= 0 ? 0 : edge(0, false, 0);
  const to = box.bottom <= height ? size : edge(height - 1, true, size);
  return { from: Math.min(from, to), to: Math.max(from, to) };
}

// The range near the window (near the caret before the first measure); the whole document in an
// editor without this extension.
export function nearRange(state: EditorState): Range {
  const size = state.doc.content.size;
  if (!nearKey.get(state)) return { from: 0, to: size };
  const { head } = state.selection;
  return nearKey.getState(state)?.range ?? around(head, head, size);
}

const drawn = new WeakMap<DecorationSet, { range: Range; set: DecorationSet }>();

// The marks of `set` that lie in the range near the window (or near the caret before the first
// measure); the whole set in an editor without this extension.
export function nearView(set: DecorationSet, state: EditorState): DecorationSet {
  const plugin = nearKey.get(state);
  if (!plugin || set === DecorationSet.empty) return set;
  const range = nearRange(state);
  const kept = drawn.get(set);
  if (kept && kept.range.from === range.from && kept.range.to === range.to) return kept.set;
  const cut = DecorationSet.create(state.doc, set.find(range.from, range.to));
  drawn.set(set, { range, set: cut });
  return cut;
}

export const NearView = Extension.create({
  name: 'nearView',
  addProseMirrorPlugins() {
    return [
      new Plugin<Near>({
        key: nearKey,
        state: {
          init: () => ({ range: null, edited: 0 }),
          apply(tr, old) {
            const measured = tr.getMeta(nearKey) as Range | undefined;
            if (measured) return { range: measured, edited: old.edited };
            if (!tr.docChanged) return old;
            const edited = old.edited + editedBy(tr);
            const range = old.range && { from: tr.mapping.map(old.range.from, -1), to: tr.mapping.map(old.range.to, 1) };
            return { range, edited };
          },
        },
        view(view) {
          let measuredAt = 0;
          const measure = () => {
            if (view.isDestroyed) return;
            const seen = visibleText(view);
            if (!seen) return;
            const size = view.state.doc.content.size;
            const near = nearKey.getState(view.state)!;
            measuredAt = near.edited;
            // Before the first measure the marks near the caret are drawn: when the window lies
            // within them, they are kept as drawn (a range of its own would draw them again).
            const held = near.range ?? nearRange(view.state);
            const inside =
              (held.from === 0 || seen.from >= held.from + SLACK) &&
              (held.to === size || seen.to <= held.to - SLACK) &&
              seen.from >= held.from &&
              seen.to <= held.to;
            if (inside) {
              if (!near.range) view.dispatch(view.state.tr.setMeta(nearKey, held).setMeta('addToHistory', false));
              return;
            }
            const next = seen.from === 0 && seen.to === 0 ? seen : around(seen.from, seen.to, size);
            if (near.range && held.from === next.from && held.to === next.to) return;
            view.dispatch(view.state.tr.setMeta(nearKey, next).setMeta('addToHistory', false));
          };
          let frame: number | null = null;
          const later = () => {
            if (frame === null) frame = requestAnimationFrame(() => ((frame = null), measure()));
          };
          window.addEventListener('scroll', measure, true);
          window.addEventListener('resize', later);
          later();
          return {
            // Edits that may have moved much text (a paste, a deletion, a long run of typing) are
            // measured again at the next frame.
            update(_view, before) {
              if (view.state.doc !== before.doc && nearKey.getState(view.state)!.edited - measuredAt >= REMEASURE_AFTER) later();
            },
            destroy() {
              if (frame !== null) cancelAnimationFrame(frame);
              window.removeEventListener('scroll', measure, true);
              window.removeEventListener('resize', later);
            },
          };
        },
      }),
    ];
  },
});
