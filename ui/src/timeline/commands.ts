// The timeline's back-end commands. The list reads answer an empty list when they fail, the
// counts 0 and the settings their defaults; every other method rejects with the error text.
import { saveFileDialog } from '../app/bridge';
import { callCommand, orElse } from '../app/commands';
import type { TimelineEvent, TimelineMarker, TimelinePlotline } from './records';
import { CALENDAR_OFF, type TimelineCalendar } from './storyCalendar';
import type { TimelineOutline } from './timelinePicture';

export interface EventArgs {
  title: string;
  description: string;
  storyDateLabel: string;
  storySortKey: number;
  plotlineId: string | null;
  documentId: string | null;
  endSortKey: number | null;
  linkedEntryIds: string;
}

// One item of a batch of new events.
export interface NewTimelineEvent {
  title: string;
  description: string;
  story_date_label: string;
  story_sort_key: number;
  plotline_id: string | null;
  document_id: string | null;
  end_sort_key: number | null;
  linked_entry_ids: string;
}

// Every field of an event as `update_timeline_event` takes them.
export function eventArgs(e: TimelineEvent): EventArgs {
  return {
    title: e.title,
    description: e.description,
    storyDateLabel: e.story_date_label,
    storySortKey: e.story_sort_key,
    plotlineId: e.plotline_id,
    documentId: e.document_id,
    endSortKey: e.end_sort_key,
    linkedEntryIds: e.linked_entry_ids,
  };
}

// The view settings object from the stored text: anything but a JSON object reads as {}.
export function readViewObject(text: unknown): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(typeof text === 'string' && text !== '' ? text : '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

// An export asks for its path, proposing "{base}.{ext}" under one filter; false without calling the
// back end when the dialog is cancelled.
// The path written, or null when the author cancelled the dialog.
async function exportTo(base: string, ext: string, filter: string, send: (outputPath: string) => Promise<unknown>): Promise<string | null> {
  const outputPath = await saveFileDialog({ chooser: 'export', defaultName: `${base}.${ext}`, filters: [{ name: filter, extensions: [ext] }] });
  if (!outputPath) return null;
  await send(outputPath);
  return outputPath;
}

// The picture on one page of its own size with a 10 mm margin.
const PICTURE_PAGE = { paper: 'fit', landscape: true, margin_mm: 10 };

export const timelineCommands = {
  getTimelineEvents: () => orElse(callCommand<TimelineEvent[]>('get_timeline_events'), []),
  createTimelineEvent: (args: EventArgs) => callCommand<TimelineEvent>('create_timeline_event', { ...args }),
  deleteTimelineEvent: (id: string) => callCommand<null>('delete_timeline_event', { id }),
  updateTimelineEvent: (id: string, args: EventArgs) => callCommand<null>('update_timeline_event', { ...args, id }),
  updateTimelineEventSortKey: (id: string, storySortKey: number, endSortKey: number | null = null) =>
    callCommand<null>('update_timeline_event_sort_key', { id, storySortKey, endSortKey }),
  // Many events in one step; the items carry the fields under their stored names.
  createTimelineEventsBatch: (events: NewTimelineEvent[]) => callCommand<TimelineEvent[]>('create_timeline_events_batch', { events }),
  syncTimelineEventTitles: () => orElse(callCommand<number>('sync_timeline_event_titles'), 0),

  getTimelinePlotlines: () => orElse(callCommand<TimelinePlotline[]>('get_timeline_plotlines'), []),
  createTimelinePlotline: (name: string, color: string, codexEntryId: string | null = null) =>
    callCommand<TimelinePlotline>('create_timeline_plotline', { name, color, codexEntryId }),
  updateTimelinePlotline: (p: Pick<TimelinePlotline, 'id' | 'name' | 'color' | 'position' | 'codex_entry_id'>) =>
    callCommand<null>('update_timeline_plotline', {
      id: p.id,
      name: p.name,
      color: p.color,
      position: p.position,
      codexEntryId: p.codex_entry_id,
    }),
  deleteTimelinePlotline: (id: string) => callCommand<null>('delete_timeline_plotline', { id }),

  getTimelineMarkers: () => orElse(callCommand<TimelineMarker[]>('get_timeline_markers'), []),
  createTimelineMarker: (label: string, startKey: number, endKey: number | null, color: string) =>
    callCommand<TimelineMarker>('create_timeline_marker', { label, startKey, endKey, color }),
  updateTimelineMarker: (id: string, label: string, startKey: number, endKey: number | null, color: string) =>
    callCommand<null>('update_timeline_marker', { id, label, startKey, endKey, color }),
  deleteTimelineMarker: (id: string) => callCommand<null>('delete_timeline_marker', { id }),

  getTimelineUnitLabel: () => orElse(callCommand<string>('get_timeline_unit_label'), 'Day'),
  setTimelineUnitLabel: (label: string) => callCommand<null>('set_timeline_unit_label', { label }),
  getTimelineCalendar: () => orElse(callCommand<TimelineCalendar>('get_timeline_calendar'), CALENDAR_OFF),
  setTimelineCalendar: (calendar: TimelineCalendar) => callCommand<null>('set_timeline_calendar', { calendar }),
  getTimelineView: () => orElse(callCommand<string>('get_timeline_view').then(readViewObject), {}),
  setTimelineView: (view: object) => callCommand<null>('set_timeline_view', { view: JSON.stringify(view) }),

  shiftTimelineEvents: (delta: number, opts: { fromKey?: number; ids?: string[]; markerIds?: string[] } = {}) =>
    callCommand<number>('shift_timeline_events', {
      delta,
      fromKey: opts.fromKey ?? null,
      ids: opts.ids ?? null,
      markerIds: opts.markerIds ?? null,
    }),
  storyDateLabelCount: () => orElse(callCommand<number>('story_date_label_count'), 0),
  convertStoryDates: (intoPeriods: boolean, palette: readonly string[]) =>
    callCommand<number>('convert_story_dates', { intoPeriods, palette }),

  exportTimelinePng: (png: Uint8Array, base: string) =>
    exportTo(base, 'png', 'PNG Image', (outputPath) => callCommand<null>('export_timeline_png', { outputPath, png: Array.from(png) })),
  exportTimelinePdf: (png: Uint8Array, base: string) =>
    exportTo(base, 'pdf', 'PDF', (outputPath) => callCommand<null>('export_timeline_pdf', { outputPath, png: Array.from(png), spec: PICTURE_PAGE })),
  exportTimelineOutlineDocx: (outline: TimelineOutline, base: string) =>
    exportTo(base, 'docx', 'Word Document', (outputPath) => callCommand<null>('export_timeline_outline_docx', { outputPath, outline })),
};
