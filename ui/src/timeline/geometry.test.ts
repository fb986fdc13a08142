// The time board's geometry: range, fit, ruler ticks and labels, period rows, label widths,
// stacking, gap labels and snapping, measured at the 6.8 px-per-character fallback.
import { describe, expect, it } from 'vitest';
import {
  axisRange,
  clampScale,
  eventLabelWidth,
  fitScale,
  gapLabels,
  laneHeight,
  niceStep,
  notesLine,
  placePeriods,
  resizedRange,
  rulerHeight,
  rulerTicks,
  shownTickLabels,
  snapStart,
  stackLane,
  trackWidth,
  yearLabel,
} from './geometry';
import { CALENDAR_OFF, type TimelineCalendar } from './storyCalendar';
import { fallbackMeasure } from './textWidth';

const calendarFrom = (epoch: string, perUnit = 1): TimelineCalendar => ({ enabled: true, epoch_date: epoch, days_per_unit: perUnit, date_field_id: null });

describe('axis range and scale', () => {
  it.each([
    ['nothing', [], [], [0, 10, -1, 11]],
    ['a single event at 5', [{ start: 5, end: null }], [], [5, 6, 4, 7]],
    ['an event 0–100 and a period at 150', [{ start: 0, end: 100 }], [{ start: 150, end: null }], [0, 150, -6, 156]],
  ])('%s', (_name, events, markers, [dataMin, dataMax, min, max]) => {
    expect(axisRange(events, markers)).toEqual({ dataMin, dataMax, min, max });
  });

  it('clamps the scale and fits the story, narrowing while the labels overflow', () => {
    expect([clampScale(0.001), clampScale(1000), clampScale(3)]).toEqual([0.02, 240, 3]);
    const range = axisRange([{ start: 0, end: null }, { start: 100, end: null }], []);
    // 800 px visible: (800 − 180) / (100 × 1.12).
    expect(fitScale(range, 800, () => 800)).toBeCloseTo(620 / 112, 6);
    const widths: number[] = [];
    const narrowed = fitScale(range, 800, (s) => {
      widths.push(s);
      return (range.max - range.min) * s + 300;
    });
    expect(widths.length).toBeGreaterThan(1);
    expect(narrowed).toBeLessThan(620 / 112);
    expect(trackWidth(800, range, narrowed, 0)).toBeLessThanOrEqual(800);
  });
});

