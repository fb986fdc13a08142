// The workspace store's getters, view switches and the transient message's duration.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  appState,
  enterStylerView,
  exitStylerView,
  getActiveDoc,
  getProjectDisplayTitle,
  showToast,
  toastDuration,
} from './appState';
import { resetStores } from '../testing/stores';

afterEach(() => {
  resetStores();
  vi.useRealTimers();
});

describe('appState', () => {
  it('shows a message for 45 ms a character, between 3.5 and 9 seconds', () => {
    expect([10, 100, 300].map((n) => toastDuration('x'.repeat(n)))).toEqual([3500, 4500, 9000]);
    vi.useFakeTimers();
    showToast('Backup complete.', 'success');
    expect(appState.getState().toast).toMatchObject({ message: 'Backup complete.', tone: 'success' });
    showToast('Second');
    expect(appState.getState().toast).toMatchObject({ message: 'Second', tone: 'warning' });
    vi.advanceTimersByTime(3499);
    expect(appState.getState().toast).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(appState.getState().toast).toBeNull();
  });

  it('finds the active document of the view', () => {
    const docs = [
      { id: 'a', name: 'A' },
      { id: 'b', name: 'B' },
    ];
    const pane = { ...appState.getState().panes[0], activeDocId: 'a' };
    appState.setState({ documents: docs, panes: [pane] });
    expect(getActiveDoc()?.id).toBe('a');
    appState.setState({ activeViewMode: 'scrivenings', scriveningsActiveDocId: 'b' });
    expect(getActiveDoc()?.id).toBe('b');
    appState.setState({ scriveningsActiveDocId: 'gone' });
    expect(getActiveDoc()?.id).toBe('a');
  });

  it('names the project by its title or its file', () => {
    expect(getProjectDisplayTitle()).toBeNull();
    appState.setState({ projectOpen: true, projectPath: '/b/My Book.tavlen' });
    expect(getProjectDisplayTitle()).toBe('My Book');
    appState.setState({ storedProjectTitle: 'The Title' });
    expect(getProjectDisplayTitle()).toBe('The Title');
  });

  it('returns from the styler to the view before it', () => {
    appState.setState({ activeViewMode: 'outliner' });
    enterStylerView();
    enterStylerView();
    expect(appState.getState().activeViewMode).toBe('styler');
    exitStylerView();
    expect(appState.getState().activeViewMode).toBe('outliner');
  });
});
