// The "searchHighlight" extension: keeps an editor's search (term, options, matches, the active
// one) and decorates the matches, only the visible neighbourhood when there are many; plus showing
// one match on request and revealing a match in its scroll container.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet, type EditorView } from '@tiptap/pm/view';
import { findMatches, findPattern, type MatchRange } from './findText';

export interface SearchSpec {
  term: string;
  matchCase: boolean;
  wholeWord: boolean;
  // The active match, or -1 when this editor holds none.
  activeIndex: number;
  enabled: boolean;
}

// A stretch of document positions; 'empty' when nothing of the editor is seen.
export type Viewport = { from: number; to: number } | 'empty' | null;

export interface SearchHighlightState {
  search: SearchSpec;
  matches: MatchRange[];
  viewport: Viewport;
  stale: boolean;
  decorations: DecorationSet;
}

type Message =
  | { kind: 'set'; search: SearchSpec; matches?: MatchRange[]; visible?: boolean }
  | { kind: 'viewport'; viewport: Viewport }
  | { kind: 'rescan' };

export const searchHighlightKey = new PluginKey<SearchHighlightState>('searchHighlight');

// Above this many matches only the seen neighbourhood is decorated.
export const DECORATE_ALL_UP_TO = 500;
const AROUND_ACTIVE = 250;
const RESCAN_MS = 200;

export const SEARCH_OFF: SearchSpec = { term: '', matchCase: false, wholeWord: false, activeIndex: -1, enabled: false };

function clampIndex(index: number, count: number): number {
  if (count === 0) return index < 0 ? index : 0;
  return Math.min(Math.max(index, -1), count - 1);
}

function matchesFor(doc: PmNode, search: SearchSpec): MatchRange[] {
  return search.enabled ? findMatches(doc, findPattern(search.term, search)) : [];
}

// The indices of the matches to decorate.
export function decoratedIndices(matches: MatchRange[], active: number, viewport: Viewport): number[] {
  const count = matches.length;
  if (count <= DECORATE_ALL_UP_TO) return matches.map((_, i) => i);
  const chosen = new Set<number>();
  if (viewport === 'empty') {
    // only the active match
  } else if (viewport) {
    let low = 0;
    let high = count;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (matches[mid].to < viewport.from) low = mid + 1;
      else high = mid;
    }
    for (let i = low; i < count && matches[i].from <= viewport.to; i++) chosen.add(i);
  } else {
    const centre = Math.max(active, 0);
    for (let i = Math.max(0, centre - AROUND_ACTIVE); i <= Math.min(count - 1, centre + AROUND_ACTIVE); i++) chosen.add(i);
  }
  if (active >= 0 && active < count) chosen.add(active);
  return [...chosen].sort((a, b) => a - b);
}

function decorate(doc: PmNode, state: Omit<SearchHighlightState, 'decorations'>): DecorationSet {
  if (!state.search.enabled || state.matches.length === 0) return DecorationSet.empty;
  const active = state.search.activeIndex;
  const decorations = decoratedIndices(state.matches, active, state.viewport).map((i) =>
    Decoration.inline(state.matches[i].from, state.matches[i].to, {
      class: i === active ? 'search-match search-match-active' : 'search-match',
    }),
  );
  return DecorationSet.create(doc, decorations);
}

function build(doc: PmNode, state: Omit<SearchHighlightState, 'decorations'>): SearchHighlightState {
  return { ...state, decorations: decorate(doc, state) };
}

function apply(tr: Transaction, value: SearchHighlightState, _old: EditorState, next: EditorState): SearchHighlightState {
  const message = tr.getMeta(searchHighlightKey) as Message | undefined;
  if (message?.kind === 'set') {
    const matches = message.matches ?? matchesFor(next.doc, message.search);
    let viewport = value.viewport;
    if (message.visible === false) viewport = 'empty';
    else if (message.visible === true && viewport === 'empty') viewport = null;
    const search = { ...message.search, activeIndex: clampIndex(message.search.activeIndex, matches.length) };
    return build(next.doc, { search, matches, viewport, stale: false });
  }
  if (message?.kind === 'viewport') return build(next.doc, { ...value, viewport: message.viewport });
  if (message?.kind === 'rescan') {
    const matches = matchesFor(next.doc, value.search);
    const search = { ...value.search, activeIndex: clampIndex(value.search.activeIndex, matches.length) };
    return build(next.doc, { search, matches, viewport: value.viewport, stale: false });
  }
  if (!tr.docChanged || !value.search.enabled) return value;
  const matches: MatchRange[] = [];
  for (const match of value.matches) {
    const from = tr.mapping.map(match.from, 1);
    const to = tr.mapping.map(match.to, -1);
    if (to > from) matches.push({ from, to });
  }
  let viewport = value.viewport;
  if (viewport && viewport !== 'empty') viewport = { from: tr.mapping.map(viewport.from, -1), to: tr.mapping.map(viewport.to, 1) };
  const search = { ...value.search, activeIndex: clampIndex(value.search.activeIndex, matches.length) };
  return build(next.doc, { search, matches, viewport, stale: true });
}

// --- Watching what of the editor is seen.

