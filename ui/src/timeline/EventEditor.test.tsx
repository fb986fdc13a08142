// @vitest-environment happy-dom
// What the open event form hands to the workspace's save before the book is left: what its Save
// would send, a date still being typed in its field included; a half-typed date or a form without a
// title keeps the event as it stands, and a save under way is not sent twice. When the form goes
// (the timeline is left, the inspector closed) or shows another event, the same is saved; what
// cannot be saved comes back with the form.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { failingSavesStore, forgetFailingSaves, retryFailedSaves, savesFailing } from '../app/failingSaves';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { TimelineInspector } from './EventEditor';
import { flushTimelineSaves } from './leaveSaves';
import { testEvent } from './testRecords';
import { timelineProject, timelineStore } from './timelineStore';

const gates = testEvent('e1', 0, { title: 'The gates close' });
// From 1 Jan 2000, one day a step: the event starts on 2000-01-01.
const calendar = { enabled: true, epoch_date: '2000-01-01', days_per_unit: 1, date_field_id: null };

let shell: FakeShell;
let root: TestRoot;
let answerCreate: (() => void) | null;
let updateFails: boolean;
let updateError = 'FOREIGN KEY constraint failed';
beforeEach(() => {
  answerCreate = null;
  updateFails = false;
  updateError = 'FOREIGN KEY constraint failed';
  shell = installFakeShell(({ cmd, args }) => {
    if (cmd === 'update_timeline_event' && updateFails) throw updateError;
    if (cmd !== 'create_timeline_event') return null;
    return new Promise((done) => (answerCreate = () => done({ ...gates, ...args, id: 'e2' })));
  });
  root = mountTestRoot();
});
afterEach(async () => {
  forgetFailingSaves();
  await root.unmount();
  shell.remove();
  timelineProject.reset('open');
});

const input = (css: string) => root.host.querySelector<HTMLInputElement>(css)!;

// Types digits into each part of the "Starts" field in turn, leaving the focus in the last.
async function typeStart(parts: Record<string, string>) {
  for (const part of root.host.querySelectorAll<HTMLInputElement>('[aria-label="Starts"] input[type=text]')) {
    await act(async () => part.focus());
    for (const key of parts[part.getAttribute('aria-label')!]) {
      await act(async () => void part.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })));
    }
  }
}

async function open(selected: typeof gates | 'new') {
  timelineStore.setState({ timelineCalendar: calendar, timelineEvents: [gates], selectedTimelineEvent: selected });
  await root.render(<TimelineInspector />);
}

const flush = () => act(() => flushTimelineSaves());

describe('the open event form before the book is left', () => {
  it.each([
    ['a typed title', 'The gates open', null, { title: 'The gates open', storySortKey: 0 }],
    ['a whole date still in its field', null, { Month: '01', Day: '11', Year: '2000' }, { title: 'The gates close', storySortKey: 10 }],
    ['a title beside a half-typed date, the date as it stood', 'The gates open', { Month: '01', Day: '11', Year: '20' }, { storySortKey: 0 }],
    ['nothing for a form left as it was', null, null, null],
    ['nothing for an emptied title', ' ', { Month: '01', Day: '11', Year: '2000' }, null],
  ])('sends %s', async (_name, title, date, expected) => {
    await open(gates);
    if (title !== null) await typeInto(input('input[aria-label="Title"]'), title);
    if (date) await typeStart(date);
    await flush();
    const sent = shell.commands('update_timeline_event');
    if (expected === null) expect(sent).toHaveLength(0);
    else {
      expect(sent).toHaveLength(1);
      expect(sent[0].args).toMatchObject(expected);
    }
  });

  it('creates a new event once when its Save is still under way', async () => {
    await open('new');
    await typeInto(input('input[aria-label="Title"]'), 'The gates open');
    await act(async () => root.host.querySelector<HTMLButtonElement>('.timeline-editor-actions .primary')!.click());
    await act(async () => {
      const flushed = flushTimelineSaves();
      answerCreate?.();
      await flushed;
    });
    expect(shell.commands('create_timeline_event')).toHaveLength(1);
    expect(shell.commands('update_timeline_event')).toHaveLength(0);
  });
});

describe('the open event form when it goes or shows another event', () => {
  const title = () => input('input[aria-label="Title"]').value;
  const leave = () => root.render(<></>);

  it.each([
    ['a typed title', 'The gates open', null, { title: 'The gates open', storySortKey: 0 }],
    ['a whole date still in its field', null, { Month: '01', Day: '11', Year: '2000' }, { title: 'The gates close', storySortKey: 10 }],
  ])('saves %s when the form goes', async (_name, typed, date, expected) => {
    await open(gates);
    if (typed !== null) await typeInto(input('input[aria-label="Title"]'), typed);
    if (date) await typeStart(date);
    await leave();
    await flush();
    expect(shell.commands('update_timeline_event').map((c) => c.args)).toMatchObject([expected]);
    expect(timelineStore.getState().selectedTimelineEvent).toMatchObject(expected.title ? { title: expected.title } : {});
  });

  it.each([
    ['an emptied title', false, null],
    ['a save that failed', true, 'FOREIGN KEY constraint failed'],
  ])('shows the edits again after %s', async (_name, fails, error) => {
    updateFails = fails;
    await open(gates);
    await typeInto(input('input[aria-label="Title"]'), fails ? 'The gates open' : '');
    await typeStart({ Month: '01', Day: '11', Year: '2000' });
    await leave();
    await flush();
    expect(shell.commands('update_timeline_event')).toHaveLength(fails ? 1 : 0);
    // Opened again from the board's list, read anew.
    timelineStore.setState({ selectedTimelineEvent: { ...gates } });
    await root.render(<TimelineInspector />);
    expect([title(), input('[aria-label="Starts"] input[type=date]').value]).toEqual([fails ? 'The gates open' : '', '2000-01-11']);
    expect(root.host.querySelector('[role=alert]')?.textContent ?? null).toBe(error && `⚠ ${error}`);
  });

  it.each([
    ['a full disk', 'database or disk is full', true],
    ['a refusal of what was sent', 'FOREIGN KEY constraint failed', false],
  ])("after %s, is among the window's failing saves only when the disk failed", async (_name, error, kept) => {
    updateFails = true;
    updateError = error;
    await open(gates);
    await typeInto(input('input[aria-label="Title"]'), 'The gates open');
    await leave();
    await flush();
    expect(savesFailing()).toBe(kept);
    if (!kept) return;
    expect(failingSavesStore.getState().shown).toMatchObject({ what: 'the timeline event “The gates open”', cause: 'the disk is full' });
    updateFails = false;
    expect(await act(() => retryFailedSaves())).toBe(true);
    expect(shell.commands('update_timeline_event').at(-1)?.args).toMatchObject({ id: 'e1', title: 'The gates open' });
  });

  it.each([
    ['saves the edits of one event when another is opened, which stays open', testEvent('e3', 5, { title: 'The siege' }), 'The siege'],
    ['keeps the edits of an event opened again from a list read anew', { ...gates }, 'The gates open'],
  ])('%s', async (_name, next, shown) => {
    await open(gates);
    await typeInto(input('input[aria-label="Title"]'), 'The gates open');
    await act(async () => timelineStore.setState({ selectedTimelineEvent: next }));
    await flush();
    expect(shell.commands('update_timeline_event').map((c) => c.args)).toMatchObject([{ id: 'e1', title: 'The gates open' }]);
    expect(timelineStore.getState().selectedTimelineEvent).toMatchObject({ id: next.id });
    expect(title()).toBe(shown);
  });
});
