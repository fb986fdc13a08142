// What the view's shell hands the time board and the story-order grid, and what they hand back:
// the lanes and events with the view's state, the callbacks for opening, adding, moving and
// reordering, and the board's zoom controls.
import type { ReactNode, RefObject } from 'react';
import type { Density, Lane } from './lanes';
import type { TimelineEvent, TimelineMarker } from './records';
import type { TimelineCalendar } from './storyCalendar';

// What the board lets the header and the keyboard do: zoom by a factor (anchored in the middle of
// the visible width) and fit the whole story.
export interface BoardHandle {
  zoom: (factor: number) => void;
  fit: () => void;
  // The board's sizes an export draws with: name column, width and dragged lane heights.
  frame?: () => { nameColumn: number; boardWidth: number; laneHeights: Readonly<Record<string, number>> };
}

export interface BoardProps {
  lanes: Lane[];
  visible: TimelineEvent[];
  markers: TimelineMarker[];
  calendar: TimelineCalendar;
  unitLabel: string;
  density: Density;
  // Whether a filter is set, and whether an event matches it (the others are dimmed).
  filtering: boolean;
  matches: (event: TimelineEvent) => boolean;
  readingOrderShown: boolean;
  clashFlagsShown: boolean;
  selectedId: string | null;
  // The event being flashed after a search or a focus request.
  flashId: string | null;
  scale: number;
  // Sets the scale, kept within its limits.
  setScale: (scale: number) => void;
  // The board fills this with its zoom controls.
  handle: RefObject<BoardHandle | null>;
  openEvent: (event: TimelineEvent) => void;
  // Whether lanes are plotlines (only then may an event change its lane in the grid).
  groupedByPlotline: boolean;
  // Starts a new event in a lane at a key (the lane's add button, a double-click on its track),
  // linked to a document when the grid's cell names one.
  addEventAt: (lane: Lane, key: number, documentId?: string | null) => void;
  // A moved or resized event: `before` as it was, `after` as it is now; the shell adds the undo
  // entry, shows it at once and saves it.
  moveEvent: (before: TimelineEvent, after: TimelineEvent, kind: 'Move' | 'Resize') => void;
  // The left cell of a lane's row (in the grid, the lane's colour and name). Every lane row
  // carries `data-lane-row` with its lane's id and adds `laneRowClass` while lanes are dragged.
  laneHeader: (lane: Lane) => ReactNode;
  laneRowClass: (laneId: string) => string;
  // A click on a period on the ruler.
  openPeriods: () => void;
}