describe('ruler ticks', () => {
  it('numbers: nice steps above 56 px, majors every fifth with the unit label', () => {
    expect([niceStep(0.3), niceStep(3), niceStep(21), niceStep(1e9)]).toEqual([1, 5, 25, 100000]);
    const range = axisRange([{ start: 0, end: null }, { start: 20, end: null }], []);
    const ticks = rulerTicks(range, 24, CALENDAR_OFF, '');
    expect(ticks.minor.map((t) => t.key)).toEqual([0, 5, 10, 15, 20]);
    expect(ticks.major.map((t) => t.label)).toEqual(['Day 0']);
    expect(ticks.minor[1]).toMatchObject({ x: 6 * 24, label: '5' });
  });

  it('caps each kind at 1500 ticks', () => {
    const range = axisRange([{ start: 0, end: null }, { start: 1e7, end: null }], []);
    const ticks = rulerTicks(range, 240, CALENDAR_OFF, 'Day');
    expect(ticks.minor).toHaveLength(1500);
    expect(ticks.major).toHaveLength(1500);
  });

  it('months with weekly days at 5 px a day', () => {
    const cal = calendarFrom('1874-01-01');
    const range = axisRange([{ start: 0, end: null }, { start: 80, end: null }], []);
    const ticks = rulerTicks(range, 5, cal, 'Day');
    expect(ticks.major.map((t) => t.label)).toEqual(['December 1873', 'January 1874', 'February 1874', 'March 1874']);
    expect(ticks.major[0].x).toBe(0);
    const february = ticks.minor.filter((t) => t.key >= 31 && t.key < 59).map((t) => t.label);
    expect(february).toEqual(['1', '8', '15', '22']);
    const january = ticks.minor.filter((t) => t.key >= 0 && t.key < 31).map((t) => t.label);
    expect(january).toEqual(['1', '8', '15', '22', '29']);
  });

  it('years with months, then decades, and years before 1 as BC', () => {
    const cal = calendarFrom('1800-01-01');
    const years = rulerTicks(axisRange([{ start: 0, end: null }, { start: 800, end: null }], []), 1, cal, 'Day');
    expect(years.major.map((t) => t.label).slice(0, 3)).toEqual(['1799', '1800', '1801']);
    expect(years.minor.slice(0, 4).map((t) => t.label)).toEqual(['Jan', 'Mar', 'May', 'Jul']);
    const decades = rulerTicks(axisRange([{ start: 0, end: null }, { start: 36525, end: null }], []), 0.02, cal, 'Day');
    expect(decades.minor.slice(0, 2).map((t) => t.label)).toEqual(['1800', '1810']);
    expect(decades.major.map((t) => t.label)).toEqual(['1800s', '1900s']);
    expect([yearLabel(0), yearLabel(-43), yearLabel(12)]).toEqual(['1 BC', '44 BC', '12']);
  });

  it('shows major labels with room to the next, minor labels clear of each other and the edges', () => {
    const ticks = {
      calendar: false,
      major: [
        { key: 0, x: 0, label: 'Day 0' },
        { key: 1, x: 30, label: 'Day 5' },
        { key: 2, x: 200, label: 'Day 10' },
      ],
      minor: [
        { key: 0, x: -3, label: '0' },
        { key: 1, x: 20, label: '10' },
        { key: 2, x: 40, label: '20' },
        { key: 3, x: 50, label: '30' },
        { key: 4, x: 230, label: '40' },
      ],
    };
    // 'Day 0' is 34 px and needs 46 px to the next major; '20' starts within 8 px of '10'.
    expect(shownTickLabels(ticks, 260, fallbackMeasure)).toEqual({ major: [false, true, true], minor: [false, true, false, true, true] });
    expect(shownTickLabels(ticks, 240, fallbackMeasure)).toEqual({ major: [false, true, false], minor: [false, true, false, true, false] });
  });
});

describe('periods on the ruler', () => {
  it('stacks overlapping periods and lets a label borrow room up to 15 px before the next', () => {
    const range = { dataMin: 0, dataMax: 100, min: 0, max: 100 };
    const markers = [
      { id: 'a', label: 'A very long period name', start_key: 0, end_key: 2 },
      { id: 'b', label: 'B', start_key: 10, end_key: null },
      { id: 'c', label: 'C', start_key: 1, end_key: 5 },
    ];
    const { periods, rows } = placePeriods(markers, range, 10, 1000, fallbackMeasure);
    expect(rows).toBe(2);
    const byId = Object.fromEntries(periods.map((p) => [p.marker.id, p]));
    expect([byId.a.row, byId.c.row, byId.b.row]).toEqual([0, 1, 0]);
    // 'a' is 20 px wide; its label (156.4 px) may reach to 15 px before 'b' at 100 px.
    expect(byId.a.labelRoom).toBe(85);
    // A single moment is as wide as its label plus 18.
    expect(byId.b.right - byId.b.left).toBeCloseTo(6.8 + 18);
    expect([rulerHeight(0), rulerHeight(2)]).toEqual([42, 96]);
  });
});

