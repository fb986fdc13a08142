// The Writing Stats view: the goal band with its settings and the sprint starter, the habit and
// words-over-time charts, the book against its target with deadline and pace, chapter lengths and
// the two counting switches; a header button swaps the bands for the session log.
import { useEffect, useRef, useState } from 'react';
import { type GoalMode, type GoalPeriod, statsCommands } from './commands';
import { showToast } from '../app/appState';
import { ChoiceList, DatePicker, PanelHeader, grouped } from './controls';
import { daysBetween, localDateStr, parseLocalDate } from './days';
import {
  TIER_CAPTIONS,
  effectiveWordsFor,
  getGoalCurrentValue,
  getGoalProgressPct,
  getGoalTarget,
  getGoalTier,
  getManuscriptProgressPct,
  getManuscriptWordsRemaining,
  getPaceStatus,
  getProjectedFinishDate,
  getProjectedFinishDateRecent,
  getRequiredDailyPace,
} from './goalProgress';
import { ChapterLengthsBand, HabitBand, WordsOverTimeBand } from './StatsCharts';
import { SessionLog } from './SessionLog';
import { startSprint } from './sprint';
import { refreshProjectStats } from './statsState';
import { flushAllWritingSessions } from './writingSessions';
import './stats.css';
import { statsStore } from './statsStore';
import { appState } from '../app/appState';

// Deadlines and projections: short month, day and year in the locale's form.
export function shortDate(key: string): string {
  return parseLocalDate(key).toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' });
}

// What a committed goal number field stores: the whole number it starts with, the field's default
// for none or 0, and at least 1.
export function goalNumberFromField(text: string, fallback: number): number {
  const match = /^\s*(-?\d+)/.exec(text);
  const n = match ? parseInt(match[1], 10) : 0;
  return n === 0 ? fallback : Math.max(1, n);
}

// The book target field: the whole number it starts with, 0 for none, never below 0.
export function targetFromField(text: string): number {
  const match = /^\s*(-?\d+)/.exec(text);
  return Math.max(0, match ? parseInt(match[1], 10) : 0);
}

function saveGoal(): void {
  const s = statsStore.getState();
  void statsCommands.setGoalSettings({
    mode: s.goalMode,
    wordsPerDay: s.goalWordsPerDay,
    minutesPerDay: s.goalMinutesPerDay,
    wordsPerWeek: s.goalWordsPerWeek,
    minutesPerWeek: s.goalMinutesPerWeek,
    period: s.goalPeriod,
  });
}

async function saveTarget(withCelebratedMark: boolean): Promise<void> {
  const s = statsStore.getState();
  try {
    await statsCommands.setManuscriptTargetSettings({
      targetWords: s.manuscriptTargetWords,
      deadline: s.manuscriptDeadline,
      writingDays: s.manuscriptWritingDays,
    });
    if (withCelebratedMark) await statsCommands.setManuscriptTargetCelebrated(false);
  } catch (error) {
    showToast(`Couldn't save manuscript target: ${error}`);
  }
}

export const TIER_COLOURS: Record<string, string> = {
  start: 'color-mix(in srgb, var(--stats-accent) 50%, transparent)',
  halfway: 'color-mix(in srgb, var(--stats-accent) 80%, transparent)',
  almost: 'var(--stats-accent)',
  goal: 'var(--stats-success)',
  double: 'var(--stats-success-bright)',
};

function Bar({ pct, colour, label }: { pct: number; colour?: string; label?: string }) {
  return (
    <div className="stats-bar" role="progressbar" aria-valuenow={pct} aria-valuemin={0} aria-valuemax={100} aria-label={label}>
      <div className="stats-bar-fill" style={{ width: `${pct}%`, background: colour }} />
    </div>
  );
}

