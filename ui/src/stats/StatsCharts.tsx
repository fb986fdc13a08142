// The chart bands of Writing Stats: the writing habit with its year heat map, words written over
// time, and chapter lengths. Every figure uses the goal words of a day.
import { useEffect, useMemo, useState } from 'react';
import { type ChapterWords, statsCommands } from './commands';
import {
  chapterScale,
  chartPoints,
  dateInSentence,
  shortDate,
  heatMap,
  niceCeil,
  periodKey,
  rangeBounds,
  trend,
  writtenDays,
  xTickIndexes,
  yTicks,
  type Grouping,
  type RangeId,
} from './chartMath';
import { ChoiceList, DatePicker, grouped } from './controls';
import { addDays, localDateStr, parseLocalDate } from './days';
import { effectiveWordsFor, getBestStreak, getCurrentStreak } from './goalProgress';
import { statsStore } from './statsStore';
import { appState } from '../app/appState';

// Day key → goal words, for every day on record.
function useGoalWords(): Record<string, number> {
  const activity = statsStore((s) => s.projectActivity);
  const counts = statsStore((s) => s.countPastedTowardGoals);
  return useMemo(() => {
    const map: Record<string, number> = {};
    for (const day of Object.keys(activity ?? {})) map[day] = effectiveWordsFor(day);
    return map;
  }, [activity, counts]);
}

// Axis values from 10,000 on in the locale's compact notation.
function axisLabel(v: number): string {
  return v >= 10_000 ? v.toLocaleString(undefined, { notation: 'compact', maximumFractionDigits: 1 }) : v.toLocaleString();
}

// A chart's horizontal grid lines, each with its value at the left edge of the plot area.
function YGrid({ top, frame, yOf }: { top: number; frame: { left: number; width: number }; yOf: (v: number) => number }) {
  return (
    <>
      {yTicks(top).map((v) => (
        <g key={v}>
          <line className="grid" x1={frame.left} x2={frame.left + frame.width} y1={yOf(v)} y2={yOf(v)} />
          <text className="axis" x={frame.left - 8} y={yOf(v)} textAnchor="end" dominantBaseline="middle">
            {axisLabel(v)}
          </text>
        </g>
      ))}
    </>
  );
}

const dayLabel = (key: string) =>
  parseLocalDate(key).toLocaleDateString(undefined, { weekday: 'short', month: 'short', day: 'numeric', year: 'numeric' });
const monthDay = (key: string) => parseLocalDate(key).toLocaleDateString(undefined, { month: 'short', day: 'numeric' });

function periodLabel(key: string, grouping: Grouping): string {
  if (grouping === 'day') return dayLabel(key);
  if (grouping === 'week') {
    const last = addDays(key, 6);
    return `${monthDay(key)} – ${monthDay(last)}, ${last.slice(0, 4)}`;
  }
  return parseLocalDate(`${key}-01`).toLocaleDateString(undefined, { month: 'long', year: 'numeric' });
}

function shortLabel(key: string, grouping: Grouping): string {
  if (grouping === 'month') return parseLocalDate(`${key}-01`).toLocaleDateString(undefined, { month: 'short' });
  return monthDay(key);
}

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

// The heat map is one stop of the Tab order: the day that has it (today at first) is the only
// one Tab reaches, and the arrows move from day to day (Up and Down a day, Left and Right a week,
// as the grid's columns are weeks), Home and End to the first and the last day.
function useHeatKeys(days: string[], today: string) {
  const [at, setAt] = useState(today);
  const shownAt = days.includes(at) ? at : days[days.length - 1];
  const onKeyDown = (event: React.KeyboardEvent<HTMLElement>) => {
    const index = days.indexOf(shownAt);
    const step = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -7, ArrowRight: 7 }[event.key];
    const next =
      step !== undefined ? Math.min(days.length - 1, Math.max(0, index + step)) : event.key === 'Home' ? 0 : event.key === 'End' ? days.length - 1 : null;
    if (next === null || index < 0) return;
    event.preventDefault();
    setAt(days[next]);
    event.currentTarget.querySelector<HTMLElement>(`[data-day="${days[next]}"]`)?.focus();
  };
  return { at: shownAt, setAt, onKeyDown };
}

