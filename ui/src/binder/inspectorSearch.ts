// The inspector's answer to a project search match in a synopsis or in notes: the field's tab shows
// and the field shows the match; a cleared search takes the fields' highlight away.
import { useEffect, useRef } from 'react';
import { getActiveDoc } from '../app/appState';
import type { FieldEditorHandle } from '../editor/FieldEditor';
import { on, type PageEvents } from '../app/events';

type MetaField = 'synopsis' | 'notes';

// How long a match waits for its document's field to show (the document may be opening).
const TRIES = 40;
const TRY_MS = 50;

export function useInspectorSearch(showTab: (field: MetaField) => void) {
  const synopsis = useRef<FieldEditorHandle>(null);
  const notes = useRef<FieldEditorHandle>(null);
  const showTabRef = useRef(showTab);
  showTabRef.current = showTab;

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onNavigate = (detail: PageEvents['search-navigate-meta']) => {
      if (!detail || (detail.field !== 'synopsis' && detail.field !== 'notes')) return;
      const field: MetaField = detail.field;
      showTabRef.current(field);
      clearTimeout(timer);
      let tries = 0;
      const attempt = () => {
        const target = (field === 'synopsis' ? synopsis : notes).current;
        const shown =
          getActiveDoc()?.id === detail.docId &&
          !!target?.showMatch({
            term: String(detail.term ?? ''),
            matchCase: detail.matchCase === true,
            wholeWord: detail.wholeWord === true,
            matchIndex: Number(detail.index ?? 0),
            focus: false,
          });
        if (!shown && ++tries < TRIES) timer = setTimeout(attempt, TRY_MS);
      };
      attempt();
    };
    const onClear = () => {
      synopsis.current?.clearSearch();
      notes.current?.clearSearch();
    };
    const stops = [on('search-navigate-meta', onNavigate), on('search-clear', onClear)];
    return () => {
      clearTimeout(timer);
      stops.forEach((stop) => stop());
    };
  }, []);

  return { synopsis, notes };
}
