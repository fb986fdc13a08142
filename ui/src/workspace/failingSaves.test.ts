// @vitest-environment happy-dom
// What the author typed while the book's disk refuses it: every kind of save joins the one set of
// failing saves (the notice names it, it is sent again with what the window holds then, and the
// author is asked before leaving), and every road that puts another book in the window's place
// asks first; Save As writes the window's text into the copy.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, type Document } from '../app/appState';
import { failingSavesStore, saveFailureMessage, savesFailing } from '../app/failingSaves';
import { setCustomFieldValue } from '../annotations/annotationStore';
import { editMetaText, flushMetaSave } from '../binder/binderActions';
import { codexStore } from '../codex/codexStore';
import { updateEntry } from '../codex/entryDraft';
import type { CodexEntry } from '../codex/records';
import { bumpProjectGeneration, saveDocument } from '../editor/autosave';
import { leaveQuestion, type LeaveChoice } from '../editor/leaveWhileFailing';
import { installFakeShell, type Call, type FakeShell } from '../testing/fakeShell';
import { resetStores } from '../testing/stores';
import { workspaceCommands } from './commands';
import { startGuidedTour } from './guidedTour';
import { createProjectFromManuscriptSafely, forgetRepair, openProjectSafely, repairOffer, saveProjectAsDialog } from './projectActions';

const FULL = 'database or disk is full';
const SAVED = { words: 2, chars: 9, wordsDelta: 1, charsDelta: 4, today: 0, todayActivity: 0, draftWords: 0, draftChars: 0 };
const OPENED = { status: 'ok', dbPath: '/books/Other/Other.tavlen', draftId: 'draft' };
const SAVES = new Set(['update_document_content', 'update_document_meta', 'set_document_custom_field_value', 'update_codex_entry']);