export function HabitBand({ onOpenDay }: { onOpenDay: (day: string) => void }) {
  const s = statsStore();
  const words = useGoalWords();
  const today = localDateStr(0);
  const current = getCurrentStreak();
  const best = getBestStreak();
  let lastSeven = 0;
  for (let n = 0; n < 7; n++) lastSeven += words[localDateStr(n)] ?? 0;
  const marking = s.goalPeriod === 'daily' && s.goalMode !== 'off';
  const map = heatMap(words, s.projectTimeActivity ?? {}, today, {
    marking,
    mode: s.goalMode,
    wordsPerDay: s.goalWordsPerDay,
    minutesPerDay: s.goalMinutesPerDay,
  });
  const heatKeys = useHeatKeys(map.cells.filter((cell) => !cell.future).map((cell) => cell.key), today);
  return (
    <section className="stats-band" data-tour="stats-habit">
      <h3>Your writing habit</h3>
      <div className="stats-cards">
        <div className="stats-card" data-testid="current-streak">
          <div className="stats-figure">{grouped(current)}</div>
          <div className="stats-label">{plural(current, 'day', 'days')} in a row you've written</div>
        </div>
        <div className="stats-card">
          <div className="stats-figure">{grouped(best)}</div>
          <div className="stats-label">your longest run of days</div>
        </div>
        <div className="stats-card">
          <div className="stats-figure">{grouped(lastSeven)}</div>
          <div className="stats-label">words in the last 7 days</div>
        </div>
      </div>
      <div className="heat-map" data-testid="heat-map" role="group" aria-label="Days of the last year" onKeyDown={(event) => heatKeys.onKeyDown(event)}>
        {map.months.map((m) => (
          <span key={`${m.column}-${m.label}`} className="heat-month" style={{ gridColumn: m.column, gridRow: 1 }}>
            {m.label}
          </span>
        ))}
        {map.cells.map((cell) => {
          const text = cell.future
            ? 'No day'
            : cell.words > 0
              ? `${grouped(cell.words)} words on ${dateInSentence(cell.key)}${cell.atGoal ? ', goal met' : ''}`
              : shortDate(cell.key);
          return (
            <button
              key={cell.key}
              type="button"
              className={`heat-cell level-${cell.level}${cell.atGoal ? ' at-goal' : ''}${cell.future ? ' future' : ''}`}
              style={{ gridColumn: cell.column, gridRow: cell.row + 1 }}
              disabled={cell.future}
              tabIndex={cell.key === heatKeys.at ? 0 : -1}
              onFocus={() => heatKeys.setAt(cell.key)}
              title={cell.future ? undefined : text}
              aria-label={text}
              data-day={cell.key}
              onClick={() => onOpenDay(cell.key)}
            />
          );
        })}
      </div>
      <p className="stats-caption">
        Each square is a day; darker means more words{marking ? ', and outlined days reached your goal' : ''}. You wrote on{' '}
        {grouped(map.daysWritten)} {plural(map.daysWritten, 'day', 'days')} in the last year
        {marking ? `, ${grouped(map.daysAtGoal)} of them at your goal` : ''}. Click a day to see its sessions.
      </p>
    </section>
  );
}

const RANGE_WORDS: Record<RangeId, string> = {
  '30': 'in the last 30 days',
  '90': 'in the last 90 days',
  year: 'this year',
  all: 'in all',
  custom: 'in this range',
};
const TREND_WORDS: Record<RangeId, string> = {
  '30': '30 days',
  '90': '90 days',
  year: 'same stretch of last year',
  all: '',
  custom: 'same length of time',
};

// Plot area of the over-time chart inside its 800 × 220 view box.
const W = { left: 44, top: 12, width: 744, height: 182 };

