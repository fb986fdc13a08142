// The question asked before the author leaves the book (Quit, closing the window, Close Project,
// or any road that puts another book in its place) while a save is failing: wait (the window stays
// and the saves go on being retried), try again now, or leave anyway, losing the text the window
// alone still holds.
import { create } from 'zustand';
import { holdQuit } from '../app/bridge';
import { forgetFailingSaves, retryFailedSaves, savesFailing } from '../app/failingSaves';

export type LeaveKind = 'quit' | 'close' | 'switch';
export type LeaveChoice = 'wait' | 'retry' | 'leave';

export interface LeaveQuestion {
  kind: LeaveKind;
  // Set while the saves are being tried again from the question.
  retrying: boolean;
  answer: (choice: LeaveChoice) => void;
}

export const leaveQuestion = create<{ question: LeaveQuestion | null }>()(() => ({ question: null }));

// Answers whether the author may leave: at once when no save is failing; otherwise after the
// question, until the saves went through on a retry or the author chose to leave anyway. Leaving
// anyway lets the failing saves go at once, so that none is retried into the next book.
export async function confirmLeaving(kind: LeaveKind): Promise<boolean> {
  if (!savesFailing()) return true;
  // A quit under way would otherwise end the process while the question waits for its answer.
  if (kind === 'quit') await holdQuit().catch(() => undefined);
  try {
    while (savesFailing()) {
      const choice = await new Promise<LeaveChoice>((answer) =>
        leaveQuestion.setState({ question: { kind, retrying: false, answer } }),
      );
      if (choice === 'wait') return false;
      if (choice === 'leave') {
        forgetFailingSaves();
        return true;
      }
      leaveQuestion.setState((s) => ({ question: s.question && { ...s.question, retrying: true } }));
      if (await retryFailedSaves()) return true;
    }
    return true;
  } finally {
    leaveQuestion.setState({ question: null });
  }
}
