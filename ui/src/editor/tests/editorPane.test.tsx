// @vitest-environment happy-dom
// The editor pane with the workspace: what it writes back and saves when documents are opened,
// edited and left, and per-document undo across switches.
import type { Editor } from '@tiptap/core';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState } from '../../app/appState';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { bumpProjectGeneration } from '../autosave';
import type { EditorSettings } from '../documentEditor';
import { EditorPane } from '../EditorPane';
import { editorStore } from '../editorStore';
import { clearHistories } from '../historyCache';
import { press, typeText } from './editorHarness';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { resetStores } from '../../testing/stores';

const settings: EditorSettings = {
  autosaveIntervalMs: 50,
  autoCapitalise: false,
  typewriterScrolling: false,
  showInvisibles: false,
  toggleShowInvisibles: () => {},
};

const paragraphJson = (text: string) =>
  JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', attrs: { textAlign: null, dir: null }, content: [{ type: 'text', text }] }] });

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  clearHistories();
  resetStores();
  shell = installFakeShell((call) =>
    call.cmd === 'update_document_content'
      ? { words: 1, chars: 1, wordsDelta: 1, charsDelta: 1, today: 0, todayActivity: 0, draftWords: 0, draftChars: 0 }
      : call.cmd === 'count_words'
        ? { words: 1, chars: 1 }
        : null,
  );
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  bumpProjectGeneration();
  clearHistories();
  shell.remove();
});

async function show(docId: string | null) {
  await view.render(<EditorPane paneId="pane-1" docId={docId} settings={settings} />);
}

function shownEditor(): Editor {
  const dom = view.host.querySelector('.tiptap-editor') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no editor shown');
  return dom.editor;
}

const wait = (ms: number) => act(() => new Promise<void>((resolve) => setTimeout(resolve, ms)));
const content = (id: string) => appState.getState().documents.find((d) => d.id === id)?.content;
const saves = () => shell.commands('update_document_content').map((c) => c.args);

