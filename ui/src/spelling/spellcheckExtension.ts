// The editor extension "spellcheck": marks misspelt words with the class "spell-error" (first once
// the text has been painted), rechecks only the text blocks a change touched and the whole text
// 550 ms after typing stops (judging again only the blocks made since the last, a few milliseconds
// at a time, so that a novel's first check never holds the keyboard), hides the
// mark of the word being typed, and on a right-click of a marked word sends "spellcheck-context"
// from the editor's element to its host, which shows the spelling menu.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import type { Node as PmNode } from '@tiptap/pm/model';
import { emit, on } from '../app/events';
import { afterPaint } from '../app/afterPaint';
import { nearRange, nearView, type Range } from '../app/nearView';
import { reloadSharedChecker, sharedChecker } from './editorChecker';
import { findWords, leftAlone } from './findWords';
import { isCorrect, suggestions, wordListsVersion, type Checker } from './spellcheck';

export const RECHECK_DELAY_MS = 550;

export interface SpellState {
  marks: DecorationSet;
  // The text blocks the last update judged, for the tests of how much a keystroke rechecks.
  checkedBlocks: number;
}

export const spellcheckKey = new PluginKey<SpellState>('spellcheck');

// The editors on this page by their element, for the spelling menu, which acts on the editor it
// was opened from.
const views = new WeakMap<Element, EditorView>();

export function spellcheckView(element: EventTarget | null): EditorView | null {
  for (let el = element instanceof Element ? element : null; el; el = el.parentElement) {
    const view = views.get(el);
    if (view) return view;
  }
  return null;
}

// Asks the editor for a full recheck, made at once.
export function rebuildSpelling(view: EditorView): void {
  view.dispatch(view.state.tr.setMeta(spellcheckKey, 'rebuild'));
}

// The marks of the misspelt words between `from` and `to` (the whole document without them).
export function flagged(checker: Checker, doc: PmNode, from?: number, to?: number, blocks = { visited: 0 }): Decoration[] {
  return findWords(doc, from, to, blocks)
    .filter(({ word, next }) => {
      if (leftAlone(word) || isCorrect(checker, word)) return false;
      return !(next === '.' && isCorrect(checker, `${word}.`));
    })
    .map(({ from: start, to: end }) => Decoration.inline(start, end, { class: 'spell-error' }));
}

// The flagged words of each text block as offsets from its start, with the checker and the state of
// the word lists they were judged with. A block node never changes, so a full recheck judges only
// the blocks made since the last one (and all of them after the word lists or the checker changed).
interface BlockVerdict {
  checker: Checker;
  version: number;
  spans: number[];
}
const verdicts = new WeakMap<PmNode, BlockVerdict>();

function keptVerdict(node: PmNode, checker: Checker, version: number): BlockVerdict | null {
  const verdict = verdicts.get(node);
  return verdict && verdict.checker === checker && verdict.version === version ? verdict : null;
}

function judge(checker: Checker, version: number, doc: PmNode, node: PmNode, pos: number, blocks: { visited: number }): BlockVerdict {
  const spans = flagged(checker, doc, pos, pos + node.nodeSize, blocks).flatMap((mark) => [mark.from - pos, mark.to - pos]);
  const verdict = { checker, version, spans };
  verdicts.set(node, verdict);
  return verdict;
}

// The marks of the misspelt words of the text blocks between `from` and `to` (whole blocks), each
// block judged anew only when its verdict is not kept; `blocks` counts the blocks judged.
function blockMarks(checker: Checker, doc: PmNode, from: number, to: number, blocks: { visited: number }): Decoration[] {
  const version = wordListsVersion();
  const marks: Decoration[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (node.type.name === 'codeBlock') return false;
    if (!node.isTextblock) return true;
    const verdict = keptVerdict(node, checker, version) ?? judge(checker, version, doc, node, pos, blocks);
    for (let i = 0; i < verdict.spans.length; i += 2) {
      marks.push(Decoration.inline(pos + verdict.spans[i], pos + verdict.spans[i + 1], { class: 'spell-error' }));
    }
    return false;
  });
  return marks;
}

