// @vitest-environment happy-dom
// Autosave: one save per pause with the whole content, pasted words sent once, failed saves shown
// and retried with their pasted words, and saves of a closed project dropped.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState } from '../../app/appState';
import {
  addPastedTally,
  autosaveDelay,
  bumpProjectGeneration,
  createAutosave,
  flushEditorSaves,
  pastedTally,
  registerFlusher,
} from '../autosave';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';
import { statsStore } from '../../stats/statsStore';
import { editorStore } from '../editorStore';
import { resetStores } from '../../testing/stores';

let shell: FakeShell;
let content = '';
let failNext = 0;
const SAVED = { words: 2, chars: 9, wordsDelta: 1, charsDelta: 4, today: 0, todayActivity: 0, draftWords: 0, draftChars: 0 };

beforeEach(() => {
  vi.useFakeTimers();
  resetStores();
  appState.setState({ documents: [{ id: 'd1', name: 'One', content: '' }] });
  failNext = 0;
  shell = installFakeShell((call) => {
    if (call.cmd !== 'update_document_content') return null;
    if (failNext > 0) {
      failNext -= 1;
      throw 'database is locked';
    }
    return SAVED;
  });
});
afterEach(() => {
  bumpProjectGeneration();
  shell.remove();
  vi.useRealTimers();
});

function autosave(docId = 'd1') {
  return createAutosave({ docId: () => docId, content: () => content, intervalMs: () => 300 });
}

const saves = () => shell.commands('update_document_content').map((call) => call.args);

describe('autosave', () => {
  it('sends one save per pause with the whole content and the pasted words once', async () => {
    const save = autosave();
    addPastedTally('d1', 5, 30);
    for (const text of ['a', 'ab', 'abc']) {
      content = text;
      save.edited(true);
      await vi.advanceTimersByTimeAsync(100);
    }
    await vi.advanceTimersByTimeAsync(300);
    content = 'abcd';
    save.edited(true);
    await vi.advanceTimersByTimeAsync(300);
    expect(saves()).toEqual([
      { id: 'd1', content: 'abc', pastedWords: 5 },
      { id: 'd1', content: 'abcd', pastedWords: 0 },
    ]);
    expect(editorStore.getState().saveStatus).toBe('saved');
    await vi.advanceTimersByTimeAsync(2000);
    expect(editorStore.getState().saveStatus).toBe('idle');
    expect(statsStore.getState().lastEditTimestamp).toBeGreaterThan(0);
  });

  it('shows a failed save and retries it, pasted words included, without a new edit', async () => {
    const save = autosave();
    addPastedTally('d1', 3, 12);
    content = 'typed text';
    appState.setState({ documents: [{ id: 'd1', name: 'One', content }] });
    failNext = 2;
    save.edited(true);
    await vi.advanceTimersByTimeAsync(300);
    expect(editorStore.getState().saveStatus).toBe('error');
    expect(pastedTally('d1')).toEqual({ words: 3, chars: 12 });
    await vi.advanceTimersByTimeAsync(2000);
    expect(editorStore.getState().saveStatus).toBe('error');
    await vi.advanceTimersByTimeAsync(4000);
    expect(saves()).toEqual([
      { id: 'd1', content: 'typed text', pastedWords: 3 },
      { id: 'd1', content: 'typed text', pastedWords: 3 },
      { id: 'd1', content: 'typed text', pastedWords: 3 },
    ]);
    expect(editorStore.getState().saveStatus).toBe('saved');
    expect(pastedTally('d1')).toEqual({ words: 0, chars: 0 });
  });

  it('drops a save scheduled before the project was switched', async () => {
    const save = autosave();
    content = 'old project text';
    save.edited(true);
    bumpProjectGeneration();
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toEqual([]);
  });

  it('sends a pending save at once when the pane leaves the document', async () => {
    const save = autosave();
    content = 'last words';
    save.edited(true);
    await save.leave();
    expect(saves()).toEqual([{ id: 'd1', content: 'last words', pastedWords: 0 }]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saves()).toHaveLength(1);
  });

  it('closing the window sends every pending save first', async () => {
    const save = autosave();
    const unregister = registerFlusher(() => save.leave());
    content = 'before closing';
    save.edited(true);
    await flushEditorSaves();
    unregister();
    expect(saves()).toEqual([{ id: 'd1', content: 'before closing', pastedWords: 0 }]);
  });

  it('asks whether a backup is due two seconds after the last edit', async () => {
    const save = autosave();
    content = 'x';
    save.edited(true);
    await vi.advanceTimersByTimeAsync(1000);
    save.edited(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(shell.commands('check_wordcount_backup')).toHaveLength(1);
  });
});

describe('the autosave delay', () => {
  it.each([
    { setting: 300, delay: 300 },
    { setting: 0, delay: 0 },
    { setting: 5000, delay: 5000 },
    { setting: -1, delay: 300 },
    { setting: Number.NaN, delay: 300 },
    { setting: Number.POSITIVE_INFINITY, delay: 300 },
  ])('is $delay ms for the setting $setting', ({ setting, delay }) => {
    expect(autosaveDelay(setting)).toBe(delay);
  });
});