function Card(props: { figure: React.ReactNode; label: string; testId?: string; wide?: boolean; className?: string; children?: React.ReactNode }) {
  return (
    <div className={`stats-card${props.wide ? ' wide' : ''}${props.className ? ` ${props.className}` : ''}`} data-testid={props.testId}>
      <div className="stats-figure">{props.figure}</div>
      <div className="stats-label">{props.label}</div>
      {props.children}
    </div>
  );
}

// Words of the newest sitting in the Draft today, or null.
async function findLastSitting(): Promise<number | null> {
  try {
    await flushAllWritingSessions().catch(() => {});
    const bursts = await statsCommands.listBursts(localDateStr(0), 20, 0);
    const burst = bursts.find((b) => (b.place || 'draft') === 'draft');
    if (!burst) return null;
    const counts = statsStore.getState().countPastedTowardGoals;
    return Math.max(0, counts ? burst.words_added : burst.words_added - burst.pasted_words);
  } catch {
    return null;
  }
}

type GoalAmountField = 'goalWordsPerDay' | 'goalWordsPerWeek' | 'goalMinutesPerDay' | 'goalMinutesPerWeek';

function GoalBand({ lastSitting }: { lastSitting: number | null }) {
  const s = statsStore();
  const [open, setOpen] = useState(false);
  const [sprintLength, setSprintLength] = useState<'15' | '25' | '45'>('25');
  const sprintActive = s.sprintRunning || s.sprintElapsed > 0;
  const weekly = s.goalPeriod === 'weekly';
  const target = getGoalTarget();
  const progress = getGoalCurrentValue();
  const pct = getGoalProgressPct();
  const tier = getGoalTier(pct);
  const minutesMode = s.goalMode === 'minutes';
  const today = localDateStr(0);
  const linkText =
    s.goalMode === 'off'
      ? 'Set a goal'
      : `${weekly ? 'Weekly' : 'Daily'} goal: ${grouped(target)} ${minutesMode ? 'minutes' : 'words'}`;
  const commitNumber = (field: GoalAmountField, fallback: number) =>
    (event: React.FocusEvent<HTMLInputElement> | React.KeyboardEvent<HTMLInputElement>) => {
      if ('key' in event && event.key !== 'Enter') return;
      const value = goalNumberFromField(event.currentTarget.value, fallback);
      event.currentTarget.value = String(value);
      statsStore.setState({ [field]: value } as never);
      saveGoal();
    };
  const wordsField = weekly ? 'goalWordsPerWeek' : 'goalWordsPerDay';
  const minutesField = weekly ? 'goalMinutesPerWeek' : 'goalMinutesPerDay';
  // The goal's amount for the chosen period, stored when the field is left or Enter is pressed;
  // `fallback` stands in for an empty field or 0.
  const amountField = (amount: { field: GoalAmountField; step: number; fallback: number; testId: string; unit: string }) => (
    <label>
      <input
        key={amount.field}
        type="number"
        min={1}
        step={amount.step}
        data-testid={amount.testId}
        defaultValue={s[amount.field]}
        onBlur={commitNumber(amount.field, amount.fallback)}
        onKeyDown={commitNumber(amount.field, amount.fallback)}
      />{' '}
      {amount.unit} a {weekly ? 'week' : 'day'}
    </label>
  );
  return (
    <section className="stats-band" data-tour="stats-goals">
      <div className="stats-band-head">
        <h3>{weekly && s.goalMode !== 'off' ? 'This week' : 'Today'}</h3>
        <button type="button" className="link-button" data-testid="goal-settings-link" aria-expanded={open} onClick={() => setOpen(!open)}>
          {linkText}
        </button>
        <span className="stats-sprint-starter">
          {sprintActive ? (
            <span>Sprint running</span>
          ) : (
            <>
              <button type="button" data-testid="start-sprint" onClick={() => startSprint(Number(sprintLength))}>
                Start a sprint
              </button>
              <ChoiceList
                label="Sprint length"
                value={sprintLength}
                onChange={setSprintLength}
                options={[
                  { id: '15', label: '15 min' },
                  { id: '25', label: '25 min' },
                  { id: '45', label: '45 min' },
                ]}
              />
            </>
          )}
        </span>
      </div>
      {open && (
        <div className="stats-settings" data-testid="goal-settings">
          <span>Goal</span>
          <ChoiceList<GoalMode>
            label="Goal"
            testId="goal-mode"
            value={s.goalMode}
            onChange={(goalMode) => {
              statsStore.setState({ goalMode });
              saveGoal();
            }}
            options={[
              { id: 'off', label: 'Off' },
              { id: 'words', label: 'Words' },
              { id: 'minutes', label: 'Minutes' },
            ]}
          />
          {s.goalMode !== 'off' && (
            <ChoiceList<GoalPeriod>
              label="Period"
              testId="goal-period"
              value={s.goalPeriod}
              onChange={(goalPeriod) => {
                statsStore.setState({ goalPeriod });
                saveGoal();
              }}
              options={[
                { id: 'daily', label: 'Daily' },
                { id: 'weekly', label: 'Weekly' },
              ]}
            />
          )}
          {s.goalMode === 'words' &&
            amountField({ field: wordsField, step: 50, fallback: weekly ? 3500 : 500, testId: 'goal-words', unit: 'words' })}
          {s.goalMode === 'minutes' &&
            amountField({ field: minutesField, step: 5, fallback: weekly ? 210 : 30, testId: 'goal-minutes', unit: 'minutes' })}
        </div>
      )}
      <div className="stats-cards">
        {s.goalMode !== 'off' && (
          <Card
            testId="goal-card"
            figure={
              <>
                {grouped(progress)}
                <small>
                  {' '}/ {grouped(target)}
                  {minutesMode ? ' min' : ''}
                </small>
              </>
            }
            label={`${minutesMode ? 'minutes' : 'words'} written ${weekly ? 'this week' : 'today'}`}
          >
            <Bar pct={Math.min(100, pct)} colour={TIER_COLOURS[tier]} label="Goal progress" />
            <div className="stats-note" data-testid="goal-line">
              {progress >= target
                ? `Goal met${TIER_CAPTIONS[tier] && tier !== 'goal' ? ` · ${TIER_CAPTIONS[tier]}` : ''}`
                : `${grouped(target - progress)} more to reach your goal`}
            </div>
          </Card>
        )}
        {!(s.goalMode === 'words' && !weekly) && (
          <Card testId="words-today" figure={grouped(s.projectActivity ? effectiveWordsFor(today) : 0)} label="words written today" />
        )}
        {lastSitting !== null && <Card testId="last-sitting" figure={grouped(lastSitting)} label="words in your last sitting" />}
        {!(s.goalMode === 'minutes' && !weekly) && (
          <Card figure={`${grouped(Math.round(s.projectTimeActivity?.[today] ?? 0))} min`} label="spent writing today" />
        )}
      </div>
    </section>
  );
}

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

