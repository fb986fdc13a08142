// The timeline's exports as the header's "Export…" menu offers them, what an export is given of the
// view, and which of them can run.
import type { Density, Lane } from './lanes';
import type { TimelineEvent, TimelineMarker } from './records';
import type { TimelineCalendar } from './storyCalendar';
import { exportOutline, exportPdf, exportPng } from './timelineExport';
import type { EventDetails } from './useEventDetails';

export type ExportKind = 'png' | 'pdf' | 'outline';

export const EXPORT_CHOICES: readonly { kind: ExportKind; label: string }[] = [
  { kind: 'png', label: 'Image (PNG)' },
  { kind: 'pdf', label: 'PDF' },
  { kind: 'outline', label: 'Outline (Word)' },
];

// The view as an export sees it: every lane and event of the current grouping, whatever the
// filters, which it names.
export interface ExportRequest {
  lanes: Lane[];
  visible: TimelineEvent[];
  markers: TimelineMarker[];
  calendar: TimelineCalendar;
  unitLabel: string;
  scale: number;
  readingOrderShown: boolean;
  clashFlagsShown: boolean;
  plotlineFilterName: string | null;
  entryFilterName: string | null;
  density: Density;
  details: EventDetails;
  // The board's own sizes as it shows them (the name column, its width and dragged lane heights).
  nameColumn: number;
  boardWidth: number;
  laneHeights: Readonly<Record<string, number>>;
}

// An export asks for its path itself and answers it; null when the user cancelled, an error when
// it failed.
export type Exporter = (request: ExportRequest) => Promise<string | null>;

// The exports that can run; a choice without one shows disabled.
export const exporters: Partial<Record<ExportKind, Exporter>> = { png: exportPng, pdf: exportPdf, outline: exportOutline };
