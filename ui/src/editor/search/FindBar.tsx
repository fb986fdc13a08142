// The find bar above one editor or several (the sections of the continuous view): finds a term
// with optional case and whole word, highlights and steps through the matches, replaces one or all.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type DependencyList } from 'react';
import { findMatches, findPattern, replaceMatches, type MatchRange } from './findText';
import { clearSearch, scrollToThird, setSearch } from './searchHighlight';
import './search.css';
import { emit, on, type PageEvents } from '../../app/events';

export interface FindBarProps {
  // The editors searched, in order; the active one (where the caret is) among them.
  editors: Editor[];
  activeEditor: Editor | null;
  label?: string;
  // Whether the replace row shows when the bar opens.
  replace?: boolean;
  readOnly?: boolean;
  // Changed by the host to ask an open bar for the focus again (replace as given).
  focusRequest?: number;
  onClose: () => void;
}

export interface GlobalMatch {
  editor: Editor;
  local: MatchRange;
  localIndex: number;
  global: number;
}

interface Point {
  editor: Editor;
  pos: number;
}

const RESEARCH_MS = 150;
export const READ_ONLY_REPLACE_TITLE = "A snapshot can't be changed, so there's nothing to replace";

function usable(editor: Editor): boolean {
  return !editor.isDestroyed;
}

// The global list of matches over editors, each editor's positions offset by the content sizes of
// the editors before it plus 2.
export function globalMatches(editors: Editor[], perEditor: (editor: Editor) => MatchRange[]): GlobalMatch[] {
  const list: GlobalMatch[] = [];
  let offset = 0;
  for (const editor of editors) {
    if (!usable(editor)) continue;
    perEditor(editor).forEach((local, localIndex) => list.push({ editor, local, localIndex, global: offset + local.from }));
    offset += editor.state.doc.content.size + 2;
  }
  return list;
}

function globalPoint(editors: Editor[], point: Point): number {
  let offset = 0;
  for (const editor of editors) {
    if (!usable(editor)) continue;
    if (editor === point.editor) return offset + point.pos;
    offset += editor.state.doc.content.size + 2;
  }
  return 0;
}

// The term an opening bar takes from the selection: 1 to 199 positions, not blank, one line.
export function termFromSelection(editor: Editor | null): string | null {
  if (!editor || !usable(editor)) return null;
  const { from, to } = editor.state.selection;
  const length = to - from;
  if (length < 1 || length > 199) return null;
  const text = editor.state.doc.textBetween(from, to, '\n');
  if (!text.trim() || text.includes('\n')) return null;
  return text;
}

// The new active index when stepping: relative to the caret when it moved since the last step.
export function stepIndex(
  list: GlobalMatch[],
  active: number,
  forward: boolean,
  caret: number | null,
): number {
  const count = list.length;
  if (count === 0) return 0;
  if (caret !== null) {
    if (forward) {
      const index = list.findIndex((m) => m.global >= caret);
      return index < 0 ? 0 : index;
    }
    for (let i = count - 1; i >= 0; i--) {
      if (list[i].global + (list[i].local.to - list[i].local.from) <= caret) return i;
    }
    return count - 1;
  }
  return (active + (forward ? 1 : -1) + count) % count;
}

