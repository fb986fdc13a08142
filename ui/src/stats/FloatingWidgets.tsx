// What floats over the workspace: the celebration overlay, the sprint timer (whose one-second
// clock also drives the writing-time tracker) and the goal chip.
import { useEffect, useMemo, useState } from 'react';
import { ConfirmDialog, grouped } from './controls';
import {
  getBestStreak,
  getCurrentStreak,
  getGoalCurrentValue,
  getGoalProgressPct,
  getGoalTarget,
  getGoalTier,
  getManuscriptProgressPct,
  getRequiredDailyPace,
} from './goalProgress';
import { isWritingActive, pauseSprint, resetSprint, resumeSprint, startSprint, startWritingClock } from './sprint';
import { TIER_COLOURS } from './WritingStatsView';
import { statsStore } from './statsStore';
import { appState } from '../app/appState';

const SPRINT_KEY = 'tavlen:sprintCardCollapsed';
const CHIP_KEY = 'tavlen:goalChipCollapsed';

// A collapsed flag of local storage: null until read, then true for "1".
function useCollapsed(key: string): [boolean | null, (collapsed: boolean) => void] {
  const [collapsed, setCollapsed] = useState<boolean | null>(null);
  useEffect(() => {
    let stored: string | null = null;
    try {
      stored = localStorage.getItem(key);
    } catch {
      // Storage that cannot be read leaves the widget expanded.
    }
    setCollapsed(stored === '1');
  }, [key]);
  const set = (value: boolean) => {
    setCollapsed(value);
    try {
      localStorage.setItem(key, value ? '1' : '0');
    } catch {
      // Not remembered; nothing else is lost.
    }
  };
  return [collapsed, set];
}

const CIRCUMFERENCE = 2 * Math.PI * 13;

function Ring({ pct, colour, children }: { pct: number; colour: string; children: React.ReactNode }) {
  return (
    <span className="ring">
      <svg viewBox="0 0 32 32" width="32" height="32" aria-hidden="true">
        <circle cx="16" cy="16" r="13" className="ring-track" />
        <circle
          cx="16"
          cy="16"
          r="13"
          className="ring-fill"
          style={{ stroke: colour }}
          strokeDasharray={CIRCUMFERENCE}
          strokeDashoffset={CIRCUMFERENCE * (1 - pct / 100)}
          transform="rotate(-90 16 16)"
        />
      </svg>
      <span className="ring-text">{children}</span>
    </span>
  );
}

const two = (v: number) => String(v).padStart(2, '0');

export function SprintTimer() {
  const s = statsStore();
  const projectOpen = appState((state) => state.projectOpen);
  const [collapsed, setCollapsed] = useCollapsed(SPRINT_KEY);
  const [active, setActive] = useState(false);
  useEffect(() => {
    const stop = startWritingClock();
    const mark = setInterval(() => setActive(isWritingActive()), 1000);
    return () => {
      clearInterval(mark);
      stop();
    };
  }, []);
  const total = s.sprintMinutes * 60;
  const remaining = Math.max(0, total - s.sprintElapsed);
  const pct = Math.min(100, Math.round((s.sprintElapsed / total) * 100));
  const clock = `${two(Math.floor(remaining / 60))}:${two(remaining % 60)}`;
  const paused = !s.sprintRunning;
  const sprintActive = s.sprintRunning || s.sprintElapsed > 0;
  const complete = s.sprintComplete;
  return (
    <>
      {projectOpen && sprintActive && collapsed !== null && (
        collapsed ? (
          <button
            type="button"
            className="floating-widget sprint-collapsed"
            data-testid="sprint-timer"
            title={`Sprint: ${clock} left${paused ? ', paused' : ''} — click to expand`}
            aria-label={`Sprint: ${clock} left${paused ? ', paused' : ''} — click to expand`}
            onClick={() => setCollapsed(false)}
          >
            <Ring pct={pct} colour={paused ? 'var(--stats-faint)' : 'var(--stats-accent)'}>
              {Math.ceil(remaining / 60)}
            </Ring>
          </button>
        ) : (
          <div className={`floating-widget sprint-card${active ? ' active' : ''}`} data-testid="sprint-timer">
            <button type="button" className="icon-button" title="Minimise sprint timer" aria-label="Minimise sprint timer" onClick={() => setCollapsed(true)}>
              −
            </button>
            <span className="sprint-clock" data-testid="sprint-clock">
              {clock}
            </span>
            <button type="button" title={paused ? 'Resume sprint' : 'Pause sprint'} aria-label={paused ? 'Resume sprint' : 'Pause sprint'} onClick={paused ? resumeSprint : pauseSprint}>
              {paused ? '▶' : '❚❚'}
            </button>
            <button type="button" title="Reset sprint" aria-label="Reset sprint" onClick={resetSprint}>
              ↺
            </button>
            <div className="stats-bar">
              <div className="stats-bar-fill" style={{ width: `${pct}%` }} />
            </div>
          </div>
        )
      )}
      {complete && (
        <ConfirmDialog
          title="Sprint complete"
          body={`You wrote ${grouped(complete.words)} words in ${complete.minutes} minutes. Take a break, or keep going?`}
          confirmLabel="Start another sprint"
          cancelLabel="Back to writing"
          onConfirm={() => {
            statsStore.setState({ sprintComplete: null });
            startSprint(complete.minutes);
          }}
          onClose={() => statsStore.setState({ sprintComplete: null })}
        />
      )}
    </>
  );
}