function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (/(auto|scroll)/.test(style.overflowY) && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

// The document positions seen in the window, widened on both sides; 'empty' when none is seen,
// undefined when the editor is hidden.
export function measureViewport(view: EditorView): Viewport | undefined {
  const dom = view.dom as HTMLElement;
  if (dom.getClientRects().length === 0) return undefined;
  const box = dom.getBoundingClientRect();
  let top = Math.max(box.top, 0);
  let bottom = Math.min(box.bottom, window.innerHeight);
  const scroller = scrollingAncestor(dom);
  if (scroller) {
    const outer = scroller.getBoundingClientRect();
    top = Math.max(top, outer.top);
    bottom = Math.min(bottom, outer.bottom);
  }
  const left = box.left + Math.min(200, box.width / 2);
  const probe = (y: number) => view.posAtCoords({ left, top: y })?.pos ?? null;
  let first: number | null = null;
  let last: number | null = null;
  for (let i = 0; i < 40 && first === null && top + i * 20 <= bottom; i++) first = probe(top + i * 20);
  for (let i = 0; i < 40 && last === null && bottom - i * 20 >= top; i++) last = probe(bottom - i * 20);
  if (first === null && last === null) return 'empty';
  const from = Math.min(first ?? last!, last ?? first!);
  const to = Math.max(first ?? last!, last ?? first!);
  const widen = Math.max(to - from, 2000);
  return { from: Math.max(0, from - widen), to: Math.min(view.state.doc.content.size, to + widen) };
}

function watcher(view: EditorView) {
  let frame = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const remeasure = () => {
    frame = 0;
    const state = searchHighlightKey.getState(view.state);
    if (!state || view.isDestroyed) return;
    const seen = measureViewport(view);
    if (seen === undefined) return;
    const current = state.viewport;
    if (seen !== 'empty' && seen !== null && current && current !== 'empty' && current.from <= seen.from && current.to >= seen.to) return;
    if (seen === 'empty' && current === 'empty') return;
    view.dispatch(view.state.tr.setMeta(searchHighlightKey, { kind: 'viewport', viewport: seen } satisfies Message));
  };
  const onMove = () => {
    const state = searchHighlightKey.getState(view.state);
    if (!state?.search.enabled || state.matches.length === 0) return;
    if (state.matches.length <= DECORATE_ALL_UP_TO && state.viewport !== 'empty') return;
    if (!frame) frame = requestAnimationFrame(remeasure);
  };
  window.addEventListener('scroll', onMove, { capture: true, passive: true });
  window.addEventListener('resize', onMove);
  return {
    update(_view: EditorView, previous: EditorState) {
      const state = searchHighlightKey.getState(view.state);
      if (!state?.stale || view.state.doc === previous.doc) return;
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        timer = null;
        if (!view.isDestroyed && searchHighlightKey.getState(view.state)?.stale) {
          view.dispatch(view.state.tr.setMeta(searchHighlightKey, { kind: 'rescan' } satisfies Message));
        }
      }, RESCAN_MS);
    },
    destroy() {
      if (frame) cancelAnimationFrame(frame);
      if (timer) clearTimeout(timer);
      window.removeEventListener('scroll', onMove, { capture: true });
      window.removeEventListener('resize', onMove);
    },
  };
}

export const SearchHighlight = Extension.create({
  name: 'searchHighlight',
  addProseMirrorPlugins() {
    return [
      new Plugin<SearchHighlightState>({
        key: searchHighlightKey,
        state: {
          init: () => ({ search: SEARCH_OFF, matches: [], viewport: null, stale: false, decorations: DecorationSet.empty }),
          apply,
        },
        props: {
          decorations: (state) => searchHighlightKey.getState(state)?.decorations ?? DecorationSet.empty,
        },
        view: watcher,
      }),
    ];
  },
});

// --- Driving an editor's search.

export function searchStateOf(state: EditorState): SearchHighlightState | undefined {
  return searchHighlightKey.getState(state);
}

// Gives the editor a new search, with its matches when they are known already.
export function setSearch(view: EditorView, search: SearchSpec, matches?: MatchRange[], visible?: boolean): void {
  if (view.isDestroyed || !searchHighlightKey.getState(view.state)) return;
  const message: Message = { kind: 'set', search, matches, visible };
  try {
    view.dispatch(view.state.tr.setMeta(searchHighlightKey, message).setMeta('addToHistory', false));
  } catch {
    // an editor taken off the page keeps its state until it shows again
  }
}

export function clearSearch(view: EditorView): void {
  const state = searchHighlightKey.getState(view.state);
  if (state && (state.search.enabled || state.matches.length)) setSearch(view, SEARCH_OFF, []);
}

const SCROLLERS = '.editor-scroll, .scriv-scroll';

// Scrolls a position to a third of its scroll container's height; unless `always`, only when it
// does not stand at least 40 px inside the container already.
export function scrollToThird(view: EditorView, pos: number, container?: HTMLElement | null, always = false): void {
  const scroller = container ?? (view.dom as HTMLElement).closest<HTMLElement>(SCROLLERS);
  if (!scroller || view.isDestroyed) return;
  try {
    const coords = view.coordsAtPos(pos);
    const box = scroller.getBoundingClientRect();
    if (!always && coords.top >= box.top + 40 && coords.bottom <= box.bottom - 40) return;
    scroller.scrollTop += coords.top - box.top - box.height / 3;
  } catch {
    // no layout to measure
  }
}

export interface MatchRequest {
  term: string;
  matchCase: boolean;
  wholeWord: boolean;
  matchIndex: number;
  focus: boolean;
}

// Shows one match of a term: highlights the matches with that one active, selects it and scrolls
// it into view; answers whether the match exists.
export function showMatch(view: EditorView, request: MatchRequest, container?: HTMLElement | null): boolean {
  if (view.isDestroyed) return false;
  const search: SearchSpec = {
    term: request.term,
    matchCase: request.matchCase,
    wholeWord: request.wholeWord,
    activeIndex: request.matchIndex,
    enabled: true,
  };
  const matches = findMatches(view.state.doc, findPattern(request.term, request));
  setSearch(view, search, matches);
  const match = matches[request.matchIndex];
  if (!match) return false;
  if (request.focus) (view.dom as HTMLElement).focus({ preventScroll: true });
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, match.from, match.to)));
  requestAnimationFrame(() => scrollToThird(view, match.from, container, true));
  return true;
}