let shell: FakeShell;
let full = false;
// Set: the saves answer this instead of a full disk.
let refusal: string | null = null;
// Where the back end's open book is: the saves answered while the copy is open are the copy's.
let openBook = 'original';
const written: { book: string; call: Call }[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  resetStores();
  full = false;
  refusal = null;
  forgetRepair();
  openBook = 'original';
  written.length = 0;
  appState.setState({
    projectOpen: true,
    projectPath: '/books/Letters/Letters.tavlen',
    documents: [{ id: 'd1', name: 'The Letter', content: 'typed', synopsis: '', notes: '' } as Document],
  });
  codexStore.setState({ codexEntries: [{ id: 'e1', name: 'Anna', aliases: '[]', portrait_path: null, fields: '{}', template_id: null } as unknown as CodexEntry] });
  shell = installFakeShell((call) => {
    if (SAVES.has(call.cmd)) {
      if (full && openBook === 'original') throw refusal ?? FULL;
      written.push({ book: openBook, call });
      return call.cmd === 'update_document_content' ? SAVED : null;
    }
    if (call.cmd === undefined) return '/copies/Letters copy';
    if (call.cmd === 'save_project_as') return { dbPath: '/copies/Letters copy/Letters copy.tavlen' };
    if (call.cmd === 'prepare_tour_project') return '/data/Tavlen Tour/Tavlen Tour.tavlen';
    if (call.cmd === 'open_project' || call.cmd === 'create_project') {
      openBook = call.args.path ?? 'new';
      return OPENED;
    }
    // What a book's opening reads answers nothing: each reader falls back to its default.
    if (call.cmd.startsWith('get_')) throw 'not in this test';
    return null;
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

afterEach(() => {
  bumpProjectGeneration();
  shell.remove();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const last = (cmd: string) => written.filter((w) => w.call.cmd === cmd).at(-1)?.call.args;

// Each kind of save: how the author's typing sends it, what the notice calls it, and what the
// last save sent holds.
const KINDS: { kind: string; type: (text: string) => Promise<unknown>; what: string; sent: () => string | undefined }[] = [
  {
    kind: "a document's text",
    type: (text) => {
      appState.setState((s) => ({ documents: s.documents.map((d) => ({ ...d, content: text })) }));
      return saveDocument('d1', text, { showStatus: true });
    },
    what: '“The Letter”',
    sent: () => last('update_document_content')?.content,
  },
  {
    kind: 'the synopsis',
    type: (text) => {
      editMetaText('d1', { synopsis: text });
      return flushMetaSave();
    },
    what: 'the synopsis and notes of “The Letter”',
    sent: () => last('update_document_meta')?.synopsis,
  },
  {
    kind: 'a custom field',
    type: async (text) => setCustomFieldValue('d1', 'f1', text),
    what: '“a custom field” of “The Letter”',
    sent: () => last('set_document_custom_field_value')?.value,
  },
  {
    kind: 'a codex entry',
    type: (text) => updateEntry({ ...codexStore.getState().codexEntries[0], fields: JSON.stringify({ summary: text }) }),
    what: 'the codex entry “Anna”',
    sent: () => {
      const fields = last('update_codex_entry')?.fields;
      return fields && JSON.parse(fields).summary;
    },
  },
];

// Answers the question before leaving with `choice`; resolves what the road answered.
async function answer<T>(road: Promise<T>, choice: LeaveChoice): Promise<T> {
  await vi.waitFor(() => expect(leaveQuestion.getState().question).not.toBeNull());
  leaveQuestion.getState().question!.answer(choice);
  return road;
}

describe('a save of what the author typed on a full disk', () => {
  it.each(KINDS)('joins the failing saves when it is $kind, and is stored with the latest text once there is room', async ({ type, what, sent }) => {
    full = true;
    await type('She folded it');
    await vi.advanceTimersByTimeAsync(0);
    expect(failingSavesStore.getState().shown).toMatchObject({ what, cause: 'the disk is full' });
    expect(saveFailureMessage(failingSavesStore.getState().shown!)).toBe(
      `Tavlen can't save ${what}: the disk is full. Your text is kept in this window until it can be saved.`,
    );
    expect(await answer(openProjectSafely('/books/Other/Other.tavlen'), 'wait')).toBe(false);

    // Typed on while it fails; room made: the retry sends what the window holds now.
    await type('She folded it twice.');
    full = false;
    await vi.advanceTimersByTimeAsync(30000);
    expect(sent()).toBe('She folded it twice.');
    expect(savesFailing()).toBe(false);
  });
});

// Each road that puts another book in the window's place, and the command that would do it.
const ROADS: { road: string; leave: () => Promise<unknown>; command: string }[] = [
  { road: 'File ▸ Open… or a recent book', leave: () => openProjectSafely('/books/Other/Other.tavlen'), command: 'open_project' },
  { road: 'File ▸ New Project…', leave: () => createProjectFromManuscriptSafely('New', '/books', null), command: 'create_project' },
  { road: 'the tour', leave: () => startGuidedTour(), command: 'open_project' },
];

describe('leaving a book whose save fails', () => {
  beforeEach(async () => {
    full = true;
    await saveDocument('d1', 'typed', { showStatus: true });
    expect(savesFailing()).toBe(true);
  });

  it.each(ROADS)('by $road asks first: waiting keeps the book and its failing save', async ({ leave, command }) => {
    await answer(leave(), 'wait');
    expect(shell.commands(command)).toHaveLength(0);
    expect(savesFailing()).toBe(true);
  });

  it.each(ROADS)('by $road leaves once the author says so, and retries nothing into the next book', async ({ leave, command }) => {
    await answer(leave(), 'leave');
    expect(shell.commands(command)).toHaveLength(1);
    expect(savesFailing()).toBe(false);
    await vi.advanceTimersByTimeAsync(60000);
    expect(written.filter((w) => w.book !== 'original')).toEqual([]);
  });

  it('by Save As writes the text the disk refused into the copy, and then lets the failing save go', async () => {
    appState.setState((s) => ({ documents: s.documents.map((d) => ({ ...d, content: 'typed, and more' })) }));
    editMetaText('d1', { synopsis: 'A letter.' });
    await saveProjectAsDialog();
    expect(leaveQuestion.getState().question).toBeNull();
    const copy = '/copies/Letters copy/Letters copy.tavlen';
    expect(written.map((w) => [w.book, w.call.cmd])).toEqual([
      [copy, 'update_document_content'],
      [copy, 'update_document_meta'],
    ]);
    expect(last('update_document_content')?.content).toBe('typed, and more');
    expect(last('update_document_meta')?.synopsis).toBe('A letter.');
    expect(savesFailing()).toBe(false);
  });
});

describe('a damaged-file answer while saves fail', () => {
  const MALFORMED = 'database disk image is malformed';
  const offered = () => repairOffer.getState().path !== null;

  // The interface knows the open book's file once it has opened it.
  beforeEach(async () => {
    await workspaceCommands.openProject('/books/Letters/Letters.tavlen');
    openBook = 'original';
  });

  it('offers the repair once: turned down, the retries do not bring it back until the saves go through', async () => {
    full = true;
    refusal = MALFORMED;
    await saveDocument('d1', 'typed', { showStatus: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(offered()).toBe(true);
    forgetRepair();
    await vi.advanceTimersByTimeAsync(8000);
    expect(shell.commands('update_document_content').length).toBeGreaterThan(2);
    expect(offered()).toBe(false);
    full = false;
    await vi.advanceTimersByTimeAsync(30000);
    expect(savesFailing()).toBe(false);
    full = true;
    await saveDocument('d1', 'typed again', { showStatus: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(offered()).toBe(true);
  });

  it('is not offered while a save fails because of the disk', async () => {
    full = true;
    await saveDocument('d1', 'typed', { showStatus: true });
    refusal = MALFORMED;
    await setCustomFieldValue('d1', 'f1', 'Monday');
    await vi.advanceTimersByTimeAsync(0);
    expect(savesFailing()).toBe(true);
    expect(offered()).toBe(false);
  });
});
