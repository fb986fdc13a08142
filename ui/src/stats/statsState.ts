// The statistics share of the workspace's life: filling the store when a project loads, setting it
// back when the project closes, keeping it current after each save, and the book-target milestone.
import { type SaveResult, statsCommands } from './commands';
import { appState } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import { celebrateGoalIfMet, goalWordsTargetFor, triggerGoalCelebration } from './goalProgress';
import { resetSprintClock } from './sprint';
import { initialStats, statsStore } from './statsStore';

// Raised whenever the statistics are loaded for a project or set back; an answer that arrives
// under an older generation belongs to another project and is dropped.
let generation = 0;

export function statsGeneration(): number {
  return generation;
}

// Celebrates the book's target once: when it is set, not yet celebrated and reached.
export function checkManuscriptTargetReached(): void {
  const { manuscriptTargetWords, manuscriptTargetCelebrated, projectStats } = statsStore.getState();
  if (manuscriptTargetWords <= 0 || manuscriptTargetCelebrated) return;
  if ((projectStats?.words ?? 0) < manuscriptTargetWords) return;
  statsStore.setState({ manuscriptTargetCelebrated: true });
  triggerGoalCelebration('milestone');
  statsCommands.setManuscriptTargetCelebrated(true).catch(() => {});
}

// Reloads the manuscript totals. Words that arrive or leave without typing (moves, trash, restore,
// duplicates) shift the sprint's starting words, so they are not counted as sprint words.
export async function refreshProjectStats(): Promise<void> {
  const noted = generation;
  const totals = await statsCommands.getProjectStats().catch(() => null);
  if (!totals || noted !== generation) return;
  const { sprintRunning, sprintElapsed, projectStats, sprintStartWords } = statsStore.getState();
  if ((sprintRunning || sprintElapsed > 0) && projectStats) {
    statsStore.setState({ sprintStartWords: sprintStartWords + (totals.words - projectStats.words) });
  }
  statsStore.setState({ projectStats: { words: totals.words, chars: totals.chars } });
}

// Runs after every successful save of document content.
export function statsSaveListener(id: string, result: SaveResult): void {
  statsStore.setState((s) => ({ docCounts: { ...s.docCounts, [id]: [result.words, result.chars] } }));
  const s = statsStore.getState();
  if (!appState.getState().documents.some((doc) => doc.id === id)) return;
  const previousToday = s.projectActivity?.[result.today]?.words ?? 0;
  const previousWords = s.projectStats?.words;
  statsStore.setState({
    projectActivity: { ...(s.projectActivity ?? {}), [result.today]: result.todayActivity },
    projectStats: { words: result.draftWords, chars: result.draftChars },
  });
  if (previousWords !== undefined && result.draftWords > previousWords) checkManuscriptTargetReached();
  if (result.todayActivity.words > previousToday) {
    const { goalMode, goalPeriod } = statsStore.getState();
    if (goalMode === 'words') celebrateGoalIfMet(goalWordsTargetFor(goalPeriod));
  }
}

// Fills the statistics fields after a project's documents and tables have been loaded, in order,
// each with its fallback.
export async function loadProjectStats(): Promise<void> {
  const noted = ++generation;
  const stale = () => noted !== generation;
  const projectStats = await statsCommands.getProjectStats().catch(() => null);
  if (stale()) return;
  statsStore.setState({ projectStats });
  const docCounts = await statsCommands.getDocumentWordCounts();
  if (stale()) return;
  statsStore.setState({ docCounts });
  const pageCountEstimate = await statsCommands.getEstimatedPageCounts().catch(() => null);
  if (stale()) return;
  statsStore.setState({ pageCountEstimate });
  const [projectActivity, projectTimeActivity] = await Promise.all([
    statsCommands.getProjectActivity().catch(() => null),
    statsCommands.getProjectTimeActivity().catch(() => null),
  ]);
  if (stale()) return;
  statsStore.setState({ projectActivity, projectTimeActivity });
  const countPastedTowardGoals = await statsCommands.getCountPastedTowardGoals();
  const countFootnotes = await statsCommands.getCountFootnotes();
  if (stale()) return;
  statsStore.setState({ countPastedTowardGoals, countFootnotes });
  const goal = await statsCommands.getGoalSettings();
  if (stale()) return;
  statsStore.setState({
    goalMode: goal.mode,
    goalWordsPerDay: goal.wordsPerDay,
    goalMinutesPerDay: goal.minutesPerDay,
    goalWordsPerWeek: goal.wordsPerWeek,
    goalMinutesPerWeek: goal.minutesPerWeek,
    goalPeriod: goal.period,
  });
  const target = await statsCommands.getManuscriptTargetSettings();
  if (stale()) return;
  statsStore.setState({
    manuscriptTargetWords: target.targetWords,
    manuscriptDeadline: target.deadline,
    manuscriptWritingDays: target.writingDays,
  });
  const manuscriptTargetCelebrated = await statsCommands.getManuscriptTargetCelebrated();
  if (stale()) return;
  statsStore.setState({ manuscriptTargetCelebrated });
}

// Sets the statistics, goal, target and sprint fields back after the project has closed. The
// footnote switch, the document counts and the celebration memory stay.
export function resetProjectStats(): void {
  generation += 1;
  const initial = initialStats();
  statsStore.setState({
    projectStats: null,
    pageCountEstimate: null,
    projectActivity: null,
    projectTimeActivity: null,
    countPastedTowardGoals: true,
    goalMode: initial.goalMode,
    goalWordsPerDay: initial.goalWordsPerDay,
    goalMinutesPerDay: initial.goalMinutesPerDay,
    goalWordsPerWeek: initial.goalWordsPerWeek,
    goalMinutesPerWeek: initial.goalMinutesPerWeek,
    goalPeriod: initial.goalPeriod,
    manuscriptTargetWords: initial.manuscriptTargetWords,
    manuscriptDeadline: initial.manuscriptDeadline,
    manuscriptWritingDays: initial.manuscriptWritingDays,
    manuscriptTargetCelebrated: initial.manuscriptTargetCelebrated,
    statsActiveTab: 'today',
    sprintMinutes: 25,
    sprintElapsed: 0,
    sprintRunning: false,
    sprintStartWords: 0,
    sprintComplete: null,
  });
  resetSprintClock();
}

// The statistics' share of a project's opening and closing. A sprint under way carries over to
// the next project; closing keeps the footnote switch and the document counts.
export const statsProject: ProjectPart = {
  name: 'stats',
  reset(reason) {
    const { sprintMinutes, sprintElapsed, sprintRunning, sprintStartWords, sprintComplete, countFootnotes, docCounts } =
      statsStore.getState();
    if (reason === 'open') {
      statsStore.setState({ ...initialStats(), sprintMinutes, sprintElapsed, sprintRunning, sprintStartWords, sprintComplete });
      return;
    }
    statsStore.setState({ ...initialStats(), countFootnotes, docCounts });
    resetProjectStats();
  },
  load: loadProjectStats,
};