export function WordsOverTimeBand() {
  const s = statsStore();
  const words = useGoalWords();
  const today = localDateStr(0);
  const [grouping, setGrouping] = useState<Grouping>('day');
  const [range, setRange] = useState<RangeId>('30');
  const [custom, setCustom] = useState({ start: '', end: '' });
  const [hover, setHover] = useState<number | null>(null);
  const bounds = rangeBounds(range, today, custom, words);
  const written = writtenDays(words, bounds);
  const total = written.reduce((sum, day) => sum + words[day], 0);
  const average = written.length ? Math.round(total / written.length) : 0;
  const change = trend(words, bounds);
  const points = chartPoints(words, bounds, today, grouping);
  const goalValue =
    s.goalMode !== 'words'
      ? null
      : grouping === 'day' && s.goalPeriod === 'daily'
        ? s.goalWordsPerDay
        : grouping === 'week' && s.goalPeriod === 'weekly'
          ? s.goalWordsPerWeek
          : null;
  const goalLine = goalValue && goalValue > 0 ? goalValue : null;
  const top = niceCeil(Math.max(1, goalLine ?? 0, ...points.map((p) => p.words)));
  const slot = W.width / Math.max(1, points.length);
  const xOf = (i: number) => W.left + slot * (i + 0.5);
  const yOf = (v: number) => W.top + W.height - (v / top) * W.height;
  const barWidth = Math.max(1.5, Math.min(28, 0.64 * slot));
  const periods = new Map<string, number>();
  for (const day of [...written].reverse()) {
    const key = periodKey(day, grouping);
    periods.set(key, (periods.get(key) ?? 0) + words[day]);
  }
  const trendText = change === null ? 'N/A' : change === 'New' ? 'New' : `${change > 0 ? '+' : ''}${change}%`;
  const trendClass = change === null ? '' : change === 'New' || change > 0 ? 'up' : change < 0 ? 'down' : 'flat';
  const ticks = xTickIndexes(points.length);
  return (
    <section className="stats-band">
      <h3>Words written over time</h3>
      <div className="stats-controls">
        <div role="group" aria-label="Show by">
          {(['day', 'week', 'month'] as const).map((g) => (
            <button key={g} type="button" aria-pressed={grouping === g} onClick={() => setGrouping(g)}>
              {g === 'day' ? 'Days' : g === 'week' ? 'Weeks' : 'Months'}
            </button>
          ))}
        </div>
        <ChoiceList<RangeId>
          label="Range"
          value={range}
          onChange={setRange}
          options={[
            { id: '30', label: 'Last 30 days' },
            { id: '90', label: 'Last 90 days' },
            { id: 'year', label: 'This year' },
            { id: 'all', label: 'All time' },
            { id: 'custom', label: 'Custom range…' },
          ]}
        />
        {range === 'custom' && (
          <>
            <DatePicker value={custom.start || null} max={today} placeholder="Start date" onChange={(d) => setCustom({ ...custom, start: d ?? '' })} />
            to
            <DatePicker value={custom.end || null} max={today} placeholder="End date" onChange={(d) => setCustom({ ...custom, end: d ?? '' })} />
          </>
        )}
      </div>
      <div className="stats-cards">
        <div className="stats-card">
          <div className="stats-figure">{grouped(total)}</div>
          <div className="stats-label">words written {RANGE_WORDS[range]}</div>
        </div>
        <div className="stats-card">
          <div className="stats-figure">{grouped(average)}</div>
          <div className="stats-label">words on an average writing day</div>
        </div>
        <div className={`stats-card trend ${trendClass}`}>
          <div className="stats-figure">{trendText}</div>
          <div className="stats-label">
            {change === null ? 'no earlier period to compare with' : `compared with the ${TREND_WORDS[range]} before`}
          </div>
        </div>
      </div>
      {points.length === 0 ? (
        <p className="stats-empty">No writing in this range.</p>
      ) : (
        <div className="stats-chart">
          <svg
            viewBox="0 0 800 220"
            role="img"
            aria-label="Words written over time"
            onMouseMove={(event) => {
              const box = event.currentTarget.getBoundingClientRect();
              const x = ((event.clientX - box.left) / box.width) * 800;
              let best = 0;
              points.forEach((_, i) => {
                if (Math.abs(xOf(i) - x) < Math.abs(xOf(best) - x)) best = i;
              });
              setHover(best);
            }}
            onMouseLeave={() => setHover(null)}
          >
            <YGrid top={top} frame={W} yOf={yOf} />
            {points.map((p, i) => {
              const y = yOf(p.words);
              return (
                <rect
                  key={p.key}
                  className={`bar${hover === i ? ' hover' : ''}`}
                  x={xOf(i) - barWidth / 2}
                  y={y}
                  width={barWidth}
                  height={W.top + W.height - y}
                  rx={Math.min(3, barWidth / 3)}
                />
              );
            })}
            {ticks.map((i, n) => (
              <text
                key={i}
                className="axis"
                x={xOf(i)}
                y={220 - 6}
                textAnchor={ticks.length > 1 && n === ticks.length - 1 ? 'end' : 'middle'}
              >
                {shortLabel(points[i].key, grouping)}
              </text>
            ))}
            {goalLine !== null && (
              <g className="goal-line">
                <line x1={W.left} x2={W.left + W.width} y1={yOf(goalLine)} y2={yOf(goalLine)} strokeDasharray="5 4" />
                <text x={W.left + W.width - 4} y={yOf(goalLine) - 6} textAnchor="end">
                  your goal, {grouped(goalLine)}
                </text>
              </g>
            )}
          </svg>
          {hover !== null && points[hover] && (
            <div className="chart-tooltip" style={{ left: `${(xOf(hover) / 800) * 100}%` }}>
              <strong>{grouped(points[hover].words)} words</strong>
              <span>{periodLabel(points[hover].key, grouping)}</span>
            </div>
          )}
        </div>
      )}
      <details className="stats-details">
        <summary>Show each {grouping}</summary>
        {periods.size === 0 ? (
          <p>No writing in this range.</p>
        ) : (
          <ul className="stats-periods">
            {[...periods].map(([key, sum]) => (
              <li key={key}>
                <span>{periodLabel(key, grouping)}</span>
                <span>{grouped(sum)} words</span>
              </li>
            ))}
          </ul>
        )}
      </details>
    </section>
  );
}