// Judges the text blocks between `from` and `to` that have no kept verdict, until `deadline` has
// passed (at least one block); answers whether none is left unjudged there.
function judgeUntil(checker: Checker, doc: PmNode, from: number, to: number, deadline: number): boolean {
  const version = wordListsVersion();
  const blocks = { visited: 0 };
  let left = false;
  doc.nodesBetween(from, to, (node, pos) => {
    if (left || node.type.name === 'codeBlock') return false;
    if (!node.isTextblock) return true;
    if (keptVerdict(node, checker, version)) return false;
    if (blocks.visited > 0 && performance.now() >= deadline) left = true;
    else judge(checker, version, doc, node, pos, blocks);
    return false;
  });
  return !left;
}

// `from` and `to` widened to the top-level blocks they fall in.
function wholeBlocks(doc: PmNode, from: number, to: number): Range {
  const $from = doc.resolve(Math.min(from, doc.content.size));
  const $to = doc.resolve(Math.min(to, doc.content.size));
  return { from: $from.depth ? $from.before(1) : $from.pos, to: $to.depth ? $to.after(1) : $to.pos };
}

function applySpelling(tr: Transaction, state: SpellState, _previous: EditorState, next: EditorState): SpellState {
  const checker = sharedChecker();
  const meta = tr.getMeta(spellcheckKey) as 'rebuild' | Range | undefined;
  if (meta && meta !== 'rebuild' && checker) {
    // The marks of one stretch checked anew (the window's, while a full check goes on).
    const { from, to } = wholeBlocks(next.doc, meta.from, meta.to);
    const blocks = { visited: 0 };
    const mapped = state.marks.map(tr.mapping, tr.doc);
    const marks = mapped.remove(mapped.find(from, to)).add(next.doc, blockMarks(checker, next.doc, from, to, blocks));
    return { marks, checkedBlocks: blocks.visited };
  }
  if (meta === 'rebuild') {
    if (!checker) return { marks: DecorationSet.empty, checkedBlocks: 0 };
    const blocks = { visited: 0 };
    const marks = blockMarks(checker, next.doc, 0, next.doc.content.size, blocks);
    console.info(`[spellcheck] ${marks.length} flagged`);
    return { marks: DecorationSet.create(next.doc, marks), checkedBlocks: blocks.visited };
  }
  if (!checker || !tr.docChanged) return { marks: state.marks.map(tr.mapping, tr.doc), checkedBlocks: 0 };
  let marks = state.marks.map(tr.mapping, tr.doc);
  const blocks = { visited: 0 };
  tr.mapping.maps.forEach((map, index) => {
    map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
      // The range in the final document, widened to whole text blocks.
      const after = tr.mapping.slice(index + 1);
      const start = Math.max(0, Math.min(after.map(newStart, -1), next.doc.content.size));
      const end = Math.max(start, Math.min(after.map(newEnd, 1), next.doc.content.size));
      const $from = next.doc.resolve(start);
      const $to = next.doc.resolve(end);
      const from = $from.parent.isTextblock ? $from.start() : start;
      const to = $to.parent.isTextblock ? $to.end() : end;
      marks = marks.remove(marks.find(from, to));
      marks = marks.add(next.doc, blockMarks(checker, next.doc, from, Math.max(to, from), blocks));
    });
  });
  return { marks, checkedBlocks: blocks.visited };
}

// How long one slice of a full check judges before the page may answer keys and paint again.
const SLICE_MS = 6;

// The full checks running, by editor, to be stopped when a newer one starts.
const running = new WeakMap<EditorView, () => void>();