describe('the editor pane', () => {
  it('opens an empty document as one empty paragraph and saves nothing', async () => {
    appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: '' }] });
    await show('a');
    expect(shownEditor().getJSON()).toEqual({ type: 'doc', content: [{ type: 'paragraph', attrs: { textAlign: null, dir: null } }] });
    await show(null);
    await wait(100);
    expect(saves()).toEqual([]);
  });

  it('shows the toolbar symbols themselves, not their escape codes', async () => {
    appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: '' }] });
    await show('a');
    const labels = [...view.host.querySelectorAll('.editor-toolbar button')].map((b) => b.textContent ?? '');
    expect(labels).toEqual(expect.arrayContaining(['\u2261', '\u2022\u2261', '\u2042', '\u21b6', '\u21b7']));
    expect(labels.filter((label) => label.includes('\\'))).toEqual([]);
  });

  it('writes normalised content into the workspace once the document has painted', async () => {
    const stored = JSON.stringify({
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'image', attrs: { src: 'p.png' } }, { type: 'text', text: 'b' }] }],
    });
    appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: stored }] });
    await show('a');
    const types = () => JSON.parse(content('a')!).content.map((n: { type: string }) => n.type);
    await act(() => vi.waitFor(() => expect(types()).toEqual(['paragraph', 'image', 'paragraph'])));
  });

  it('never writes over a stored text it cannot read unless the author edits', async () => {
    const broken = '{"type":"doc","content":[{"type":"paragraph"';
    appState.setState({
      documents: [
        { id: 'a', name: 'A', doc_type: 'chapter', content: broken },
        { id: 'b', name: 'B', doc_type: 'chapter', content: paragraphJson('Other') },
      ],
    });
    await show('a');
    await show('b');
    await wait(100);
    expect(content('a')).toBe(broken);
    expect(saves()).toEqual([]);
  });

  it('saves what was typed when the author switches documents before the autosave', async () => {
    appState.setState({
      documents: [
        { id: 'a', name: 'A', doc_type: 'chapter', content: paragraphJson('One') },
        { id: 'b', name: 'B', doc_type: 'chapter', content: paragraphJson('Two') },
      ],
    });
    await view.render(<EditorPane paneId="pane-1" docId="a" settings={{ ...settings, autosaveIntervalMs: 60000 }} />);
    const editor = shownEditor();
    editor.commands.setTextSelection(4);
    typeText(editor, ' more');
    await view.render(<EditorPane paneId="pane-1" docId="b" settings={{ ...settings, autosaveIntervalMs: 60000 }} />);
    await wait(10);
    expect(saves()).toEqual([{ id: 'a', content: paragraphJson('One more'), pastedWords: 0 }]);
    expect(content('a')).toBe(paragraphJson('One more'));
  });

  it('puts the caret back where it was in a reopened document, unless the author types first', async () => {
    appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: paragraphJson('One') }] });
    await show('a');
    shownEditor().commands.setTextSelection(4);
    await show(null);
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      await show('a');
      vi.advanceTimersByTime(50);
      expect(shownEditor().state.selection.from).toBe(4);
      await show(null);
      // Reopened again: the author puts the caret first and types before the first frame.
      await show('a');
      const editor = shownEditor();
      editor.commands.setTextSelection(1);
      typeText(editor, 'X');
      vi.advanceTimersByTime(50);
      typeText(editor, 'Y');
      expect(editor.state.doc.textContent).toBe('XYOne');
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps each document its own undo history across switches', async () => {
    appState.setState({
      documents: [
        { id: 'a', name: 'A', doc_type: 'chapter', content: paragraphJson('One') },
        { id: 'b', name: 'B', doc_type: 'chapter', content: paragraphJson('Two') },
      ],
    });
    await show('a');
    let editor = shownEditor();
    editor.commands.setTextSelection(4);
    typeText(editor, '!');
    await wait(100);
    await show('b');
    editor = shownEditor();
    editor.commands.setTextSelection(4);
    typeText(editor, '?');
    await wait(100);
    await show('a');
    editor = shownEditor();
    expect(editor.state.doc.textContent).toBe('One!');
    press(editor, 'Mod-z');
    expect(editor.state.doc.textContent).toBe('One');
    press(editor, 'Shift-Mod-z');
    expect(editor.state.doc.textContent).toBe('One!');
    await wait(100);
    expect(content('b')).toBe(paragraphJson('Two?'));
  });

  it('rebuilds the editor with a warning when the document changes from elsewhere', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: paragraphJson('Before') }] });
    await show('a');
    await act(async () => appState.setState({ documents: [{ id: 'a', name: 'A', doc_type: 'chapter', content: paragraphJson('Restored') }] }));
    await wait(10);
    expect(shownEditor().state.doc.textContent).toBe('Restored');
    expect(warn.mock.calls[0][0]).toBe('[editor-resync] same-doc content mismatch \u2014 forcing rebuild');
    warn.mockRestore();
  });

  it('gives the keyboard to a document just added once the focused pane shows it, and only then', async () => {
    const chapter = (id: string) => ({ id, name: id, doc_type: 'chapter', content: '' });
    appState.setState({
      documents: [chapter('a'), chapter('b')],
      panes: [{ id: 'pane-1', activeDocId: null, activeResearchItemId: null }],
      focusedPaneIndex: 0,
    });
    const focused = () => document.activeElement === shownEditor().view.dom;
    editorStore.setState({ keyboardFor: 'b' });
    await show('a');
    await wait(40);
    expect([focused(), editorStore.getState().keyboardFor]).toEqual([false, 'b']);
    await show('b');
    await wait(40);
    expect([focused(), editorStore.getState().keyboardFor]).toEqual([true, null]);
    // Shown again later, it leaves the keyboard where it is.
    (document.activeElement as HTMLElement).blur();
    await show('a');
    await show('b');
    await wait(40);
    expect(focused()).toBe(false);
  });

  it('leaves the keyboard in a field the author chose while a document just added was loading', async () => {
    const chapter = (id: string) => ({ id, name: id, doc_type: 'chapter', content: '' });
    appState.setState({
      documents: [chapter('a')],
      panes: [{ id: 'pane-1', activeDocId: null, activeResearchItemId: null }],
      focusedPaneIndex: 0,
    });
    // The page's title field, clicked to rename the new chapter before its text showed.
    const title = document.createElement('input');
    document.body.append(title);
    title.focus();
    editorStore.setState({ keyboardFor: 'a' });
    await show('a');
    await wait(40);
    expect([document.activeElement === title, editorStore.getState().keyboardFor]).toEqual([true, null]);
    title.remove();
  });

  it('shows no text editor for a title page', async () => {
    appState.setState({ documents: [{ id: 't', name: 'Title', doc_type: 'title_page', content: '' }] });
    await show('t');
    expect(view.host.querySelector('.tiptap-editor')).toBeNull();
  });
});