function BookBand() {
  const s = statsStore();
  const [open, setOpen] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A pending target save runs at once when the view goes.
  useEffect(
    () => () => {
      if (timer.current) {
        clearTimeout(timer.current);
        timer.current = null;
        void saveTarget(true);
      }
    },
    [],
  );
  const target = s.manuscriptTargetWords;
  const words = s.projectStats?.words ?? 0;
  const today = localDateStr(0);
  const onTargetInput = (text: string) => {
    const value = targetFromField(text);
    if (value === statsStore.getState().manuscriptTargetWords) return;
    statsStore.setState({ manuscriptTargetWords: value, manuscriptTargetCelebrated: false });
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      void saveTarget(true);
    }, 500);
  };
  const estimate = s.pageCountEstimate;
  const pct = getManuscriptProgressPct();
  const remaining = getManuscriptWordsRemaining();
  const required = getRequiredDailyPace();
  const projected = getProjectedFinishDate();
  const recent = getProjectedFinishDateRecent();
  const daysLeft = s.manuscriptDeadline ? daysBetween(today, s.manuscriptDeadline) : 0;
  return (
    <section className="stats-band" data-tour="stats-target">
      <div className="stats-band-head">
        <h3>Your book</h3>
        <button type="button" className="link-button" data-testid="target-settings-link" aria-expanded={open} onClick={() => setOpen(!open)}>
          {target > 0 ? 'Target and deadline' : 'Set a word target'}
        </button>
      </div>
      {open && (
        <div className="stats-settings">
          <label>
            Target{' '}
            <input
              type="number"
              min={0}
              step={1000}
              placeholder="off"
              data-testid="target-words"
              defaultValue={target > 0 ? target : ''}
              onInput={(event) => onTargetInput(event.currentTarget.value)}
            />{' '}
            words
          </label>
          {target > 0 && (
            <label>
              Deadline{' '}
              <DatePicker
                value={s.manuscriptDeadline}
                clearable
                placeholder="Set deadline…"
                onChange={(day) => {
                  statsStore.setState({ manuscriptDeadline: day });
                  void saveTarget(false);
                }}
              />
            </label>
          )}
        </div>
      )}
      <div className="stats-cards">
        {target > 0 ? (
          <Card
            wide
            testId="book-progress"
            figure={
              <>
                {grouped(words)}
                <small> / {grouped(target)}</small>
              </>
            }
            label={`words in your book, ${pct}% of your target`}
          >
            <Bar pct={pct} colour="var(--stats-accent)" label="Book progress" />
          </Card>
        ) : (
          <>
            <Card testId="book-words" figure={grouped(words)} label="words in your book" />
            {s.projectStats && <Card figure={grouped(s.projectStats.chars)} label="characters" />}
            {estimate && (
              <Card figure={grouped(estimate.printPages)} label={`printed pages, about (${grouped(estimate.docxPages)} in Word)`} />
            )}
          </>
        )}
      </div>
      {target > 0 && s.manuscriptDeadline && (
        <div className="stats-cards">
          {remaining === 0 ? (
            <Card className="success" figure="Target reached" label="nice work" />
          ) : required === null ? (
            <Card figure={grouped(remaining)} label="words still to go; the deadline has passed" />
          ) : (
            <>
              <Card figure={grouped(Math.ceil(required))} label={`words a day to finish by ${shortDate(s.manuscriptDeadline)}`} />
              <Card
                className={getPaceStatus() === 'behind' ? 'behind' : undefined}
                figure={projected ? shortDate(projected) : '–'}
                label={projected ? "when you'd finish at your current pace" : 'not enough writing yet to say when you would finish'}
              />
              <Card figure={grouped(daysLeft)} label={`${daysLeft === 1 ? 'day' : 'days'} until your deadline`} />
            </>
          )}
        </div>
      )}
      {target > 0 && s.projectStats && (
        <p className="stats-caption">
          {grouped(s.projectStats.chars)} characters
          {estimate && ` · about ${grouped(estimate.printPages)} printed pages, ${grouped(estimate.docxPages)} in Word`}
        </p>
      )}
      {target > 0 && s.manuscriptDeadline && (
        <details className="stats-details">
          <summary>Pace details and which days you write</summary>
          {recent && shortDate(recent) !== (projected ? shortDate(projected) : null) && (
            <p>Last 7 days only: {shortDate(recent)} (a slow or fast week can swing this).</p>
          )}
          <p>Pasted text doesn't count toward pace, only typed words.</p>
          <div className="stats-day-chips">
            {WEEKDAYS.map((name, day) => {
              const active = s.manuscriptWritingDays.includes(day);
              return (
                <button
                  key={name}
                  type="button"
                  className={`day-chip${active ? ' active' : ''}`}
                  aria-pressed={active}
                  onClick={() => {
                    const days = active ? s.manuscriptWritingDays.filter((d) => d !== day) : [...s.manuscriptWritingDays, day];
                    statsStore.setState({ manuscriptWritingDays: days.sort((a, b) => a - b) });
                    void saveTarget(false);
                  }}
                >
                  {name}
                </button>
              );
            })}
          </div>
        </details>
      )}
    </section>
  );
}