describe('event labels and stacking', () => {
  it('widens labels by badge, clash sign, date line, notes and avatars, up to the widest label', () => {
    const parts = { title: 'Ball', dateLine: 'Day 12', notes: '', people: 0, readingBadge: false, clashSign: false };
    expect(eventLabelWidth(parts, 'compact', fallbackMeasure)).toBe(Math.ceil(4 * 6.8) + 6);
    expect(eventLabelWidth({ ...parts, readingBadge: true, clashSign: true }, 'compact', fallbackMeasure)).toBe(Math.ceil(27.2 + 42) + 6);
    expect(eventLabelWidth({ ...parts, dateLine: '12 Mar 1874 – 20 Mar 1874' }, 'comfortable', fallbackMeasure)).toBe(Math.ceil(25 * 6.8) + 6);
    expect(eventLabelWidth({ ...parts, people: 7 }, 'detailed', fallbackMeasure)).toBe(5 * 21 + 26 + 6);
    expect(eventLabelWidth({ ...parts, title: 'x'.repeat(80) }, 'comfortable', fallbackMeasure)).toBe(260);
    expect(eventLabelWidth({ ...parts, title: '' }, 'compact', fallbackMeasure)).toBe(Math.ceil(8 * 6.8) + 6);
    expect(notesLine('  a \n\t b  ')).toBe('a b');
    expect(notesLine('x'.repeat(71))).toBe(`${'x'.repeat(68)}…`);
    expect(notesLine('x'.repeat(70))).toBe('x'.repeat(70));
  });

  it('steps close runs down a row at a time and goes back to row 0 when clear', () => {
    const range = axisRange([{ start: 0, end: null }, { start: 40, end: null }], []);
    const inputs = [0, 1, 2, 40].map((k) => ({ id: `e${k}`, start: k, end: null, labelWidth: 120 }));
    const { items, rows } = stackLane(inputs, range, 24, 'comfortable');
    expect(items.map((i) => i.row)).toEqual([0, 1, 2, 0]);
    expect(rows).toBe(3);
    expect(laneHeight(rows, 'comfortable')).toBe(12 + 3 * 52 + 4);
    expect(laneHeight(1, 'compact')).toBe(60);
    expect(laneHeight(1, 'compact', 90)).toBe(90);
  });

  it('gives bars at least the shortest length and reuses a row 14 px after its end', () => {
    const range = { dataMin: 0, dataMax: 10, min: 0, max: 10 };
    const inputs = [
      { id: 'a', start: 0, end: 0.1, labelWidth: 10 },
      { id: 'b', start: 1, end: null, labelWidth: 10 },
      { id: 'c', start: 2, end: null, labelWidth: 10 },
    ];
    // Bar a: 0..20 px; dot b: left 25.5 (too close); dot c: left 35.5.
    const { items } = stackLane(inputs, range, 30, 'comfortable');
    expect(items.map((i) => [i.id, i.barWidth, i.row])).toEqual([
      ['a', 20, 0],
      ['b', null, 1],
      ['c', null, 0],
    ]);
  });

  it('labels gaps that have room, in calendar time or units', () => {
    const range = { dataMin: 0, dataMax: 100, min: 0, max: 100 };
    const inputs = [
      { id: 'a', start: 0, end: 2, labelWidth: 20 },
      { id: 'b', start: 40, end: null, labelWidth: 20 },
      { id: 'c', start: 42, end: null, labelWidth: 20 },
    ];
    const { items } = stackLane(inputs, range, 10, 'comfortable');
    expect(gapLabels(items, CALENDAR_OFF, 'Day', fallbackMeasure)).toEqual([{ row: 0, x: (20 + 395.5) / 2, text: '+38 days' }]);
    expect(gapLabels(items, calendarFrom('2000-01-01'), 'Day', fallbackMeasure).map((g) => g.text)).toEqual(['+5 weeks']);
    const tight = stackLane(inputs, range, 1.2, 'comfortable');
    expect(gapLabels(tight.items, CALENDAR_OFF, 'Day', fallbackMeasure)).toEqual([]);
  });
});

describe('moving and resizing', () => {
  it.each([
    [3.2, [3], 3.5],
    [3.2, [3, 4], 3.5],
    [3.2, [3, 6], 4.5],
    [2.8, [3], 2.5],
    [2.8, [3, 1], 2],
    [5.4, [3], 5],
    [3, [3], 3.5],
  ])('a drop at %s with other starts %j lands at %s', (key, others, expected) => {
    expect(snapStart(key, others)).toBe(expected);
  });

  it('keeps a resized event at least one unit long', () => {
    expect(resizedRange('end', 1.2, 4, 8)).toEqual({ start: 4, end: 5 });
    expect(resizedRange('end', 10.6, 4, 8)).toEqual({ start: 4, end: 11 });
    expect(resizedRange('start', 9, 4, 8)).toEqual({ start: 7, end: 8 });
  });
});
