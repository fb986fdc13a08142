// @vitest-environment happy-dom
// The time board as the pointer and the keyboard drive it: a drag step lays the board out at most
// once, a drop snaps and hands the move over, a handle keeps an event one unit long, the arrows
// move a focused event, and a double-click on the track starts an event at the rounded key.
import { act, createRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import type { BoardHandle, BoardProps } from './boardProps';
import type { Lane } from './lanes';
import type { TimelineEvent } from './records';
import { CALENDAR_OFF } from './storyCalendar';
import { testEvent } from './testRecords';
import { TimeBoard } from './TimeBoard';
import type { EventDetails } from './useEventDetails';

const runs = vi.hoisted(() => ({ count: 0 }));
vi.mock('./boardLayout', async (original) => {
  const actual = await original<typeof import('./boardLayout')>();
  return {
    ...actual,
    layoutBoard: (input: Parameters<typeof actual.layoutBoard>[0]) => {
      runs.count++;
      return actual.layoutBoard(input);
    },
  };
});

const ev = (id: string, key: number, end: number | null = null) => testEvent(id, key, { plotline_id: 'p1', end_sort_key: end });

const details: EventDetails = { people: () => [], readingNumber: () => null, place: () => null, clashes: new Map() };

let shell: FakeShell;
let root: TestRoot;
beforeEach(() => {
  shell = installFakeShell(() => null);
  root = mountTestRoot();
});
afterEach(async () => {
  await root.unmount();
  shell.remove();
});

function board(events: TimelineEvent[], more: Partial<BoardProps> = {}) {
  const lane: Lane = { id: 'p1', name: 'Main', color: '#5a8c6e', kind: 'plotline', plotline: { id: 'p1', name: 'Main', color: '#5a8c6e', position: 0, codex_entry_id: null, created_at: '' }, events };
  const handle = createRef<BoardHandle | null>();
  const props: BoardProps = {
    lanes: [lane],
    visible: events,
    markers: [],
    calendar: CALENDAR_OFF,
    unitLabel: 'Day',
    density: 'comfortable',
    filtering: false,
    matches: () => true,
    readingOrderShown: false,
    clashFlagsShown: true,
    selectedId: null,
    flashId: null,
    scale: 10,
    setScale: vi.fn(),
    handle,
    openEvent: vi.fn(),
    groupedByPlotline: true,
    addEventAt: vi.fn(),
    moveEvent: vi.fn(),
    laneHeader: (l) => <span>{l.name}</span>,
    laneRowClass: () => '',
    openPeriods: vi.fn(),
    ...more,
  };
  return props;
}

// The board reads keys from the pointer's x: the track starts after the 200 px name column, and
// the range starts at the smallest key less the margin.
const clientX = (key: number, min: number, scale = 10) => 200 + (key - min) * scale;
const pointer = (type: string, x: number, y = 30, target: EventTarget = window) =>
  act(async () => {
    target.dispatchEvent(new PointerEvent(type, { clientX: x, clientY: y, button: 0, bubbles: true }));
  });
const marker = (id: string) => root.host.querySelector<HTMLElement>(`[data-event-id="${id}"]`)!;

describe('the time board', () => {
  it('lays out at most once per drag step and snaps the drop beside a taken start', async () => {
    // Events at 3 and 10: the range starts at 2.
    const props = board([ev('a', 3), ev('b', 10)]);
    await root.render(<TimeBoard {...props} details={details} />);
    await pointer('pointerdown', clientX(10, 2), 30, marker('b'));
    await pointer('pointermove', clientX(8, 2));
    const before = runs.count;
    await pointer('pointermove', clientX(3.2, 2));
    expect(runs.count - before).toBeLessThanOrEqual(1);
    expect(root.host.querySelector('.tb-preview')).not.toBeNull();
    await pointer('pointerup', clientX(3.2, 2));
    expect(props.moveEvent).toHaveBeenCalledWith(ev('b', 10), { ...ev('b', 3.5) }, 'Move');
    expect(root.host.querySelector('.tb-preview')).toBeNull();
  });

  it('keeps a bar one unit long when its end handle passes the start', async () => {
    const props = board([ev('a', 4, 8)]);
    await root.render(<TimeBoard {...props} details={details} />);
    const end = root.host.querySelector('[title="Drag to change the end"]')!;
    await pointer('pointerdown', clientX(8, 3), 30, end);
    await pointer('pointermove', clientX(1, 3));
    await pointer('pointerup', clientX(1, 3));
    expect(props.moveEvent).toHaveBeenCalledWith(ev('a', 4, 8), ev('a', 4, 5), 'Resize');
  });

  it('moves a focused event with the arrows, opens it with Enter, and adds on a double-click', async () => {
    const props = board([ev('a', 3), ev('b', 4)]);
    await root.render(<TimeBoard {...props} details={details} />);
    await act(async () => marker('a').dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true })));
    expect(props.moveEvent).toHaveBeenCalledWith(ev('a', 3), ev('a', 4.5), 'Move');
    await act(async () => marker('a').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(props.openEvent).toHaveBeenCalledWith(ev('a', 3));
    const track = root.host.querySelector('.tb-track')!;
    await act(async () => track.dispatchEvent(new MouseEvent('dblclick', { clientX: clientX(7.4, 2), bubbles: true })));
    expect(props.addEventAt).toHaveBeenCalledWith(props.lanes[0], 7);
  });

  it('shows the hover card after the pointer rests 320 ms, and hides it when a drag starts', async () => {
    vi.useFakeTimers();
    try {
      const props = board([ev('a', 3)]);
      await root.render(<TimeBoard {...props} details={details} />);
      await pointer('pointerover', 240, 30, marker('a'));
      await act(async () => vi.advanceTimersByTime(319));
      expect(root.host.querySelector('.tb-hover-card')).toBeNull();
      await act(async () => vi.advanceTimersByTime(1));
      expect(root.host.querySelector('.tb-hover-card .tb-card-title')?.textContent).toBe('a');
      await pointer('pointerdown', 240, 30, marker('a'));
      await pointer('pointermove', 260);
      expect(root.host.querySelector('.tb-hover-card')).toBeNull();
      await pointer('pointerup', 260);
    } finally {
      vi.useRealTimers();
    }
  });

  it('resizes a lane row no lower than its rows need, and the name column within 140 to 420 px', async () => {
    const props = board([ev('a', 3)]);
    await root.render(<TimeBoard {...props} details={details} />);
    const lane = () => root.host.querySelector<HTMLElement>('[data-lane-row="p1"]')!;
    const separator = root.host.querySelector('[title="Resize Main row height"]')!;
    expect(lane().style.height).toBe('68px');
    await pointer('pointerdown', 0, 100, separator);
    await pointer('pointermove', 0, 150);
    expect(lane().style.height).toBe('118px');
    await pointer('pointermove', 0, 0);
    await pointer('pointerup', 0, 0);
    expect(lane().style.height).toBe('68px');

    const names = root.host.querySelector('[title="Resize plotline name column"]')!;
    const width = () => root.host.querySelector<HTMLElement>('.tb-corner')!.style.width;
    await pointer('pointerdown', 200, 10, names);
    await pointer('pointermove', 1000, 10);
    expect(width()).toBe('420px');
    await pointer('pointermove', 0, 10);
    await pointer('pointerup', 0, 10);
    expect(width()).toBe('140px');
  });
});
