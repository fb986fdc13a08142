// The search panel ("Search"): a term with case and whole-word options searched in every document's
// title, text, synopsis and notes; results by area and document; stepping through them, choosing
// one to show it, and replacing one, per document or everywhere outside the Trash.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { editorCommands } from '../editor/commands';
import { appState, showToast } from '../app/appState';
import {
  FIELD_TAGS,
  flatMatches,
  replaceAllScope,
  replacedText,
  sameMatch,
  searchProject,
  summaryText,
  type SearchMatch,
  type SearchResults,
} from './projectSearch';
import { bringLiveContentIn, replaceInDocument, showSearchMatch, takeReplaceOnOpen, type SearchQuery } from './projectSearchActions';
import '../editor/search/search.css';
import { emit, on } from '../app/events';

const SEARCH_DELAY_MS = 250;
const NAV_CLICK_MS = 150;

const clearHighlights = () => emit('search-clear');

export function ProjectSearch() {
  const [term, setTerm] = useState('');
  const [replacement, setReplacement] = useState('');
  const [matchCase, setMatchCase] = useState(false);
  const [wholeWord, setWholeWord] = useState(false);
  const [showReplace, setShowReplace] = useState(() => takeReplaceOnOpen());
  const [results, setResults] = useState<SearchResults | null>(null);
  const [running, setRunning] = useState(false);
  const [current, setCurrent] = useState<SearchMatch | null>(null);
  const [collapsed, setCollapsed] = useState<Record<string, boolean>>({});
  const [busy, setBusy] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const generation = useRef(0);
  const query: SearchQuery = { term, matchCase, wholeWord };
  const queryRef = useRef(query);
  queryRef.current = query;

  // Runs the search for the current query; answers the results (null when there is nothing to search).
  const runSearch = useCallback(async (): Promise<SearchResults | null> => {
    const mine = ++generation.current;
    const state = appState.getState();
    if (!state.projectOpen || !queryRef.current.term) {
      setResults(null);
      setRunning(false);
      return null;
    }
    setRunning(true);
    const found = await searchProject(
      queryRef.current.term,
      queryRef.current,
      state.documents as never,
      { draftId: state.draftId, researchId: state.researchId, trashId: state.trashId },
      (id) => editorCommands.getDocumentContent(id),
    );
    if (mine !== generation.current) return null;
    setRunning(false);
    setResults(found);
    return found;
  }, []);

  useEffect(() => {
    clearHighlights();
    setCurrent(null);
    if (!term) {
      generation.current++;
      setResults(null);
      setRunning(false);
      return;
    }
    const timer = setTimeout(() => void runSearch(), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [term, matchCase, wholeWord, runSearch]);

  const focusField = useCallback(() => {
    inputRef.current?.focus();
    inputRef.current?.select();
  }, []);
  useLayoutEffect(focusField, [focusField]);
  useEffect(() => {
    const onReplace = () => {
      setShowReplace(true);
      focusField();
    };
    const stops = [on('open-replace', onReplace), on('focus-project-search', focusField)];
    return () => stops.forEach((stop) => stop());
  }, [focusField]);

  const all = flatMatches(results);
  const choose = (match: SearchMatch, focus = false) => {
    setCurrent(match);
    showSearchMatch(match, queryRef.current, focus);
  };
  const step = (forward: boolean) => {
    if (all.length === 0) return;
    const at = current ? all.findIndex((m) => sameMatch(m, current)) : -1;
    const next = at < 0 ? (forward ? 0 : all.length - 1) : (at + (forward ? 1 : -1) + all.length) % all.length;
    choose(all[next]);
  };

  // With no current match the first is chosen and shown, so the author sees what will change.
  const replaceOne = async () => {
    const target = current;
    if (busy) return;
    if (!target) {
      if (all.length) choose(all[0]);
      return;
    }
    if (target.field === 'title') {
      step(true);
      return;
    }
    setBusy(true);
    try {
      const at = all.findIndex((m) => sameMatch(m, target));
      await bringLiveContentIn();
      await replaceInDocument(target.docId, queryRef.current, replacement, { field: target.field, index: target.index });
      const fresh = flatMatches(await runSearch());
      if (fresh.length === 0) setCurrent(null);
      else choose(fresh[Math.min(Math.max(at, 0), fresh.length - 1)]);
    } finally {
      setBusy(false);
    }
  };

  // Answers how many matches were replaced in how many documents.
  const replaceDocuments = async (ids: () => string[]): Promise<[number, number] | null> => {
    if (busy) return null;
    setBusy(true);
    try {
      await bringLiveContentIn();
      let matches = 0;
      let documents = 0;
      for (const id of ids()) {
        const replaced = await replaceInDocument(id, queryRef.current, replacement, 'all');
        matches += replaced;
        if (replaced) documents += 1;
      }
      clearHighlights();
      setCurrent(null);
      await runSearch();
      return [matches, documents];
    } finally {
      setBusy(false);
    }
  };
  // Every match outside the Trash, not only those the list shows.
  const replaceEverywhere = async () => {
    const done = await replaceDocuments(() => {
      const state = appState.getState();
      return replaceAllScope(state.documents as never, { draftId: state.draftId, researchId: state.researchId, trashId: state.trashId });
    });
    if (done) showToast(replacedText(...done), 'info');
  };

  const close = () => {
    clearHighlights();
    appState.setState({ showSearch: false });
  };

  const onFieldKey = (event: React.KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === 'F3') {
      event.preventDefault();
      step(!event.shiftKey);
    }
  };

  // Arrow keys, Home and End move between headers and matches; landing on a document or a match
  // chooses it shortly after, if the focus stays.
  const onListKey = (event: React.KeyboardEvent<HTMLDivElement>) => {
    const items = [...event.currentTarget.querySelectorAll<HTMLElement>('[data-nav]')];
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLElement);
    let next: number;
    if (event.key === 'ArrowDown') next = at < 0 ? 0 : Math.min(items.length - 1, at + 1);
    else if (event.key === 'ArrowUp') next = at < 0 ? 0 : Math.max(0, at - 1);
    else if (event.key === 'Home') next = 0;
    else if (event.key === 'End') next = items.length - 1;
    else return;
    event.preventDefault();
    const target = items[next];
    target.focus();
    if (target.dataset.nav !== 'area') {
      setTimeout(() => {
        if (document.activeElement === target) target.click();
      }, NAV_CLICK_MS);
    }
  };

  const onPanelKey = (event: React.KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    }
  };

  const isCollapsed = (key: string, initial: boolean) => collapsed[key] ?? initial;
  const toggle = (key: string, initial: boolean) => setCollapsed((c) => ({ ...c, [key]: !(c[key] ?? initial) }));
  const cannotReplace = !term || all.length === 0 || busy;

  return (
    <aside className="project-search" aria-label="Search" onKeyDown={onPanelKey}>
      <div className="ps-header">
        <h2>Search</h2>
        <button type="button" aria-label="Close search" title="Close search" onClick={close}>
          {'\u2715'}
        </button>
      </div>
      <div className="ps-row">
        <button
          type="button"
          className="find-chevron"
          title={showReplace ? 'Hide replace' : 'Show replace'}
          aria-label={showReplace ? 'Hide replace' : 'Show replace'}
          aria-expanded={showReplace}
          onClick={() => setShowReplace((shown) => !shown)}
        >
          {showReplace ? '\u25be' : '\u25b8'}
        </button>
        <input
          ref={inputRef}
          className="ps-term"
          placeholder="Search project"
          aria-label="Search project"
          value={term}
          onChange={(event) => setTerm(event.target.value)}
          onKeyDown={onFieldKey}
        />
        <button type="button" className="find-toggle" title="Match Case" aria-label="Match Case" aria-pressed={matchCase} onClick={() => setMatchCase((on) => !on)}>
          Aa
        </button>
        <button type="button" className="find-toggle" title="Whole Word" aria-label="Whole Word" aria-pressed={wholeWord} onClick={() => setWholeWord((on) => !on)}>
          ab
        </button>
      </div>
      {showReplace && (
        <div className="ps-row">
          <input
            className="ps-replacement"
            placeholder="Replace with"
            aria-label="Replace with"
            value={replacement}
            onChange={(event) => setReplacement(event.target.value)}
          />
          <button type="button" title="Replace (then move to next)" aria-label="Replace (then move to next)" disabled={cannotReplace} onClick={() => void replaceOne()}>
            1
          </button>
          <button type="button" title="Replace All" aria-label="Replace All" disabled={cannotReplace} onClick={() => void replaceEverywhere()}>
            All
          </button>
        </div>
      )}
      <div className="ps-row ps-summary-row">
        <span className="ps-summary" aria-live="polite">
          {summaryText(results, running, current)}
        </span>
        <button type="button" title="Previous Match (Shift+Enter)" aria-label="Previous Match (Shift+Enter)" disabled={all.length === 0} onClick={() => step(false)}>
          {'\u2191'}
        </button>
        <button type="button" title="Next Match (Enter)" aria-label="Next Match (Enter)" disabled={all.length === 0} onClick={() => step(true)}>
          {'\u2193'}
        </button>
      </div>
      <div className="ps-results" onKeyDown={onListKey}>
        {results?.areas.map((area) => {
          const areaShut = isCollapsed(`area:${area.id}`, area.collapsed);
          return (
            <section key={area.id} className="ps-area" data-area={area.id}>
              <button type="button" className="ps-area-header" data-nav="area" aria-expanded={!areaShut} onClick={() => toggle(`area:${area.id}`, area.collapsed)}>
                {areaShut ? '\u25b8' : '\u25be'} {area.label}
              </button>
              {!areaShut &&
                area.groups.map((group) => {
                  const docShut = isCollapsed(`doc:${group.docId}`, group.collapsed);
                  return (
                    <div key={group.docId} className="ps-doc" data-doc-id={group.docId}>
                      <div className="ps-doc-header">
                        <button type="button" className="ps-doc-toggle" aria-label={docShut ? 'Expand' : 'Collapse'} aria-expanded={!docShut} onClick={() => toggle(`doc:${group.docId}`, group.collapsed)}>
                          {docShut ? '\u25b8' : '\u25be'}
                        </button>
                        <button type="button" className="ps-doc-name" data-nav="doc" onClick={() => group.matches[0] && choose(group.matches[0])}>
                          {group.name || 'Untitled'} <span className="ps-doc-count">{group.matches.length}</span>
                        </button>
                        {showReplace && (
                          <button type="button" className="ps-doc-replace" title="Replace all in file" aria-label="Replace all in file" disabled={cannotReplace} onClick={() => void replaceDocuments(() => [group.docId])}>
                            {'\u2194'}
                          </button>
                        )}
                      </div>
                      {!docShut &&
                        group.matches.map((match) => (
                          <button
                            type="button"
                            key={`${match.field ?? 'text'}:${match.index}`}
                            className={`ps-match${sameMatch(match, current) ? ' current' : ''}`}
                            data-nav="match"
                            data-field={match.field ?? 'text'}
                            onClick={(event) => choose(match, event.detail > 0)}
                          >
                            {match.field && <span className="ps-field">{FIELD_TAGS[match.field]}</span>}
                            <span className="ps-context">
                              {match.before}
                              <mark>{match.text}</mark>
                              {match.after}
                            </span>
                          </button>
                        ))}
                    </div>
                  );
                })}
            </section>
          );
        })}
      </div>
    </aside>
  );
}