export function FindBar(props: FindBarProps) {
  const { editors, activeEditor, readOnly = false, onClose } = props;
  const label = props.label ?? 'Find in this document';
  const [term, setTerm] = useState(() => termFromSelection(activeEditor) ?? '');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCase] = useState(false);
  const [wholeWord, setWholeWord] = useState(false);
  const [showReplace, setShowReplace] = useState(!!props.replace && !readOnly);
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const inputRef = useRef<HTMLInputElement>(null);

  const list = useRef<GlobalMatch[]>([]);
  const active = useRef(0);
  const cache = useRef(new Map<Editor, { key: string; doc: unknown; matches: MatchRange[] }>());
  const editorsRef = useRef(editors);
  editorsRef.current = editors;
  const options = useRef({ term, matchCase, wholeWord });
  options.current = { term, matchCase, wholeWord };
  // Where the search starts from (the last match stepped to), and where the caret stood then.
  const cursor = useRef<Point | null>(activeEditor ? { editor: activeEditor, pos: activeEditor.state.selection.from } : null);
  const caretAtStep = useRef<Point | null>(cursor.current);
  const caretEditor = useRef<Editor | null>(activeEditor);
  const pending = useRef<ReturnType<typeof setTimeout> | null>(null);

  const matchesOf = useCallback((editor: Editor): MatchRange[] => {
    const { term: t, matchCase: c, wholeWord: w } = options.current;
    const key = `${c ? 1 : 0}${w ? 1 : 0}${t}`;
    const kept = cache.current.get(editor);
    if (kept && kept.key === key && kept.doc === editor.state.doc) return kept.matches;
    const matches = findMatches(editor.state.doc, findPattern(t, { matchCase: c, wholeWord: w }));
    cache.current.set(editor, { key, doc: editor.state.doc, matches });
    return matches;
  }, []);

  const reveal = useCallback((match: GlobalMatch) => {
    const dom = match.editor.view.dom as HTMLElement;
    emit('find-reveal', {}, dom);
    requestAnimationFrame(() => scrollToThird(match.editor.view, match.local.from));
  }, []);

  const highlight = useCallback(() => {
    const { term: t, matchCase: c, wholeWord: w } = options.current;
    const current = list.current[active.current];
    for (const editor of editorsRef.current) {
      if (!usable(editor)) continue;
      setSearch(
        editor.view,
        { term: t, matchCase: c, wholeWord: w, enabled: true, activeIndex: current?.editor === editor ? current.localIndex : -1 },
        matchesOf(editor),
      );
    }
  }, [matchesOf]);

  const search = useCallback(
    (jump: boolean, show: boolean) => {
      if (pending.current) clearTimeout(pending.current);
      pending.current = null;
      const all = editorsRef.current;
      list.current = options.current.term ? globalMatches(all, matchesOf) : [];
      if (list.current.length === 0) {
        active.current = 0;
        all.filter(usable).forEach((editor) => clearSearch(editor.view));
        redraw();
        return;
      }
      if (jump) {
        const from = cursor.current && usable(cursor.current.editor) ? globalPoint(all, cursor.current) : 0;
        const index = list.current.findIndex((m) => m.global >= from);
        active.current = index < 0 ? 0 : index;
      } else {
        active.current = Math.min(Math.max(active.current, 0), list.current.length - 1);
      }
      highlight();
      if (show) reveal(list.current[active.current]);
      redraw();
    },
    [highlight, matchesOf, reveal],
  );

  const flush = useCallback(() => {
    if (pending.current) search(false, false);
  }, [search]);

  // Term and options: search at once, from the cursor point.
  useEffect(() => search(true, true), [term, matchCase, wholeWord, search]);

  // Edits in any editor: search again shortly, without moving; a new set of editors: at once.
  useEffect(() => {
    search(false, false);
    const onEdit = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (!transaction.docChanged) return;
      if (pending.current) clearTimeout(pending.current);
      pending.current = setTimeout(() => search(false, false), RESEARCH_MS);
    };
    const onFocus = ({ editor }: { editor: Editor }) => (caretEditor.current = editor);
    const live = editors.filter(usable);
    live.forEach((editor) => {
      editor.on('transaction', onEdit);
      editor.on('focus', onFocus);
    });
    return () => {
      live.forEach((editor) => {
        editor.off('transaction', onEdit);
        editor.off('focus', onFocus);
      });
    };
  }, [editors, search]);

  // Gone (closed by its host, or another document shown): the highlights go too.
  useEffect(
    () => () => {
      if (pending.current) clearTimeout(pending.current);
      editorsRef.current.filter(usable).forEach((editor) => clearSearch(editor.view));
    },
    [],
  );

  // Opening, and every later request for the focus: the field takes it with its text selected.
  useLayoutEffect(() => {
    if (props.focusRequest !== undefined && props.replace && !readOnly) setShowReplace(true);
    inputRef.current?.focus();
    inputRef.current?.select();
  }, [props.focusRequest]); // eslint-disable-line react-hooks/exhaustive-deps

  const step = (forward: boolean) => {
    flush();
    const all = editorsRef.current;
    if (list.current.length === 0) return;
    const caretOwner = caretEditor.current && usable(caretEditor.current) ? caretEditor.current : activeEditor;
    const caret = caretOwner && usable(caretOwner) ? { editor: caretOwner, pos: caretOwner.state.selection.from } : null;
    const moved =
      !!caret && (!caretAtStep.current || caretAtStep.current.editor !== caret.editor || caretAtStep.current.pos !== caret.pos);
    active.current = stepIndex(list.current, active.current, forward, moved && caret ? globalPoint(all, caret) : null);
    caretAtStep.current = caret;
    const match = list.current[active.current];
    cursor.current = { editor: match.editor, pos: match.local.from };
    highlight();
    reveal(match);
    redraw();
  };

  // Once the last match is replaced its button is off: the keys go on in the replacement.
  const replacementField = useRef<HTMLInputElement>(null);
  const keepKeysAfterReplace = () => {
    if (list.current.length === 0) replacementField.current?.focus();
  };
  const replaceOne = () => {
    flush();
    const match = list.current[active.current];
    if (readOnly || !match || !usable(match.editor)) return;
    match.editor.view.dispatch(replaceMatches(match.editor.state, [match.local], replacement));
    search(false, true);
    keepKeysAfterReplace();
  };

  const replaceAll = () => {
    flush();
    if (readOnly || list.current.length === 0) return;
    for (const editor of editorsRef.current) {
      if (!usable(editor)) continue;
      const matches = matchesOf(editor);
      if (matches.length) editor.view.dispatch(replaceMatches(editor.state, matches, replacement));
    }
    active.current = 0;
    search(false, true);
    keepKeysAfterReplace();
  };

  const close = () => {
    if (pending.current) clearTimeout(pending.current);
    pending.current = null;
    const match = list.current[active.current];
    editorsRef.current.filter(usable).forEach((editor) => clearSearch(editor.view));
    if (match && usable(match.editor)) {
      const { view } = match.editor;
      const to = Math.min(match.local.to, view.state.doc.content.size);
      view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, Math.min(match.local.from, to), to)));
      view.focus();
    } else if (activeEditor && usable(activeEditor)) {
      activeEditor.view.focus();
    }
    onClose();
  };

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      close();
    } else if ((event.key === 'Enter' && event.target instanceof HTMLInputElement) || event.key === 'F3') {
      event.preventDefault();
      step(!event.shiftKey);
    }
  };

  const count = list.current.length;
  const summary = !term ? '' : count === 0 ? 'No results' : `${active.current + 1} of ${count}`;
  const keep = (event: React.MouseEvent) => event.preventDefault();

  return (
    <div className="find-bar" role="search" onKeyDown={onKeyDown}>
      <div className="find-row">
        <button
          type="button"
          className="find-chevron"
          title={readOnly ? READ_ONLY_REPLACE_TITLE : showReplace ? 'Hide replace' : 'Show replace'}
          aria-label={readOnly ? READ_ONLY_REPLACE_TITLE : showReplace ? 'Hide replace' : 'Show replace'}
          aria-expanded={showReplace}
          disabled={readOnly}
          onMouseDown={keep}
          onClick={() => setShowReplace((shown) => !shown)}
        >
          {showReplace ? '\u25be' : '\u25b8'}
        </button>
        <input
          ref={inputRef}
          className="find-term"
          placeholder={label}
          aria-label={label}
          value={term}
          onChange={(event) => setTerm(event.target.value)}
        />
        <span className="find-count" aria-live="polite">
          {summary}
        </span>
        <button type="button" className="find-toggle" title="Match Case" aria-label="Match Case" aria-pressed={matchCase} onMouseDown={keep} onClick={() => setMatchCase((on) => !on)}>
          Aa
        </button>
        <button type="button" className="find-toggle" title="Whole Word" aria-label="Whole Word" aria-pressed={wholeWord} onMouseDown={keep} onClick={() => setWholeWord((on) => !on)}>
          ab
        </button>
        <button type="button" title="Previous Match (Shift+Enter)" aria-label="Previous Match (Shift+Enter)" disabled={count === 0} onMouseDown={keep} onClick={() => step(false)}>
          {'\u2191'}
        </button>
        <button type="button" title="Next Match (Enter)" aria-label="Next Match (Enter)" disabled={count === 0} onMouseDown={keep} onClick={() => step(true)}>
          {'\u2193'}
        </button>
        <button type="button" title="Close (Esc)" aria-label="Close (Esc)" onMouseDown={keep} onClick={close}>
          {'\u2715'}
        </button>
      </div>
      {showReplace && !readOnly && (
        <div className="find-row find-replace-row">
          <input
            ref={replacementField}
            className="find-replacement"
            placeholder="Replace with"
            aria-label="Replace with"
            value={replacement}
            onChange={(event) => setReplacement(event.target.value)}
          />
          <button type="button" disabled={count === 0} onMouseDown={keep} onClick={replaceOne}>
            Replace
          </button>
          <button type="button" disabled={count === 0} onMouseDown={keep} onClick={replaceAll}>
            All
          </button>
        </div>
      )}
    </div>
  );
}