function CountingBand() {
  const s = statsStore();
  return (
    <section className="stats-band stats-counting">
      <label className="round-check">
        <input
          type="checkbox"
          data-testid="count-pasted"
          checked={s.countPastedTowardGoals}
          onChange={() => {
            const enabled = !statsStore.getState().countPastedTowardGoals;
            statsStore.setState({ countPastedTowardGoals: enabled });
            void statsCommands.setCountPastedTowardGoals(enabled);
          }}
        />
        Count pasted text toward goals and streaks
      </label>
      <label className="round-check">
        <input
          type="checkbox"
          data-testid="count-footnotes"
          checked={s.countFootnotes}
          onChange={async () => {
            const enabled = !statsStore.getState().countFootnotes;
            statsStore.setState({ countFootnotes: enabled });
            await statsCommands.setCountFootnotes(enabled);
            const docCounts = await statsCommands.getDocumentWordCounts();
            statsStore.setState({ docCounts });
            const totals = await statsCommands.getProjectStats().catch(() => null);
            if (totals) statsStore.setState({ projectStats: { words: totals.words, chars: totals.chars } });
          }}
        />
        Count footnotes and endnotes in word counts
      </label>
    </section>
  );
}

export function WritingStatsView() {
  const projectOpen = appState((s) => s.projectOpen);
  const hasStats = statsStore((s) => s.projectStats !== null || s.projectActivity !== null);
  const activityLoaded = statsStore((s) => s.projectActivity !== null);
  const [refreshing, setRefreshing] = useState(false);
  const [lastSitting, setLastSitting] = useState<number | null>(null);
  const [log, setLog] = useState<{ day: string | null } | null>(null);
  const running = useRef(false);

  const refresh = async () => {
    if (!appState.getState().projectOpen || running.current) return;
    running.current = true;
    setRefreshing(true);
    try {
      const [, pageCountEstimate, projectActivity, projectTimeActivity] = await Promise.all([
        refreshProjectStats(),
        statsCommands.getEstimatedPageCounts().catch(() => null),
        statsCommands.getProjectActivity().catch(() => null),
        statsCommands.getProjectTimeActivity().catch(() => null),
      ]);
      statsStore.setState({ pageCountEstimate, projectActivity, projectTimeActivity });
      setLastSitting(await findLastSitting());
    } finally {
      running.current = false;
      setRefreshing(false);
    }
  };
  useEffect(() => {
    void refresh();
  }, []);

  return (
    <div className="writing-stats" data-testid="writing-stats">
      <PanelHeader
        icon="📊"
        title="Writing Stats"
        closeLabel="Close Writing Stats"
        onClose={() => appState.setState({ activeViewMode: 'editor' })}
        actions={
          <>
            {activityLoaded && !log && (
              <button type="button" data-testid="open-session-log" onClick={() => setLog({ day: null })}>
                Session log
              </button>
            )}
            <button
              type="button"
              className={`icon-button${refreshing ? ' spinning' : ''}`}
              title="Refresh"
              aria-label="Refresh"
              disabled={refreshing}
              onClick={() => void refresh()}
            >
              ⟳
            </button>
          </>
        }
      />
      <div className="writing-stats-body" data-tour="stats-view">
        {log ? (
          <SessionLog startDay={log.day} onBack={() => setLog(null)} />
        ) : projectOpen && hasStats ? (
          <>
            <GoalBand lastSitting={lastSitting} />
            {activityLoaded && <HabitBand onOpenDay={(day) => setLog({ day })} />}
            {activityLoaded && <WordsOverTimeBand />}
            <BookBand />
            <ChapterLengthsBand />
            <CountingBand />
          </>
        ) : (
          <p className="stats-empty">Open a project to see stats</p>
        )}
      </div>
    </div>
  );
}
