// Display aids that decorate the text without changing it: formatting marks for white space and
// line breaks in the visible part of the document ("showInvisibles"), flags on suspicious white
// space, and dimming of everything but the paragraph or sentence in focus ("focusDim").
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { afterPaint } from '../../app/afterPaint';
import { on } from '../../app/events';
import { nearView } from '../../app/nearView';

const ISSUE_DELAY_MS = 550;
const VISIBLE_MARGIN_PX = 800;
// Stands for every inline child that is not text.
const PLACEHOLDER = '\uFFFC';

// --- Text of a text block: each text child its characters, any other child one placeholder.
export function blockText(block: PmNode): string {
  let text = '';
  block.forEach((child) => {
    text += child.isText ? (child.text ?? '') : PLACEHOLDER;
  });
  return text;
}

export type SpaceKind = 'space' | 'nbsp' | 'tab';
export type IssueKind = 'leading' | 'trailing' | 'double' | 'tab';

export interface WhiteSpaceRun {
  from: number;
  to: number;
}

const WHITE = /[ \t\u00a0]+/g;

export function whiteSpaceRuns(text: string): WhiteSpaceRun[] {
  return [...text.matchAll(WHITE)].map((m) => ({ from: m.index!, to: m.index! + m[0].length }));
}

export function spaceKind(char: string): SpaceKind | null {
  if (char === ' ') return 'space';
  if (char === '\u00a0') return 'nbsp';
  if (char === '\t') return 'tab';
  return null;
}

// The issue of one white-space run of a block's text, tested in order; a single space or no-break
// space inside the text has none.
export function runIssue(text: string, run: WhiteSpaceRun): IssueKind | null {
  if (run.from === 0) return 'leading';
  if (run.to === text.length) return 'trailing';
  if (run.to - run.from > 1) return 'double';
  if (text[run.from] === '\t') return 'tab';
  return null;
}

// --- Sentences: an end is the position right after a run of ".", "!", "?" or "…" and any closing
// quotes or brackets, when white space or the end of the text follows.
const SENTENCE_END = /[.!?\u2026]+["'\u201d\u2019\u00bb)\]}]*(?=\s|$)/g;

export function sentenceEnds(text: string): number[] {
  return [...text.matchAll(SENTENCE_END)].map((m) => m.index! + m[0].length);
}

// The sentence around the caret: from the last end before it (white space skipped) to the first end
// at or after it, or the end of the text.
export function sentenceSpan(text: string, caret: number): { from: number; to: number } {
  const ends = sentenceEnds(text);
  let from = 0;
  for (const end of ends) if (end < caret) from = end;
  while (from < text.length && /\s/.test(text[from]) && from < caret) from += 1;
  const to = ends.find((end) => end >= caret) ?? text.length;
  return { from, to };
}

// --- Formatting marks.
function markDecorations(doc: PmNode, from: number, to: number): Decoration[] {
  const found: Decoration[] = [];
  doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isTextblock) return true;
    const start = pos + 1;
    const text = blockText(node);
    for (const run of whiteSpaceRuns(text)) {
      for (let i = run.from; i < run.to; i++) {
        const kind = spaceKind(text[i]);
        if (kind) found.push(Decoration.inline(start + i, start + i + 1, { class: `inv-ws inv-${kind}` }));
      }
    }
    let offset = 0;
    node.forEach((child) => {
      if (child.type.name === 'hardBreak') {
        found.push(
          Decoration.widget(start + offset, breakMark, { side: -1, ignoreSelection: true, key: 'inv-break' }),
        );
      }
      offset += child.isText ? (child.text ?? '').length : 1;
    });
    return false;
  });
  return found;
}

function breakMark(): HTMLElement {
  const span = document.createElement('span');
  span.className = 'inv-break';
  span.contentEditable = 'false';
  span.textContent = '\u21b5';
  return span;
}

// The issues of each text block outside verse, as runs from its text's start: a block node never
// changes, so the rebuild after a pause looks again only at the blocks made since the last one.
const blockIssues = new WeakMap<PmNode, { from: number; to: number; issue: IssueKind }[]>();

function issuesOf(block: PmNode): { from: number; to: number; issue: IssueKind }[] {
  let issues = blockIssues.get(block);
  if (!issues) {
    const text = blockText(block);
    issues = whiteSpaceRuns(text).flatMap((run) => {
      const issue = runIssue(text, run);
      return issue ? [{ ...run, issue }] : [];
    });
    blockIssues.set(block, issues);
  }
  return issues;
}

