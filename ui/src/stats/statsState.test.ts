// The statistics' moving parts over a stand-in for the shell's message handler: the save
// listener, the sprint and its clock, the writing-time tracker and the writing sessions.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SaveResult } from './commands';
import { appState } from '../app/appState';
import { forgetCelebrations } from './goalProgress';
import {
  activeSecondsCounted,
  advanceClock,
  clockSecond,
  pauseSprint,
  resetSprintClock,
  resumeSprint,
  startSprint,
} from './sprint';
import { refreshProjectStats, statsSaveListener } from './statsState';
import { addToBurst, flushAllWritingSessions, settleWritingSessionsBeforeSwitch, unsentBursts } from './writingSessions';
import { statsStore } from './statsStore';
import { resetStores, setFields, type AllFields } from '../testing/stores';

// The test runner's environment; the local time zone is switched through TZ.
const env = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env;

type Call = { cmd: string; args: Record<string, unknown> };
let calls: Call[];
let answer: (call: Call) => unknown;

const originalTz = env.TZ;

beforeEach(() => {
  calls = [];
  answer = () => null;
  (globalThis as Record<string, unknown>).window = {
    webkit: {
      messageHandlers: {
        tavlen: {
          postMessage: async (message: Call & { kind: string }) => {
            const call = { cmd: message.cmd, args: message.args };
            calls.push(call);
            try {
              return { ok: await answer(call) };
            } catch (error) {
              return { error: String(error) };
            }
          },
        },
      },
    },
    dispatchEvent: () => true,
  };
  env.TZ = 'Europe/Oslo';
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  vi.setSystemTime(new Date(2026, 2, 4, 10, 0, 0));
});

afterEach(async () => {
  await settleWritingSessionsBeforeSwitch().catch(() => {});
  vi.useRealTimers();
  env.TZ = originalTz;
  delete (globalThis as Record<string, unknown>).window;
  forgetCelebrations();
  resetSprintClock();
  resetStores();
});

const TODAY = '2026-03-04';
const sent = (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args);

function open(fields: Partial<AllFields> = {}) {
  resetStores();
  setFields({
      projectOpen: true,
      documents: [{ id: 'ch1', name: 'Chapter One' }],
      projectActivity: {},
      projectTimeActivity: {},
      projectStats: { words: 1000, chars: 5000 },
      ...fields,
  });
}

function saved(todayWords: number, draftWords: number): SaveResult {
  return {
    words: 10,
    chars: 50,
    wordsDelta: 1,
    charsDelta: 5,
    today: TODAY,
    todayActivity: { words: todayWords, pasted_words: 0 },
    draftWords,
    draftChars: draftWords * 5,
  };
}

const tiers = () => {
  const shown: string[] = [];
  const stop = statsStore.subscribe((s, before) => {
    if (s.celebration && s.celebration !== before.celebration) shown.push(s.celebration.tier);
  });
  return { shown, stop };
};

describe('the save listener', () => {
  it('keeps today and the totals current and celebrates "goal", then "double", then nothing', () => {
    open({ goalMode: 'words', goalWordsPerDay: 500 });
    const { shown, stop } = tiers();
    statsSaveListener('ch1', saved(520, 1520));
    expect(statsStore.getState().projectActivity?.[TODAY]).toEqual({ words: 520, pasted_words: 0 });
    expect(statsStore.getState().projectStats).toEqual({ words: 1520, chars: 7600 });
    expect(statsStore.getState().docCounts.ch1).toEqual([10, 50]);
    statsSaveListener('ch1', saved(1010, 2010));
    statsSaveListener('ch1', saved(1200, 2200));
    expect(shown).toEqual(['goal', 'double']);
    stop();
  });

  it('a document outside the list updates its counts only', () => {
    open();
    statsSaveListener('elsewhere', saved(900, 9000));
    expect(statsStore.getState().docCounts.elsewhere).toEqual([10, 50]);
    expect(statsStore.getState().projectActivity).toEqual({});
    expect(statsStore.getState().projectStats?.words).toBe(1000);
  });

  it('reaching the book target celebrates once and stores the mark', async () => {
    open({ manuscriptTargetWords: 1100 });
    const { shown, stop } = tiers();
    statsSaveListener('ch1', saved(50, 1050));
    statsSaveListener('ch1', saved(150, 1150));
    statsSaveListener('ch1', saved(250, 1250));
    await vi.runOnlyPendingTimersAsync();
    expect(shown).toEqual(['milestone']);
    expect(statsStore.getState().manuscriptTargetCelebrated).toBe(true);
    expect(sent('set_manuscript_target_celebrated')).toEqual([{ celebrated: true }]);
    stop();
  });
});

