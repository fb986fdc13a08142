// Runs a guided tour with the tour overlay: before each step the window is brought to show the
// step's part (its view, the inspector, the statistics' tab, the export dialog); Back, Next, the
// close button and Escape work as the overlay gives them. Closing before the end pauses the tour
// at its step, which the caller keeps.
import { driver, type Driver } from 'driver.js';
import 'driver.js/dist/driver.css';
import './tour.css';
import { appState, enterStylerView, exitStylerView } from '../app/appState';
import { closeExportDialog, exportDialog, openExportDialog } from '../compile/exportStore';
import { statsStore } from '../stats/statsStore';
import { TOURS, type TourName, type TourStep } from './tourSteps';

// How long a step waits for its part to be drawn once its view was switched to.
const PART_WAIT_MS = 5000;

let running: Driver | null = null;

export function tourRunning(): boolean {
  return running !== null;
}

// Brings the window to the state the step's part is drawn in.
export function showPartOf(step: TourStep): void {
  if (step.exportDialog) openExportDialog();
  else if (exportDialog.getState().open) closeExportDialog();
  const view = step.view ?? 'editor';
  const { activeViewMode } = appState.getState();
  if (view === 'styler') enterStylerView();
  else if (activeViewMode !== view) {
    if (activeViewMode === 'styler') exitStylerView();
    appState.setState({ activeViewMode: view });
  }
  if (view === 'editor') appState.setState({ showBinder: true });
  if (step.inspector) appState.setState({ showInspector: true, inspectorSection: 'meta' });
  if (step.statsTab) statsStore.setState({ statsActiveTab: step.statsTab });
}

function leaveTourParts(): void {
  if (exportDialog.getState().open) closeExportDialog();
  const { activeViewMode } = appState.getState();
  if (activeViewMode === 'styler') exitStylerView();
  if (appState.getState().activeViewMode === 'stats') appState.setState({ activeViewMode: 'editor' });
}

export interface TourRun {
  name: TourName;
  // The step to begin at (0 when absent or past the end).
  from?: number;
  // The author closed the tour at this step before its end.
  onPause?: (step: number) => void;
  // The author went through to the end.
  onFinish?: () => void;
}

export function runTour(run: TourRun): void {
  running?.destroy();
  const steps = TOURS[run.name];
  const from = run.from !== undefined && run.from < steps.length ? run.from : 0;
  let at = from;
  let finished = false;
  const tour = driver({
    steps: steps.map((step) => ({
      element: step.marker,
      popover: { title: step.title, description: step.text },
      data: { marker: step.marker },
    })),
    showProgress: true,
    progressText: '{{current}} of {{total}}',
    nextBtnText: 'Next',
    prevBtnText: 'Back',
    doneBtnText: 'Done',
    closeBtnLabel: 'Pause the tour',
    popoverClass: 'tavlen-tour',
    allowKeyboardControl: true,
    waitForElement: PART_WAIT_MS,
    overlayOpacity: 0.55,
    stagePadding: 6,
    onHighlighted: (_element, _step, opts) => {
      at = opts.index ?? at;
      opts.state.popover?.wrapper.setAttribute('data-tour-step', String(at));
      opts.state.popover?.nextButton.focus();
    },
    onNextClick: (_element, _step, opts) => {
      if (opts.driver.isLastStep()) {
        finished = true;
        opts.driver.destroy();
        return;
      }
      showPartOf(steps[at + 1]);
      opts.driver.moveNext();
    },
    onPrevClick: (_element, _step, opts) => {
      if (at === 0) return;
      showPartOf(steps[at - 1]);
      opts.driver.movePrevious();
    },
    onDestroyed: () => {
      if (running === tour) running = null;
      leaveTourParts();
      if (finished) run.onFinish?.();
      else run.onPause?.(at);
    },
  });
  running = tour;
  showPartOf(steps[from]);
  tour.drive(from);
}