// --- White-space issues over the whole document, verse blocks left out.
export function issueDecorations(doc: PmNode): Decoration[] {
  const found: Decoration[] = [];
  const walk = (node: PmNode, pos: number, inVerse: boolean) => {
    if (node.isTextblock) {
      if (inVerse) return;
      for (const { from, to, issue } of issuesOf(node)) {
        found.push(Decoration.inline(pos + 1 + from, pos + 1 + to, { class: `ws-issue ws-issue-${issue}` }));
      }
      return;
    }
    const verse = inVerse || node.type.name === 'verseBlock';
    node.forEach((child, offset) => walk(child, pos + 1 + offset, verse));
  };
  doc.forEach((child, offset) => walk(child, offset, false));
  return found;
}

// Decorations touching a collapsed caret are left out while it stands there.
function awayFromCaret(set: DecorationSet, state: EditorState): DecorationSet {
  const { selection } = state;
  if (!selection.empty) return set;
  const touching = set.find(selection.from, selection.from);
  return touching.length ? set.remove(touching) : set;
}

// The part of the document within 800 px of the window, or null when the editor lies wholly
// further away.
function visibleRange(view: EditorView): { from: number; to: number } | null {
  const box = view.dom.getBoundingClientRect();
  const height = window.innerHeight;
  if (box.bottom < -VISIBLE_MARGIN_PX || box.top > height + VISIBLE_MARGIN_PX) return null;
  const x = box.left + Math.min(8, box.width / 2);
  const at = (y: number, fallback: number) => {
    const clamped = Math.max(-VISIBLE_MARGIN_PX, Math.min(height + VISIBLE_MARGIN_PX, y));
    const inWindow = Math.max(0, Math.min(height - 1, clamped));
    return (view.posAtCoords({ left: x, top: clamped }) ?? view.posAtCoords({ left: x, top: inWindow }))?.pos ?? fallback;
  };
  const size = view.state.doc.content.size;
  const from = box.top >= 0 ? 0 : at(box.top, 0);
  const to = box.bottom <= height ? size : at(box.bottom, size);
  return { from: Math.min(from, to), to: Math.max(from, to) };
}

export interface ShowInvisiblesOptions {
  enabled: () => boolean;
  flagIssues: () => boolean;
}

interface MarksState {
  range: { from: number; to: number } | null;
  set: DecorationSet;
}

const marksKey = new PluginKey<MarksState>('showInvisibles');
const issuesKey = new PluginKey<DecorationSet>('whiteSpaceIssues');

function marksFor(doc: PmNode, range: MarksState['range'], enabled: boolean): DecorationSet {
  if (!enabled || !range) return DecorationSet.empty;
  return DecorationSet.create(doc, markDecorations(doc, range.from, Math.min(range.to, doc.content.size)));
}

export const ShowInvisibles = Extension.create<ShowInvisiblesOptions>({
  name: 'showInvisibles',
  addOptions() {
    return { enabled: () => false, flagIssues: () => true };
  },
  addProseMirrorPlugins() {
    const options = this.options;
    const marks = new Plugin<MarksState>({
      key: marksKey,
      state: {
        init: () => ({ range: null, set: DecorationSet.empty }),
        apply(tr: Transaction, old: MarksState, _before, state) {
          const meta = tr.getMeta(marksKey) as { range?: MarksState['range']; refresh?: boolean } | undefined;
          let range = old.range;
          if (meta && 'range' in meta) range = meta.range ?? null;
          else if (range && tr.docChanged) range = { from: tr.mapping.map(range.from, -1), to: tr.mapping.map(range.to, 1) };
          if (!meta && !tr.docChanged) return old;
          return { range, set: marksFor(state.doc, range, options.enabled()) };
        },
      },
      props: {
        decorations: (state) => marksKey.getState(state)?.set,
      },
      view(view) {
        let frame: number | null = null;
        let timer: ReturnType<typeof setTimeout> | null = null;
        const measure = () => {
          frame = null;
          timer = null;
          if (view.isDestroyed) return;
          const range = options.enabled() ? visibleRange(view) : null;
          const old = marksKey.getState(view.state)?.range ?? null;
          if (range?.from === old?.from && range?.to === old?.to) return;
          view.dispatch(view.state.tr.setMeta(marksKey, { range }).setMeta('addToHistory', false));
        };
        const schedule = () => {
          if (frame !== null || timer !== null) return;
          if (document.hidden) timer = setTimeout(measure, 0);
          else frame = requestAnimationFrame(measure);
        };
        const onChanged = () => {
          if (view.isDestroyed) return;
          view.dispatch(view.state.tr.setMeta(marksKey, { refresh: true }).setMeta('addToHistory', false));
          measure();
        };
        const onVisible = () => {
          if (!document.hidden) measure();
        };
        window.addEventListener('scroll', schedule, true);
        window.addEventListener('resize', schedule);
        const stopChanged = on('invisibles-changed', onChanged, { target: window });
        document.addEventListener('visibilitychange', onVisible);
        schedule();
        return {
          update: schedule,
          destroy() {
            if (frame !== null) cancelAnimationFrame(frame);
            if (timer !== null) clearTimeout(timer);
            window.removeEventListener('scroll', schedule, true);
            window.removeEventListener('resize', schedule);
            stopChanged();
            document.removeEventListener('visibilitychange', onVisible);
          },
        };
      },
    });

    const issues = new Plugin<DecorationSet>({
      key: issuesKey,
      state: {
        // The first flags come once the text has been painted (see the view below).
        init: () => DecorationSet.empty,
        apply(tr, old, _before, state) {
          if (tr.getMeta(issuesKey) === 'rebuild') {
            return options.flagIssues() ? DecorationSet.create(state.doc, issueDecorations(state.doc)) : DecorationSet.empty;
          }
          return tr.docChanged ? old.map(tr.mapping, tr.doc) : old;
        },
      },
      props: {
        decorations: (state) => {
          const set = issuesKey.getState(state);
          return set ? awayFromCaret(nearView(set, state), state) : undefined;
        },
      },
      view(view) {
        let timer: ReturnType<typeof setTimeout> | null = null;
        const later = () => {
          if (timer !== null) clearTimeout(timer);
          timer = setTimeout(() => {
            timer = null;
            if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(issuesKey, 'rebuild').setMeta('addToHistory', false));
          }, ISSUE_DELAY_MS);
        };
        const stopChanged = on('invisibles-changed', later, { target: window });
        const cancelFirst = afterPaint(() => {
          if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(issuesKey, 'rebuild').setMeta('addToHistory', false));
        });
        return {
          update(_view, before) {
            if (!view.state.doc.eq(before.doc)) later();
          },
          destroy() {
            cancelFirst();
            if (timer !== null) clearTimeout(timer);
            stopChanged();
          },
        };
      },
    });
    return [marks, issues];
  },
});