describe('the sprint and the writing-time tracker', () => {
  it('a 15-minute sprint completes after 900 running seconds; a pause delays it', () => {
    open();
    startSprint(15);
    for (let i = 0; i < 600; i++) clockSecond();
    pauseSprint();
    for (let i = 0; i < 120; i++) clockSecond();
    expect(statsStore.getState().sprintElapsed).toBe(600);
    resumeSprint();
    for (let i = 0; i < 299; i++) clockSecond();
    expect(statsStore.getState().sprintComplete).toBeNull();
    clockSecond();
    expect(statsStore.getState()).toMatchObject({ sprintRunning: false, sprintElapsed: 0 });
    expect(statsStore.getState().sprintComplete).toMatchObject({ minutes: 15, words: 0 });
  });

  it('words that arrive without typing do not count: 300 typed, a 1,000-word chapter trashed', async () => {
    open();
    startSprint(1);
    statsSaveListener('ch1', saved(300, 1300));
    answer = (call) => (call.cmd === 'get_project_stats' ? { words: 300, chars: 1500 } : null);
    await refreshProjectStats();
    for (let i = 0; i < 60; i++) clockSecond();
    expect(statsStore.getState().sprintComplete).toMatchObject({ minutes: 1, words: 300 });
  });

  it('counts seconds only within 90 s of an edit and sends whole minutes; the 30th minute of a 30-minute goal celebrates', async () => {
    open({ goalMode: 'minutes', goalMinutesPerDay: 30, projectTimeActivity: { [TODAY]: 29 } });
    const { shown, stop } = tiers();
    statsStore.setState({ lastEditTimestamp: Date.now() });
    for (let i = 0; i < 150; i++) {
      vi.advanceTimersByTime(1000);
      clockSecond();
    }
    // 90 seconds counted: one minute sent, 30 left over.
    expect(activeSecondsCounted()).toBe(30);
    expect(sent('record_writing_minutes')).toEqual([{ minutes: 1 }]);
    expect(statsStore.getState().projectTimeActivity?.[TODAY]).toBe(30);
    expect(shown).toEqual(['goal']);
    stop();
  });

  it('advancing the clock 900 seconds at once completes a 15-minute sprint and counts only 90 seconds of writing', () => {
    open();
    statsStore.setState({ lastEditTimestamp: Date.now() });
    startSprint(15);
    advanceClock(900);
    expect(statsStore.getState().sprintComplete).toMatchObject({ minutes: 15 });
    expect(sent('record_writing_minutes')).toEqual([{ minutes: 1 }]);
    expect(activeSecondsCounted()).toBe(30);
  });
});

describe('writing sessions', () => {
  const bursts = () => sent('record_writing_burst').map((a) => a.burst as Record<string, unknown>);

  it('saves 30 s apart make one session; another document closes it; pasted words are cut to those added', async () => {
    open();
    addToBurst('a', 'One', 10, 50, 4, 20);
    vi.advanceTimersByTime(30_000);
    addToBurst('a', '', -3, -15);
    addToBurst('b', 'Two', 5, 25, 9, 40);
    await vi.advanceTimersByTimeAsync(45_000);
    expect(bursts()).toEqual([
      {
        at: '2026-03-04T10:00:00+01:00',
        doc_id: 'a',
        doc_name: 'One',
        kind: 'edit',
        words_added: 10,
        words_removed: 3,
        chars_added: 50,
        chars_removed: 15,
        pasted_words: 4,
        pasted_chars: 20,
      },
      expect.objectContaining({ doc_id: 'b', words_added: 5, pasted_words: 5, pasted_chars: 25 }),
    ]);
  });

  it('a failed recording is kept, sent again, and stays in order ahead of later ones', async () => {
    open();
    let failing = true;
    answer = (call) => {
      if (call.cmd === 'record_writing_burst' && failing) throw 'database is locked';
      return null;
    };
    addToBurst('a', 'One', 10, 50);
    await flushAllWritingSessions();
    expect(unsentBursts()).toHaveLength(1);
    addToBurst('b', 'Two', 2, 9);
    await flushAllWritingSessions();
    expect(unsentBursts().map((b) => b.doc_id)).toEqual(['a', 'b']);
    failing = false;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(unsentBursts()).toHaveLength(0);
    const delivered = calls.filter((c) => c.cmd === 'record_writing_burst').slice(-2);
    expect(delivered.map((c) => (c.args.burst as { doc_id: string }).doc_id)).toEqual(['a', 'b']);
  });

  it('a session still failing when the project changes is reported, not dropped silently', async () => {
    open();
    answer = (call) => {
      if (call.cmd === 'record_writing_burst') throw 'disk I/O error';
      return null;
    };
    addToBurst('a', 'One', 10, 50);
    await settleWritingSessionsBeforeSwitch();
    expect(unsentBursts()).toHaveLength(0);
    expect(appState.getState().toast).toMatchObject({
      message: 'A writing session could not be recorded in the session log.',
      tone: 'error',
    });
  });

  it('no change, or no document, opens no session', async () => {
    open();
    addToBurst('a', 'One', 0, 0);
    addToBurst('', 'One', 5, 5);
    await flushAllWritingSessions();
    expect(bursts()).toEqual([]);
  });
});