// A view's find bar: null while closed, else whether its replace row shows and a counter that
// asks an open bar for the focus again.
export interface FindState {
  replace: boolean;
  request: number;
}

export interface FindRequests {
  find: FindState | null;
  // Opens the bar, or asks the open bar for the focus again; `replace` shows the replace row too.
  request: (replace: boolean) => void;
  close: () => void;
}

// The page's find requests ("open-find") open a view's find bar while `answers()` says the view
// takes them; the first view that answers claims the request. With `highlighted`, a request to
// clear the highlights ("search-clear") takes them from those editors while the bar is closed.
// The listeners are renewed when `deps` change, as with an effect.
export function useFindRequests(answers: () => boolean, deps: DependencyList, highlighted?: () => Editor[]): FindRequests {
  const [find, setFind] = useState<FindState | null>(null);
  const open = useRef(false);
  open.current = !!find;
  const request = (replace: boolean) =>
    setFind((shown) => ({ replace: replace || (shown?.replace ?? false), request: (shown?.request ?? 0) + 1 }));
  useEffect(() => {
    const onOpenFind = (detail: PageEvents['open-find']) => {
      if (!detail || detail.handled || !answers()) return;
      detail.handled = true;
      request(!!detail.replace);
    };
    const onClear = () => {
      if (!open.current) highlighted?.().forEach((editor) => !editor.isDestroyed && clearSearch(editor.view));
    };
    const stops = [on('open-find', onOpenFind), ...(highlighted ? [on('search-clear', onClear)] : [])];
    return () => stops.forEach((stop) => stop());
  }, deps);
  return { find, request, close: () => setFind(null) };
}

// A find bar for a page with one editor (the floating window): it answers every find request of
// the page, opening the bar or giving it the focus again.
export function FindHost(props: { editor: Editor | null; label?: string }) {
  const { editor } = props;
  const { find, close } = useFindRequests(() => !!editor && !editor.isDestroyed, [editor]);
  const editors = useMemo(() => (editor ? [editor] : []), [editor]);
  if (!find || !editor) return null;
  return (
    <FindBar
      editors={editors}
      activeEditor={editor}
      label={props.label}
      replace={find.replace}
      focusRequest={find.request}
      onClose={close}
    />
  );
}
