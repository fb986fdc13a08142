// The whole time board laid out at once from its inputs: the range, each lane's placed events,
// heights and gap labels, the track width, the ruler's ticks and the period rows. The board and
// the picture export both draw from it.
import {
  axisRange,
  DENSITY,
  eventLabelWidth,
  gapLabels,
  laneHeight,
  placePeriods,
  rulerHeight,
  rulerTicks,
  shownTickLabels,
  stackLane,
  trackWidth,
  type AxisRange,
  type GapLabel,
  type LabelParts,
  type PlacedPeriod,
  type StackedItem,
  type Ticks,
} from './geometry';
import type { Density, Lane } from './lanes';
import type { TimelineEvent, TimelineMarker } from './records';
import type { TimelineCalendar } from './storyCalendar';
import type { Measure } from './textWidth';

export interface BoardLayoutInput {
  lanes: readonly Lane[];
  visible: readonly TimelineEvent[];
  markers: readonly TimelineMarker[];
  scale: number;
  visibleWidth: number;
  density: Density;
  calendar: TimelineCalendar;
  unitLabel: string;
  // Heights the user dragged lanes to, by lane id.
  laneHeights: Readonly<Record<string, number>>;
  labelParts: (event: TimelineEvent) => LabelParts;
  measure: Measure;
}

export interface PlacedEvent extends StackedItem {
  event: TimelineEvent;
  parts: LabelParts;
}

export interface LaneLayout {
  lane: Lane;
  items: PlacedEvent[];
  rows: number;
  // The height the rows need, and the height drawn.
  needed: number;
  height: number;
  // From the top of the first lane.
  top: number;
  gaps: GapLabel[];
}

export interface BoardLayout {
  range: AxisRange;
  scale: number;
  track: number;
  ticks: Ticks;
  shown: { major: boolean[]; minor: boolean[] };
  periods: PlacedPeriod<TimelineMarker>[];
  periodRows: number;
  rulerHeight: number;
  lanes: LaneLayout[];
  lanesHeight: number;
}

const span = (start: number, end: number | null) => ({ start, end });

export function layoutBoard(input: BoardLayoutInput): BoardLayout {
  const { scale, density, measure } = input;
  const range = axisRange(
    input.visible.map((e) => span(e.story_sort_key, e.end_sort_key)),
    input.markers.map((m) => span(m.start_key, m.end_key)),
  );
  let rightmost = 0;
  let top = 0;
  const lanes = input.lanes.map((lane): LaneLayout => {
    const parts = new Map(lane.events.map((e) => [e.id, input.labelParts(e)]));
    const byId = new Map(lane.events.map((e) => [e.id, e]));
    const stacked = stackLane(
      lane.events.map((e) => ({ id: e.id, start: e.story_sort_key, end: e.end_sort_key, labelWidth: eventLabelWidth(parts.get(e.id)!, density, measure) })),
      range,
      scale,
      density,
    );
    const items = stacked.items.map((item) => ({ ...item, event: byId.get(item.id)!, parts: parts.get(item.id)! }));
    for (const item of items) rightmost = Math.max(rightmost, item.right);
    const needed = laneHeight(stacked.rows, density);
    const height = laneHeight(stacked.rows, density, input.laneHeights[lane.id] ?? 0);
    const laid = { lane, items, rows: stacked.rows, needed, height, top, gaps: gapLabels(stacked.items, input.calendar, input.unitLabel, measure) };
    top += height;
    return laid;
  });
  const track = trackWidth(input.visibleWidth, range, scale, rightmost);
  const ticks = rulerTicks(range, scale, input.calendar, input.unitLabel);
  const { periods, rows } = placePeriods(input.markers, range, scale, track, measure);
  return {
    range,
    scale,
    track,
    ticks,
    shown: shownTickLabels(ticks, track, measure),
    periods,
    periodRows: rows,
    rulerHeight: rulerHeight(rows),
    lanes,
    lanesHeight: top,
  };
}

// The top of a row's box within its lane, and the marker line within the box.
export const rowTop = (row: number, density: Density) => 12 + row * DENSITY[density].rowHeight;
