// @vitest-environment happy-dom
// A failing save: the notice names the document and the cause in the author's words and stays
// until a save goes through; leaving while it fails asks first, and only "leave" goes without the
// text.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState } from '../../app/appState';
import { bumpProjectGeneration, createAutosave, saveFailureCause, saveFailureMessage, savesFailing } from '../autosave';
import { failingSavesStore } from '../../app/failingSaves';
import { editorStore } from '../editorStore';
import { confirmLeaving, leaveQuestion } from '../leaveWhileFailing';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { resetStores } from '../../testing/stores';

let shell: FakeShell;
let failure: string | null = null;
const SAVED = { words: 2, chars: 9, wordsDelta: 1, charsDelta: 4, today: 0, todayActivity: 0, draftWords: 0, draftChars: 0 };

beforeEach(() => {
  vi.useFakeTimers();
  resetStores();
  appState.setState({ documents: [{ id: 'd1', name: 'The Letter', content: 'typed' }] });
  failure = null;
  shell = installFakeShell((call) => {
    if (call.cmd !== 'update_document_content') return null;
    if (failure) throw failure;
    return SAVED;
  });
});
afterEach(() => {
  bumpProjectGeneration();
  shell.remove();
  vi.useRealTimers();
});

async function failOneSave(error: string) {
  failure = error;
  const save = createAutosave({ docId: () => 'd1', content: () => 'typed', intervalMs: () => 300 });
  save.edited(true);
  await vi.advanceTimersByTimeAsync(300);
}

const notice = () => {
  const shown = failingSavesStore.getState().shown;
  return shown && saveFailureMessage(shown);
};

describe('a failing save', () => {
  it.each([
    ['database or disk is full', 'the disk is full'],
    ['Could not write /b/x: No space left on device.', 'the disk is full'],
    ['attempt to write a readonly database', 'the disk is read-only'],
    ['disk I/O error', 'the disk reports an error'],
    ['unable to open database file', "the book's file cannot be reached"],
    ['database is locked', 'the save failed (database is locked)'],
  ])('names the cause of "%s" as "%s"', (error, cause) => {
    expect(saveFailureCause(error)).toBe(cause);
  });

  it('shows the notice until a retry saves, and the status follows', async () => {
    await failOneSave('database or disk is full');
    expect(editorStore.getState().saveStatus).toBe('error');
    expect(notice()).toBe("Tavlen can't save “The Letter”: the disk is full. Your text is kept in this window until it can be saved.");
    await vi.advanceTimersByTimeAsync(2000);
    expect(notice()).not.toBeNull();
    failure = null;
    await vi.advanceTimersByTimeAsync(4000);
    expect(failingSavesStore.getState().shown).toBeNull();
    expect(editorStore.getState().saveStatus).toBe('saved');
  });
});

describe('leaving while a save fails', () => {
  // Answers the question `choices` in turn; resolves what confirmLeaving answered.
  async function leave(choices: ('wait' | 'retry' | 'leave')[], beforeRetry?: () => void) {
    const answered = confirmLeaving('quit');
    for (const choice of choices) {
      await vi.waitFor(() => expect(leaveQuestion.getState().question?.retrying).toBe(false));
      if (choice === 'retry') beforeRetry?.();
      leaveQuestion.getState().question!.answer(choice);
      await vi.advanceTimersByTimeAsync(0);
    }
    const go = await answered;
    expect(leaveQuestion.getState().question).toBeNull();
    return go;
  }

  it('asks nothing when every save went through', async () => {
    expect(await confirmLeaving('quit')).toBe(true);
    expect(leaveQuestion.getState().question).toBeNull();
  });

  it.each([
    { choices: ['wait'] as const, go: false, failing: true },
    { choices: ['leave'] as const, go: true, failing: false },
    { choices: ['retry', 'wait'] as const, go: false, failing: true },
    { choices: ['retry'] as const, go: true, failing: false, mend: true },
  ])('answers $go after $choices', async ({ choices, go, failing, mend }) => {
    await failOneSave('database or disk is full');
    const answer = await leave([...choices], () => {
      if (mend) failure = null;
    });
    expect(answer).toBe(go);
    expect(savesFailing()).toBe(failing);
  });
});
