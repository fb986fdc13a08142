// The writing statistics' back-end commands: counts, day activity, goals, targets, the counting
// switches and the writing log, with the records they answer.
import { callCommand, orElse } from '../app/commands';

// One day's writing as the back end keeps it: words written (less words removed) and the share
// of them that was pasted.
export interface DailyActivity {
  words: number;
  pasted_words: number;
}

// What "update_document_content" answers.
export interface SaveResult {
  words: number;
  chars: number;
  wordsDelta: number;
  charsDelta: number;
  today: string;
  todayActivity: DailyActivity;
  draftWords: number;
  draftChars: number;
  // Another window had written the document since this one read or wrote it: its text is kept as
  // this snapshot.
  keptApart?: { snapshotId: string; message: string };
  [key: string]: unknown;
}

export interface TextCount {
  words: number;
  chars: number;
}

export interface PageCountEstimate {
  printPages: number;
  docxPages: number;
}

export type GoalMode = 'off' | 'words' | 'minutes';
export type GoalPeriod = 'daily' | 'weekly';

export interface GoalSettings {
  mode: GoalMode;
  wordsPerDay: number;
  minutesPerDay: number;
  wordsPerWeek: number;
  minutesPerWeek: number;
  period: GoalPeriod;
}

export interface ManuscriptTargetSettings {
  targetWords: number;
  deadline: string | null;
  // Weekdays the author writes on, 0 (Sunday) to 6.
  writingDays: number[];
}

export interface ChapterWords {
  id: string;
  name: string;
  words: number;
}

// A writing session to append to the project's writing log.
export interface NewBurst {
  at: string;
  doc_id: string;
  doc_name: string;
  kind: string;
  words_added: number;
  words_removed: number;
  chars_added: number;
  chars_removed: number;
  pasted_words: number;
  pasted_chars: number;
}

// A writing session as the log lists it.
export interface WritingBurst extends NewBurst {
  id: number;
  place: string;
}

const GOAL_DEFAULTS: [string, number, number, number, number, string] = ['off', 500, 30, 3500, 210, 'daily'];

// The stored writing days ("0,1,5"): pieces that are not numbers are dropped; none left means all.
export function parseWritingDays(csv: string): number[] {
  const days = csv
    .split(',')
    .filter((piece) => piece.trim() !== '')
    .map(Number)
    .filter((n) => Number.isFinite(n));
  return days.length ? days : [0, 1, 2, 3, 4, 5, 6];
}

export const statsCommands = {
  getProjectStats: () => callCommand<TextCount>('get_project_stats'),
  getDocumentWordCounts: () =>
    orElse(callCommand<Record<string, [number, number]>>('get_document_word_counts'), {}),
  getChapterWordCounts: () => callCommand<ChapterWords[]>('get_chapter_word_counts'),
  getEstimatedPageCounts: () => callCommand<PageCountEstimate>('get_estimated_page_counts'),
  getProjectActivity: () => callCommand<Record<string, DailyActivity>>('get_project_activity'),
  getProjectTimeActivity: () => orElse(callCommand<Record<string, number>>('get_project_time_activity'), {}),
  recordWritingMinutes: (minutes: number) => callCommand<null>('record_writing_minutes', { minutes }),
  async getGoalSettings(): Promise<GoalSettings> {
    const [mode, wordsPerDay, minutesPerDay, wordsPerWeek, minutesPerWeek, period] = await orElse(
      callCommand<[string, number, number, number, number, string]>('get_goal_settings'),
      GOAL_DEFAULTS,
    );
    return {
      mode: mode as GoalMode,
      wordsPerDay,
      minutesPerDay,
      wordsPerWeek,
      minutesPerWeek,
      period: period as GoalPeriod,
    };
  },
  setGoalSettings: (goal: GoalSettings) => callCommand<null>('set_goal_settings', { ...goal }),
  async getManuscriptTargetSettings(): Promise<ManuscriptTargetSettings> {
    const [targetWords, deadline, writingDaysCsv] = await orElse(
      callCommand<[number, string | null, string]>('get_manuscript_target_settings'),
      [0, null, '0,1,2,3,4,5,6'],
    );
    return { targetWords, deadline, writingDays: parseWritingDays(writingDaysCsv) };
  },
  setManuscriptTargetSettings: (target: ManuscriptTargetSettings) =>
    callCommand<null>('set_manuscript_target_settings', {
      targetWords: target.targetWords,
      deadline: target.deadline,
      writingDaysCsv: target.writingDays.join(','),
    }),
  getManuscriptTargetCelebrated: () => orElse(callCommand<boolean>('get_manuscript_target_celebrated'), false),
  setManuscriptTargetCelebrated: (celebrated: boolean) =>
    callCommand<null>('set_manuscript_target_celebrated', { celebrated }),
  getCountPastedTowardGoals: () => orElse(callCommand<boolean>('get_count_pasted_toward_goals'), true),
  setCountPastedTowardGoals: (enabled: boolean) => callCommand<null>('set_count_pasted_toward_goals', { enabled }),
  getCountFootnotes: () => orElse(callCommand<boolean>('get_count_footnotes'), true),
  setCountFootnotes: (enabled: boolean) => callCommand<null>('set_count_footnotes', { enabled }),
  // Answers the failure: the session recorder keeps a burst that failed and sends it again.
  recordWritingBurst: (burst: NewBurst) => callCommand<null>('record_writing_burst', { burst }),
  verifyChronicle: () => orElse(callCommand<number | null>('verify_chronicle'), null),
  listBursts: (date: string | null, limit: number, offset: number) =>
    orElse(callCommand<WritingBurst[]>('list_bursts', { date, limit, offset }), []),
};
