// @vitest-environment happy-dom
// A project search match in a synopsis or in notes: the inspector shows the field's tab and the
// field shows the match, once the match's document is the one on show.
import type { Editor } from '@tiptap/core';
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState, newPane } from '../app/appState';
import { FieldEditor } from '../editor/FieldEditor';
import { searchStateOf } from '../editor/search/searchHighlight';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { useInspectorSearch } from './inspectorSearch';
import { resetStores, setFields } from '../testing/stores';
import { emit } from '../app/events';

function Fields() {
  const [tab, setTab] = useState<'synopsis' | 'notes'>('synopsis');
  const fields = useInspectorSearch(setTab);
  const doc = appState((s) => s.documents.find((d) => d.id === s.panes[0].activeDocId));
  if (!doc) return null;
  return tab === 'synopsis' ? (
    <FieldEditor key={`s-${doc.id}`} handle={fields.synopsis} label="Synopsis" value={String(doc.synopsis)} onInput={() => {}} />
  ) : (
    <FieldEditor key={`n-${doc.id}`} handle={fields.notes} label="Notes" value={String(doc.notes)} onInput={() => {}} />
  );
}

let view: TestRoot;

beforeEach(() => {
  resetStores();
  setFields({
      documents: [
        { id: 'a', name: 'A', synopsis: 'harbour', notes: 'no match' },
        { id: 'b', name: 'B', synopsis: 'nothing', notes: 'Tide tables; check the tide' },
      ],
      panes: [{ ...newPane(), activeDocId: 'a' }],
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
});

const shown = () => view.host.querySelector('.sc-field') as (HTMLElement & { editor?: Editor }) | null;

describe('a search match in the inspector', () => {
  it('opens the notes of the document that opens meanwhile and selects the match', async () => {
    await view.render(<Fields />);
    await act(async () => {
      emit('search-navigate-meta', { docId: 'b', field: 'notes', index: 1, term: 'tide', matchCase: false, wholeWord: true });
      // The document becomes the one on show a moment later.
      appState.setState({ panes: [{ ...appState.getState().panes[0], activeDocId: 'b' }] });
    });
    for (let i = 0; i < 6; i++) await act(async () => new Promise((done) => setTimeout(done, 50)));
    const editor = shown()!.editor!;
    expect(shown()!.getAttribute('aria-label')).toBe('Notes');
    expect(searchStateOf(editor.state)!.matches).toHaveLength(2);
    expect(editor.state.selection.from).toBe(searchStateOf(editor.state)!.matches[1].from);

    await act(async () => emit('search-clear'));
    expect(searchStateOf(editor.state)!.search.enabled).toBe(false);
  });
});