// --- Focus dimming.
export type FocusDimMode = 'off' | 'paragraph' | 'sentence';

export interface FocusDimOptions {
  // The setting "focus_dimming" while the workspace's focus mode is on, else "off".
  mode: () => FocusDimMode;
  // Whether this editor is the active one (the continuous view makes only its active section so).
  active: () => boolean;
}

const focusKey = new PluginKey<DecorationSet>('focusDim');

export function focusDecorations(state: EditorState, mode: FocusDimMode, active: boolean): DecorationSet {
  if (mode === 'off') return DecorationSet.empty;
  const { $from } = state.selection;
  let focusPos = -1;
  if (active) {
    for (let depth = $from.depth; depth > 0; depth--) {
      if ($from.node(depth).isTextblock) {
        focusPos = $from.before(depth);
        break;
      }
    }
  }
  const found: Decoration[] = [];
  state.doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    if (pos !== focusPos) {
      found.push(Decoration.node(pos, pos + node.nodeSize, { class: 'fd-dim' }));
    } else if (mode === 'sentence' && node.content.size > 0) {
      const text = blockText(node);
      const caret = state.selection.from - (pos + 1);
      const span = sentenceSpan(text, caret);
      if (span.from > 0) found.push(Decoration.inline(pos + 1, pos + 1 + span.from, { class: 'fd-dim' }));
      if (span.to < text.length) found.push(Decoration.inline(pos + 1 + span.to, pos + 1 + text.length, { class: 'fd-dim' }));
    }
    return false;
  });
  return DecorationSet.create(state.doc, found);
}

// Tells an editor's focus dimming that its mode or the focus mode changed.
export function refreshFocusDim(view: EditorView): void {
  if (!view.isDestroyed) view.dispatch(view.state.tr.setMeta(focusKey, 'refresh').setMeta('addToHistory', false));
}

export const FocusDim = Extension.create<FocusDimOptions>({
  name: 'focusDim',
  addOptions() {
    return { mode: () => 'off', active: () => true };
  },
  addProseMirrorPlugins() {
    const options = this.options;
    return [
      new Plugin<DecorationSet>({
        key: focusKey,
        state: {
          init: (_config, state) => focusDecorations(state, options.mode(), options.active()),
          apply(tr, old, _before, state) {
            if (!tr.docChanged && !tr.selectionSet && !tr.getMeta(focusKey)) return old;
            return focusDecorations(state, options.mode(), options.active());
          },
        },
        props: {
          decorations: (state) => focusKey.getState(state),
          attributes: (): Record<string, string> => (options.mode() === 'off' ? {} : { class: 'fd-on' }),
        },
      }),
    ];
  },
});
