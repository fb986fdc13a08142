// The binder's store operations over a stand-in for the shell: label and status on a selection,
// the separate-book flag and converting a research folder, with their messages, and the binder's
// own state cleared between books.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, initialAppState } from '../app/appState';
import { registerFlusher } from '../editor/autosave';
import {
  addFromDraftMenu,
  addMatterPage,
  binderUi,
  convertResearchFolder,
  deleteDocument,
  duplicateRows,
  emptyTrash,
  moveDocument,
  openResearchItem,
  reloadDocuments,
  resetBinderUi,
  restoreDocument,
  setMetaOnRows,
  toggleBook,
  trashDocuments,
} from './binderActions';
import { statsStore } from '../stats/statsStore';

type Call = { cmd: string; args: Record<string, unknown> };
let calls: Call[];
let refuse: (call: Call) => string | null;
// What a command answers when it is not refused; null unless a test says otherwise.
let answer: (call: Call) => unknown;

beforeEach(() => {
  calls = [];
  refuse = () => null;
  answer = () => null;
  (globalThis as Record<string, unknown>).window = {
    webkit: {
      messageHandlers: {
        tavlen: {
          postMessage: async (message: Call) => {
            calls.push({ cmd: message.cmd, args: message.args });
            const error = refuse(message);
            return error ? { error } : { ok: answer(message) };
          },
        },
      },
    },
  };
  appState.setState({
    ...initialAppState(),
    draftId: 'draft',
    notesId: 'notes',
    researchId: 'research',
    trashId: 'trash',
    documents: [
      { id: 'draft', name: 'Draft', parent_id: null, doc_type: 'system_folder', system_role: 'draft' },
      { id: 'a', name: 'One', parent_id: 'draft', doc_type: 'scene', synopsis: 'Dawn', notes: 'n', label_id: 'red', status_id: 's1' },
      { id: 'b', name: 'Two', parent_id: 'draft', doc_type: 'chapter', synopsis: '', notes: '', label_id: null, status_id: null },
      { id: 'f', name: 'Box', parent_id: 'draft', doc_type: 'folder' },
      { id: 'p', name: 'Book Two', parent_id: 'draft', doc_type: 'part', is_book: false },
      { id: 'rf', name: 'Clippings', parent_id: 'research', doc_type: 'folder' },
      { id: 'rn', name: 'Ideas', parent_id: 'research', doc_type: 'note' },
      { id: 'rp', name: 'Map.pdf', parent_id: 'research', doc_type: 'imported', file_type: 'pdf' },
    ],
  });
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

const doc = (id: string) => appState.getState().documents.find((d) => d.id === id)!;

describe('label and status on a selection', () => {
  it('skips folders and root folders and sends all four properties for each of the others', async () => {
    await setMetaOnRows(['a', 'f', 'draft', 'b'], 'label', 'blue');
    expect(calls).toEqual([
      { cmd: 'update_document_meta', args: { id: 'a', synopsis: 'Dawn', notes: 'n', labelId: 'blue', statusId: 's1' } },
      { cmd: 'update_document_meta', args: { id: 'b', synopsis: '', notes: '', labelId: 'blue', statusId: null } },
    ]);
    expect([doc('a').label_id, doc('b').label_id, doc('f').label_id]).toEqual(['blue', 'blue', undefined]);
    expect(appState.getState().toast).toBeNull();
  });

  it('gives a document whose save fails its old label and status back and says how many', async () => {
    refuse = (call) => (call.args.id === 'a' ? 'database is locked' : null);
    await setMetaOnRows(['a', 'b'], 'status', null);
    expect([doc('a').label_id, doc('a').status_id]).toEqual(['red', 's1']);
    expect(doc('b').status_id).toBeNull();
    expect(appState.getState().toast?.message).toBe('1 of 2 could not be saved and kept their status.');
  });
});

describe('flags and research conversions', () => {
  it.each([
    [null, true, null],
    ['no disk', false, 'That could not be saved. The book is unchanged.'],
  ])('a separate book with refusal %s ends as %s', async (error, flag, message) => {
    refuse = () => error;
    await toggleBook('p');
    expect(calls).toEqual([{ cmd: 'set_document_is_book', args: { id: 'p', isBook: true } }]);
    expect(doc('p').is_book).toBe(flag);
    expect(appState.getState().toast?.message ?? null).toBe(message);
  });

  it.each([
    [null, 'part', '"Clippings" is now a Part.'],
    ['Document not found', 'folder', 'Document not found'],
  ])('converting a research folder with refusal %s leaves it a %s', async (error, kind, message) => {
    refuse = () => error;
    await convertResearchFolder('rf', 'part');
    expect(doc('rf').doc_type).toBe(kind);
    expect(appState.getState().toast?.message).toBe(message);
  });
});

describe('duplicating', () => {
  it('saves the text being edited before the copies are made', async () => {
    const unregister = registerFlusher(async () => {
      calls.push({ cmd: 'editor flush', args: {} });
    });
    try {
      await duplicateRows(['a']).catch(() => undefined);
    } finally {
      unregister();
    }
    expect(calls.slice(0, 2).map((c) => c.cmd)).toEqual(['editor flush', 'duplicate_documents']);
  });
});

describe('opening a research row', () => {
  it.each([
    ['outliner', 'editor'],
    ['scrivenings', 'editor'],
    ['editor', 'editor'],
    ['styler', 'styler'],
  ] as const)('from the %s view shows it in the %s view, a note in the editor and a file in the viewer', (from, to) => {
    appState.setState({ activeViewMode: from });
    binderUi.setState({ selection: { ids: ['a', 'b'], lastClicked: 'b' } });
    openResearchItem('rn');
    expect(appState.getState().activeViewMode).toBe(to);
    expect(appState.getState().panes[0]).toMatchObject({ activeDocId: 'rn', activeResearchItemId: null });
    expect(binderUi.getState().selection).toEqual({ ids: ['rn'], lastClicked: 'rn' });

    openResearchItem('rp');
    expect(appState.getState().panes[0]).toMatchObject({ activeDocId: null, activeResearchItemId: 'rp' });
    expect(binderUi.getState().selection).toEqual({ ids: [], lastClicked: null });
  });

  it('leaves a folder alone', () => {
    appState.setState({ activeViewMode: 'outliner' });
    openResearchItem('rf');
    expect(appState.getState().activeViewMode).toBe('outliner');
    expect(appState.getState().panes[0]).toMatchObject({ activeDocId: null, activeResearchItemId: null });
  });
});

describe('between books', () => {
  it('keeps nothing chosen in the closed book, the continuous view\'s selection included', () => {
    binderUi.setState({
      selection: { ids: ['a'], lastClicked: 'a' },
      continuous: { ids: ['a', 'b'], lastClicked: 'b' },
      renamingId: 'a',
      focusedRowId: 'b',
    });
    resetBinderUi();
    expect(binderUi.getState()).toMatchObject({
      selection: { ids: [], lastClicked: null },
      continuous: { ids: [], lastClicked: null },
      renamingId: null,
      focusedRowId: null,
    });
  });
});

describe('words that arrive or leave without typing', () => {
  // A sprint that started at 700 words with 1,000 now (300 typed); the binder change leaves 400.
  it.each([
    ['trashing', () => trashDocuments(['a'])],
    ['deleting', () => deleteDocument('a')],
    ['restoring', () => restoreDocument('a')],
    ['emptying the Trash', () => emptyTrash()],
    ['moving', () => moveDocument('a', 'notes', 0)],
    ['duplicating', () => duplicateRows(['a'])],
    ['reading the list after an import', () => reloadDocuments()],
  ])('%s keeps the typed words of a running sprint', async (_, change) => {
    answer = (call) => {
      if (call.cmd === 'get_project_stats') return { words: 400, chars: 2000 };
      if (call.cmd === 'get_all_documents') return appState.getState().documents;
      if (call.cmd === 'get_document_word_counts' || call.cmd === 'get_document_targets') return {};
      if (call.cmd === 'duplicate_documents') return [];
      return null;
    };
    statsStore.setState({ projectStats: { words: 1000, chars: 5000 }, sprintRunning: true, sprintElapsed: 30, sprintStartWords: 700 });
    await change();
    await vi.waitFor(() => expect(statsStore.getState().projectStats).toEqual({ words: 400, chars: 2000 }));
    expect(statsStore.getState().projectStats!.words - statsStore.getState().sprintStartWords).toBe(300);
  });
});

describe('leaving for the Trash', () => {
  it.each([
    ['trashed', () => trashDocuments(['f'])],
    ['deleted', () => deleteDocument('f')],
  ])('closes every view of a folder and of what lies inside it when it is %s', async (_, leave) => {
    appState.setState((s) => ({
      documents: [...s.documents, { id: 'c', name: 'Inside', parent_id: 'f', doc_type: 'chapter' }],
      panes: [{ ...s.panes[0], activeDocId: 'c' }],
      activeFolderId: 'f',
    }));
    binderUi.setState({ continuous: { ids: ['b', 'c'], lastClicked: 'c' } });
    answer = (call) => (call.cmd === 'get_all_documents' ? appState.getState().documents : call.cmd === 'get_project_stats' ? { words: 0, chars: 0 } : {});
    await leave();
    expect(appState.getState().panes[0].activeDocId).toBeNull();
    expect(appState.getState().activeFolderId).toBeNull();
    expect(binderUi.getState().continuous.ids).toEqual(['b']);
  });
});

describe('special pages from the Draft menu', () => {
  it.each([
    ['a front-matter page after the top-level row last clicked', () => addMatterPage('epigraph'), 'b', { parentId: 'draft', docType: 'epigraph', position: 2 }],
    ['a back-matter page without an anchor at the end', () => addMatterPage('glossary'), null, { parentId: 'draft', docType: 'glossary', position: 4 }],
    ['a full-page picture placed like a chapter', () => addFromDraftMenu('full_page_image'), 'a', { parentId: 'draft', docType: 'full_page_image', position: 1 }],
  ])('%s', async (_what, add, clicked, expected) => {
    binderUi.setState({ selection: { ids: clicked ? [clicked] : [], lastClicked: clicked }, selectedAt: 1 });
    answer = (call) =>
      call.cmd === 'create_special_page' ? { id: 'new', name: 'X', parent_id: 'draft', doc_type: call.args.docType } : call.cmd === 'get_all_documents' ? [] : null;
    await add();
    const created = calls.filter((c) => c.cmd === 'create_special_page');
    expect(created.map((c) => c.args)).toEqual([expected]);
    expect(calls.some((c) => c.cmd === 'create_document')).toBe(false);
    expect(calls.some((c) => c.cmd === 'get_all_documents')).toBe(true);
  });
});
