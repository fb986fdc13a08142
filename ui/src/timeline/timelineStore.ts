// The timeline's shared state: what the view mirrors for the inspector's event editor and other
// views, what it hands the editor for a new event, and the binder and inspector remembered while
// the timeline hides them. Reset when a project opens or closes.
import { create } from 'zustand';
import { appState } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import type { HeldForm } from './eventForm';
import type { TimelineEvent, TimelinePlotline } from './records';
import { CALENDAR_OFF, type TimelineCalendar } from './storyCalendar';

export interface TimelineState {
  selectedTimelineEvent: TimelineEvent | 'new' | null;
  newEventDefaultSortKey: number;
  newEventLaneId: string | null;
  newEventEntryIds: string[];
  newEventDocumentId: string | null;
  timelineFocusEventId: string | null;
  timelinePlotlines: TimelinePlotline[];
  timelineEvents: TimelineEvent[];
  timelineUnitLabel: string;
  timelineCalendar: TimelineCalendar;
  // Edits of the event form not yet saved while it does not show them, by event id ("new" for a
  // new event).
  heldEventForms: Record<string, HeldForm>;
}

const initialTimeline = (): TimelineState => ({
  selectedTimelineEvent: null,
  newEventDefaultSortKey: 0,
  newEventLaneId: null,
  newEventEntryIds: [],
  newEventDocumentId: null,
  timelineFocusEventId: null,
  timelinePlotlines: [],
  timelineEvents: [],
  timelineUnitLabel: 'Day',
  timelineCalendar: CALENDAR_OFF,
  heldEventForms: {},
});

export const timelineStore = create<TimelineState>()(initialTimeline);

export const timelineProject: ProjectPart = {
  name: 'timeline',
  reset: () => timelineStore.setState(initialTimeline()),
};

// Whether the binder and the inspector showed before the timeline took the window.
let remembered: { binder: boolean; inspector: boolean } | null = null;

export function enterTimelineAutoHide(): void {
  const { showBinder, showInspector } = appState.getState();
  remembered = { binder: showBinder, inspector: showInspector };
  const keepInspector = timelineStore.getState().selectedTimelineEvent !== null;
  appState.setState({ showBinder: false, showInspector: keepInspector && showInspector, inspectorSection: 'meta' });
}

export function exitTimelineAutoHide(): void {
  if (!remembered) return;
  appState.setState({ showBinder: remembered.binder, showInspector: remembered.inspector });
  remembered = null;
}

// Opens an event, or the editor for a new one, in the inspector.
export function selectTimelineEvent(event: TimelineEvent | 'new'): void {
  timelineStore.setState({ selectedTimelineEvent: event });
  appState.setState({ showInspector: true, inspectorSection: 'meta' });
}
