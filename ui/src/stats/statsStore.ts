// The writing statistics' state: the manuscript's counts, the day activity, goals, the book's
// target, celebrations and the sprint.
import { create } from 'zustand';
import type { DailyActivity, GoalMode, GoalPeriod, PageCountEstimate, TextCount } from './commands';

export type CelebrationTier = 'start' | 'halfway' | 'almost' | 'goal' | 'double' | 'milestone';
export interface Celebration {
  tier: CelebrationTier;
  id: number;
}

// A finished sprint waiting for the author's answer.
export interface SprintComplete {
  minutes: number;
  words: number;
  id: number;
}

export interface StatsFields {
  projectStats: TextCount | null;
  docCounts: Record<string, [number, number]>;
  selectionStats: { words: number; chars: number } | null;
  pageCountEstimate: PageCountEstimate | null;
  projectActivity: Record<string, DailyActivity> | null;
  projectTimeActivity: Record<string, number> | null;
  countPastedTowardGoals: boolean;
  countFootnotes: boolean;
  goalMode: GoalMode;
  goalWordsPerDay: number;
  goalMinutesPerDay: number;
  goalWordsPerWeek: number;
  goalMinutesPerWeek: number;
  goalPeriod: GoalPeriod;
  statsActiveTab: 'today' | 'manuscript' | 'history';
  manuscriptTargetWords: number;
  manuscriptDeadline: string | null;
  manuscriptWritingDays: number[];
  manuscriptTargetCelebrated: boolean;
  celebration: Celebration | null;
  lastEditTimestamp: number;
  sprintMinutes: number;
  sprintElapsed: number;
  sprintRunning: boolean;
  sprintStartWords: number;
  sprintComplete: SprintComplete | null;
}

// The statistics with no project open.
export function initialStats(): StatsFields {
  return {
    projectStats: null,
    docCounts: {},
    selectionStats: null,
    pageCountEstimate: null,
    projectActivity: null,
    projectTimeActivity: null,
    countPastedTowardGoals: true,
    countFootnotes: true,
    goalMode: 'off',
    goalWordsPerDay: 500,
    goalMinutesPerDay: 30,
    goalWordsPerWeek: 3500,
    goalMinutesPerWeek: 210,
    goalPeriod: 'daily',
    statsActiveTab: 'today',
    manuscriptTargetWords: 0,
    manuscriptDeadline: null,
    manuscriptWritingDays: [0, 1, 2, 3, 4, 5, 6],
    manuscriptTargetCelebrated: false,
    celebration: null,
    lastEditTimestamp: 0,
    sprintMinutes: 25,
    sprintElapsed: 0,
    sprintRunning: false,
    sprintStartWords: 0,
    sprintComplete: null,
  };
}

export const statsStore = create<StatsFields>()(() => initialStats());
