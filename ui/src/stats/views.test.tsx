// What the statistics views show for a given store: the goal band's line, bands left out when
// their data did not load, the goal chip's rows and the goal and target fields' readings.
import { renderToStaticMarkup } from 'react-dom/server';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { goalLine, manuscriptLine } from './FloatingWidgets';
import { WritingStatsView, goalNumberFromField, targetFromField } from './WritingStatsView';
import { statsStore } from './statsStore';
import { resetStores, setFields, fillServerSnapshots, type AllFields } from '../testing/stores';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 2, 4, 10));
});
afterEach(() => {
  vi.useRealTimers();
  resetStores();
});

function show(fields: Partial<AllFields>): string {
  resetStores();
  setFields({ projectOpen: true, projectStats: { words: 0, chars: 0 }, ...fields });
  // Rendering without a browser reads the store's server snapshot, its initial record: fill it.
  fillServerSnapshots();
  return renderToStaticMarkup(<WritingStatsView />);
}

const text = (html: string) => html.replace(/<[^>]+>/g, '').replace(/&#x27;/g, "'");

describe('Writing Stats', () => {
  it.each([
    [1100, 'Goal met · Doubled your goal'],
    [500, 'Goal met'],
    [450, '50 more to reach your goal'],
  ])('a 500-word daily goal with %i words today reads "%s"', (words, line) => {
    const html = show({ goalMode: 'words', projectActivity: { '2026-03-04': { words, pasted_words: 0 } } });
    expect(html).toContain(`data-testid="goal-line">${line}</div>`);
    // The goal card already says today's words.
    expect(html).not.toContain('data-testid="words-today"');
  });

  it('an empty record shows every band with zeros; a failed activity load leaves out the habit and over-time bands', () => {
    const empty = text(show({ projectActivity: {}, projectTimeActivity: {} }));
    for (const part of ['Today', 'Your writing habit', 'Words written over time', 'Your book', 'Chapter lengths', 'Count pasted text toward goals and streaks']) {
      expect(empty).toContain(part);
    }
    expect(empty).toContain("0days in a row you've written");
    const failed = text(show({ projectActivity: null }));
    expect(failed).not.toContain('Your writing habit');
    expect(failed).not.toContain('Words written over time');
    expect(failed).toContain('Your book');
    expect(text(show({ projectStats: null, projectActivity: null }))).toContain('Open a project to see stats');
  });

  it('a deadline with no writing day left says the deadline has passed', () => {
    const html = text(
      show({
        projectStats: { words: 1000, chars: 0 },
        manuscriptTargetWords: 5000,
        manuscriptDeadline: '2026-03-01',
      }),
    );
    expect(html).toContain('4,000words still to go; the deadline has passed');
  });

  it.each([
    ['0', 500, 500],
    ['', 3500, 3500],
    ['-3', 500, 1],
    ['750 words', 500, 750],
    ['abc', 30, 30],
  ])('the goal field "%s" stores %i → %i', (field, fallback, stored) => {
    expect(goalNumberFromField(field, fallback)).toBe(stored);
  });

  it.each([
    ['50000', 50000],
    ['', 0],
    ['-20', 0],
    ['12k', 12],
  ])('the target field "%s" stores %i', (field, stored) => {
    expect(targetFromField(field)).toBe(stored);
  });
});

describe('the goal chip', () => {
  it('reads the goal and the book', () => {
    resetStores();
    setFields({
      projectOpen: true,
      goalMode: 'minutes',
      goalPeriod: 'weekly',
      projectTimeActivity: { '2026-03-01': 100, '2026-03-04': 20 },
      projectStats: { words: 60_000, chars: 0 },
      manuscriptTargetWords: 80_000,
      manuscriptDeadline: '2026-03-13',
    });
    expect(goalLine()).toBe('120 / 210 min this week');
    expect(manuscriptLine()).toBe('75% to 80,000 · 2,000/day needed');
    statsStore.setState({ goalMode: 'off', manuscriptTargetWords: 0 });
    expect([goalLine(), manuscriptLine()]).toEqual(['', '']);
  });
});