// A full recheck in slices of `sliceMs` (at least one block each), each its own task: the blocks
// near the window are judged first and their marks shown as soon as they are, the rest follow,
// and the last slice gives the marks of the whole text, the same as a check made at once. The
// text may change between slices: each slice judges the document as it is then. Settles when the
// marks of the whole text are in place, or when a newer check or the editor's end stops this one.
export function checkInSlices(view: EditorView, sliceMs = SLICE_MS): Promise<void> {
  running.get(view)?.();
  return new Promise((settle) => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    let shown: Range | null = null;
    const stop = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      if (running.get(view) === stop) running.delete(view);
      settle();
    };
    const slice = () => {
      timer = null;
      const checker = sharedChecker();
      if (view.isDestroyed) return stop();
      const { doc } = view.state;
      const deadline = performance.now() + sliceMs;
      const near = checker ? nearRange(view.state) : null;
      const nearDone = !checker || judgeUntil(checker, doc, near!.from, near!.to, deadline);
      if (!checker || (nearDone && judgeUntil(checker, doc, 0, doc.content.size, deadline))) {
        rebuildSpelling(view);
        return stop();
      }
      if (nearDone && (!shown || shown.from !== near!.from || shown.to !== near!.to)) {
        shown = near;
        view.dispatch(view.state.tr.setMeta(spellcheckKey, near));
      }
      timer = setTimeout(slice, 0);
    };
    running.set(view, stop);
    slice();
  });
}

// The marks as shown: those near the window, but not the one of the word under the cursor, which
// is still being typed.
function shownMarks(state: EditorState): DecorationSet {
  const marks = nearView(spellcheckKey.getState(state)!.marks, state);
  const { selection } = state;
  if (!selection.empty) return marks;
  const at = selection.from;
  const typing = marks.find(at - 1, at + 1).filter((mark) => mark.from <= at && at <= mark.to);
  return typing.length ? marks.remove(typing) : marks;
}

export const Spellcheck = Extension.create({
  name: 'spellcheck',

  addProseMirrorPlugins() {
    return [
      new Plugin<SpellState>({
        key: spellcheckKey,
        state: {
          init: () => ({ marks: DecorationSet.empty, checkedBlocks: 0 }),
          apply: applySpelling,
        },
        props: {
          decorations: shownMarks,
          handleDOMEvents: {
            contextmenu(view, event) {
              const checker = sharedChecker();
              const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
              if (!checker || !at) return false;
              const [mark] = spellcheckKey.getState(view.state)!.marks.find(at.pos, at.pos);
              if (!mark) return false;
              const word = findWords(view.state.doc, mark.from, mark.to).find((w) => w.from === mark.from)?.word;
              if (!word) return false;
              event.preventDefault();
              const detail = { word, from: mark.from, to: mark.to, x: event.clientX, y: event.clientY, suggestions: suggestions(checker, word) };
              emit('spellcheck-context', detail, view.dom);
              return true;
            },
          },
        },
        view(view) {
          views.set(view.dom, view);
          let gone = false;
          let timer: ReturnType<typeof setTimeout> | null = null;
          const load = () => {
            void reloadSharedChecker().then(() => {
              if (!gone) void checkInSlices(view);
            });
          };
          // A long chapter's text shows first; its marks follow once it has been painted.
          const cancelFirst = afterPaint(() => {
            if (!gone) load();
          });
          const stop = on('spellcheck-settings-changed', load, { target: window });
          return {
            update(_view, previous) {
              if (previous.doc.eq(view.state.doc)) return;
              if (timer) clearTimeout(timer);
              timer = setTimeout(() => {
                timer = null;
                if (!gone) void checkInSlices(view);
              }, RECHECK_DELAY_MS);
            },
            destroy() {
              gone = true;
              cancelFirst();
              running.get(view)?.();
              if (timer) clearTimeout(timer);
              stop();
              views.delete(view.dom);
            },
          };
        },
      }),
    ];
  },
});