// Plot area of the chapter chart inside its 800 × 200 view box.
const C = { left: 44, top: 14, width: 744, height: 156 };

export function ChapterLengthsBand() {
  const projectOpen = appState((s) => s.projectOpen);
  const manuscriptWords = statsStore((s) => s.projectStats?.words ?? null);
  const documentCount = appState((s) => s.documents.length);
  const [chapters, setChapters] = useState<ChapterWords[]>([]);
  const [hover, setHover] = useState<number | null>(null);
  useEffect(() => {
    if (!projectOpen) {
      setChapters([]);
      return;
    }
    let live = true;
    statsCommands.getChapterWordCounts().then(
      (list) => live && setChapters(list),
      () => live && setChapters([]),
    );
    return () => {
      live = false;
    };
  }, [projectOpen, manuscriptWords, documentCount]);
  const scale = chapterScale(chapters.map((c) => c.words));
  const slot = C.width / Math.max(1, chapters.length);
  const barWidth = Math.max(2, Math.min(34, 0.72 * slot));
  const yOf = (v: number) => C.top + C.height - (v / scale.top) * C.height;
  return (
    <section className="stats-band" data-tour="stats-chapters">
      <h3>Chapter lengths</h3>
      {chapters.length === 0 ? (
        <p className="stats-empty">No chapters in the Draft yet. Chapters appear here as you write them.</p>
      ) : (
        <>
          <div className="stats-chart">
            <svg viewBox="0 0 800 200" role="img" aria-label="Words in each chapter, in reading order">
              <YGrid top={scale.top} frame={C} yOf={yOf} />
              {chapters.map((chapter, i) => {
                const height = chapter.words > 0 ? Math.max(1.5, (chapter.words / scale.top) * C.height) : 0;
                const x = C.left + slot * (i + 0.5);
                return (
                  <g key={chapter.id} onMouseEnter={() => setHover(i)} onMouseLeave={() => setHover(null)}>
                    <rect
                      className={`bar${hover === i ? ' hover' : ''}`}
                      x={x - barWidth / 2}
                      y={C.top + C.height - height}
                      width={barWidth}
                      height={height}
                    >
                      <title>{`${chapter.name}: ${grouped(chapter.words)} words`}</title>
                    </rect>
                    {i % scale.labelEvery === 0 && (
                      <text className="axis" x={x} y={200 - 8} textAnchor="middle">
                        {i + 1}
                      </text>
                    )}
                  </g>
                );
              })}
              <line className="average-line" x1={C.left} x2={C.left + C.width} y1={yOf(scale.average)} y2={yOf(scale.average)} strokeDasharray="5 4" />
            </svg>
            {hover !== null && chapters[hover] && (
              <div className="chart-tooltip" style={{ left: `${((C.left + slot * (hover + 0.5)) / 800) * 100}%` }}>
                <strong>{grouped(chapters[hover].words)} words</strong>
                <span>
                  {hover + 1}. {chapters[hover].name}
                </span>
              </div>
            )}
          </div>
          <p className="stats-caption">
            Each bar is a chapter, in reading order. The dashed line is the average chapter, {grouped(scale.average)} words.
          </p>
        </>
      )}
    </section>
  );
}