// The chip's two lines: the goal's and the book's, each empty when there is nothing to say.
export function goalLine(): string {
  const { goalMode, goalPeriod } = statsStore.getState();
  if (goalMode === 'off') return '';
  const unit = goalMode === 'minutes' ? ' min ' : ' words ';
  return `${grouped(getGoalCurrentValue())} / ${grouped(getGoalTarget())}${unit}${goalPeriod === 'weekly' ? 'this week' : 'today'}`;
}

export function manuscriptLine(): string {
  const { manuscriptTargetWords } = statsStore.getState();
  if (manuscriptTargetWords <= 0) return '';
  const pace = getRequiredDailyPace();
  return (
    `${getManuscriptProgressPct()}% to ${grouped(manuscriptTargetWords)}` +
    (pace !== null ? ` · ${grouped(Math.ceil(pace))}/day needed` : '')
  );
}

export function GoalChip() {
  const s = statsStore();
  const projectOpen = appState((state) => state.projectOpen);
  const activeViewMode = appState((state) => state.activeViewMode);
  const [collapsed, setCollapsed] = useCollapsed(CHIP_KEY);
  const goal = goalLine();
  const book = manuscriptLine();
  const statsOpen = activeViewMode === 'stats';
  const showGoal = goal !== '' && !(statsOpen && s.statsActiveTab === 'today');
  const showBook = book !== '' && !(statsOpen && s.statsActiveTab === 'manuscript');
  if (!projectOpen || (!showGoal && !showBook) || collapsed === null) return null;
  const goalPct = getGoalProgressPct();
  const ringPct = showGoal ? Math.min(100, goalPct) : Math.min(100, getManuscriptProgressPct());
  const ringColour = TIER_COLOURS[getGoalTier(showGoal ? goalPct : getManuscriptProgressPct())];
  const current = getCurrentStreak();
  const best = getBestStreak();
  if (collapsed) {
    const label = `${showGoal ? goal : book} — click to expand`;
    return (
      <button type="button" className="floating-widget goal-chip-collapsed" data-testid="goal-chip" title={label} aria-label={label} onClick={() => setCollapsed(false)}>
        <Ring pct={ringPct} colour={ringColour}>
          {ringPct >= 100 ? '✓' : Math.round(ringPct)}
        </Ring>
      </button>
    );
  }
  return (
    <div className="floating-widget goal-chip" data-testid="goal-chip" title="Writing goal progress">
      <button type="button" className="icon-button" title="Minimise goal progress" aria-label="Minimise goal progress" onClick={() => setCollapsed(true)}>
        −
      </button>
      {showGoal && (
        <div className="goal-chip-row" data-testid="goal-chip-goal">
          <span>{goal}</span>
          {current > 0 && <span>🔥{current}</span>}
          {best > 0 && <span>best {best}</span>}
          <div className="stats-bar">
            <div className="stats-bar-fill" style={{ width: `${Math.min(100, goalPct)}%`, background: TIER_COLOURS[getGoalTier(goalPct)] }} />
          </div>
        </div>
      )}
      {showBook && (
        <div className="goal-chip-row" data-testid="goal-chip-book">
          {book}
        </div>
      )}
    </div>
  );
}

const CONFETTI_COLOURS = ['#d4a853', '#c9566b', '#5a8c6e', '#5a7a94', '#8b7db8', '#b06840'];
const BANNERS: Record<string, [string, string]> = {
  milestone: ['🏆', 'Manuscript target reached!'],
  double: ['🔥', "Doubled today's goal. Remarkable."],
};

export function CelebrationOverlay() {
  const celebration = statsStore((s) => s.celebration);
  const pieces = useMemo(() => {
    if (!celebration) return [];
    const count = celebration.tier === 'double' || celebration.tier === 'milestone' ? 46 : 28;
    const between = (a: number, b: number) => a + Math.random() * (b - a);
    return Array.from({ length: count }, (_, i) => ({
      i,
      left: between(0, 100),
      colour: CONFETTI_COLOURS[Math.floor(Math.random() * CONFETTI_COLOURS.length)],
      delay: between(0, 0.3),
      duration: between(1.8, 3.0),
      rotation: between(0, 360),
      drift: between(-60, 60),
    }));
  }, [celebration?.id]);
  if (!celebration) return null;
  const [icon, text] = BANNERS[celebration.tier] ?? ['🎉', "Today's writing goal, hit."];
  return (
    <div className="celebration-overlay" key={celebration.id} data-testid="celebration">
      {pieces.map((p) => (
        <span
          key={p.i}
          className="confetti"
          style={
            {
              left: `${p.left}%`,
              background: p.colour,
              animationDelay: `${p.delay}s`,
              animationDuration: `${p.duration}s`,
              '--drift': `${p.drift}px`,
              '--spin': `${p.rotation}deg`,
            } as React.CSSProperties
          }
        />
      ))}
      <div className="celebration-banner" role="status" aria-live="polite">
        <span aria-hidden="true">{icon}</span> {text}
      </div>
    </div>
  );
}
