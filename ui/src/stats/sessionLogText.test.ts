// The session log's grouping, totals and texts.
import { describe, expect, it } from 'vitest';
import type { WritingBurst } from './commands';
import { groupSessions, longStart, startTime, summaryLine, totalsParts } from './sessionLogText';

let next = 1;
function session(at: string, fields: Partial<WritingBurst> = {}): WritingBurst {
  return {
    id: next++,
    at,
    doc_id: 'd',
    doc_name: 'One',
    kind: 'edit',
    words_added: 10,
    words_removed: 0,
    chars_added: 50,
    chars_removed: 0,
    pasted_words: 0,
    pasted_chars: 0,
    place: 'draft',
    ...fields,
  };
}

describe('the session log', () => {
  it('groups by the local date of the start; the last group is incomplete while more may follow', () => {
    const list = [session('2026-03-04T10:00:00+01:00'), session('2026-03-04T09:00:00+01:00'), session('2026-03-03T22:00:00+01:00')];
    expect(groupSessions(list, false).map((g) => [g.date, g.sessions.length, g.complete])).toEqual([
      ['2026-03-04', 2, true],
      ['2026-03-03', 1, false],
    ]);
    expect(groupSessions(list, true).at(-1)!.complete).toBe(true);
  });

  it('a session in Notes is listed but left out of the day\'s words', () => {
    const day = [
      session('2026-03-04T10:00:00+01:00', { words_added: 400, words_removed: 20, pasted_words: 40 }),
      session('2026-03-04T09:00:00+01:00', { doc_name: 'Ideas', place: 'notes', words_added: 99 }),
      session('2026-03-04T08:00:00+01:00', { doc_name: '', place: '' }),
    ];
    expect(totalsParts(day)).toEqual({ text: '3 sessions · 2 documents · +410 \u221220 · 40 pasted', outside: 1 });
  });

  it('summarises what is loaded', () => {
    const many = Array.from({ length: 100 }, (_, i) => session(`2026-03-04T10:${String(i % 60).padStart(2, '0')}:00Z`));
    expect(summaryLine(many, false)).toBe('100+ sessions · nothing pasted');
    expect(summaryLine([session('2026-03-04T10:00:00Z', { pasted_words: 40, words_added: 40 })], true)).toBe('1 session · 40 pasted');
    expect(summaryLine([session('2026-03-04T10:00:00Z', { place: 'trash', pasted_words: 40 })], true)).toBe(
      '1 session · nothing pasted',
    );
  });

  it.each([
    ['2026-03-04T09:30:00+00:00', '(UTC+0)'],
    ['2026-03-04T09:30:00-05:00', '(UTC\u22125)'],
    ['2026-03-04T09:30:00+05:30', '(UTC+5:30)'],
    ['2026-03-04T09:30:00Z', '(UTC)'],
    ['2026-03-04T09:30:00', '(UTC)'],
  ])('the start %s ends in %s', (at, zone) => {
    expect(longStart(at).endsWith(`, 09:30:00 ${zone}`)).toBe(true);
    expect(startTime(at)).toBe('09:30');
  });

  it('shows a start of another form unchanged', () => {
    expect(longStart('yesterday')).toBe('yesterday');
    expect(startTime('9:30')).toBe('9:30');
  });
});
