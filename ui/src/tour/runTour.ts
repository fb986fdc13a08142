// Runs a guided tour with the tour overlay: before each step the window is brought to show the
// step's part (its view, the inspector, the statistics' tab, the export dialog); Back, Next, the
// close button and Escape work as the overlay gives them. Closing before the end pauses the tour
// at its step, which the caller keeps.
import { driver } from 'driver.js';
import 'driver.js/dist/driver.css';
import './tour.css';
import { appState, enterStylerView, exitStylerView } from '../app/appState';
import { closeExportDialog, exportDialog, openExportDialog } from '../compile/exportStore';
import { statsStore } from '../stats/statsStore';
import { TOURS, type TourName, type TourStep } from './tourSteps';

// How long a step waits for its part to be drawn once its view was switched to.
const PART_WAIT_MS = 5000;

// Ends the tour that runs, pausing it where it is.
let running: (() => void) | null = null;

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

// The overlay marks the highlighted part as the trigger of a pop-up dialog (aria-haspopup,
// aria-expanded, aria-controls), which the roles of the parts pointed at (a tree, a toolbar, a
// region) do not allow; the popover is found as the dialog it is without them.
const TRIGGER_MARKS: Record<string, string> = {
  'aria-haspopup': 'dialog',
  'aria-expanded': 'true',
  'aria-controls': 'driver-popover-content',
};

function unmarkTrigger(element: Element): void {
  if (element.getAttribute('aria-controls') !== TRIGGER_MARKS['aria-controls']) return;
  for (const [name, value] of Object.entries(TRIGGER_MARKS)) {
    if (element.getAttribute(name) === value) element.removeAttribute(name);
  }
}

function watchTriggerMarks(): () => void {
  const observer = new MutationObserver((changes) => {
    for (const change of changes) if (change.target instanceof Element) unmarkTrigger(change.target);
  });
  observer.observe(document.body, { subtree: true, attributes: true, attributeFilter: Object.keys(TRIGGER_MARKS) });
  document.querySelectorAll('[aria-controls="driver-popover-content"]').forEach(unmarkTrigger);
  return () => observer.disconnect();
}

const FOCUSABLE = 'button:not([disabled]), a[href], input:not([disabled]), [tabindex]:not([tabindex="-1"])';

// The popover's own controls in the order Tab walks them, hidden ones left out.
function popoverControls(popover: HTMLElement): HTMLElement[] {
  return [...popover.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((control) => control.getClientRects().length > 0);
}

// Keeps Tab and Shift+Tab inside the popover, as in the window's other dialogs, and takes Escape
// on its press, before the views underneath (which close on Escape) see it; answers the function
// that stops listening.
function holdKeys(onEscape: () => void): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onEscape();
      return;
    }
    if (event.key !== 'Tab') return;
    const popover = document.querySelector<HTMLElement>('.driver-popover');
    if (!popover) return;
    event.preventDefault();
    event.stopPropagation();
    const controls = popoverControls(popover);
    if (controls.length === 0) {
      popover.focus();
      return;
    }
    const at = controls.indexOf(document.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? controls.length - 1 : at - 1) : (at + 1) % controls.length;
    controls[next].focus();
  };
  window.addEventListener('keydown', onKeyDown, true);
  return () => window.removeEventListener('keydown', onKeyDown, true);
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

// Runs the tour. However it ends (Done, the close button, Escape, a click on the overlay, a new
// tour), and however early (the overlay skips its own end hooks when closed before the first
// step has faded in), it ends once: the tour can be started again and the pause is reported.
export function runTour(run: TourRun): void {
  running?.();
  const steps = TOURS[run.name];
  const from = run.from !== undefined && run.from < steps.length ? run.from : 0;
  let at = from;
  let ended = false;
  const stopWatching: Array<() => void> = [];
  const end = (finished: boolean) => {
    if (ended) return;
    ended = true;
    stopWatching.forEach((stop) => stop());
    if (running === stop) running = null;
    leaveTourParts();
    if (finished) run.onFinish?.();
    else run.onPause?.(at);
  };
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
    // The part pointed at is shown, not worked in: a click or key there would change the tour's
    // book behind the overlay.
    disableActiveInteraction: true,
    waitForElement: PART_WAIT_MS,
    overlayOpacity: 0.55,
    stagePadding: 6,
    onPopoverRender: (popover) => {
      // The overlay focuses the popover's first control (its close button) once drawn; Next is
      // where Return goes on, so it takes the focus before any key arrives.
      queueMicrotask(() => popover.nextButton.focus());
    },
    onHighlightStarted: (_element, _step, opts) => {
      at = opts.index ?? at;
    },
    onHighlighted: (_element, _step, opts) => {
      at = opts.index ?? at;
      opts.state.popover?.wrapper.setAttribute('data-tour-step', String(at));
      opts.state.popover?.nextButton.focus();
    },
    onNextClick: (_element, _step, opts) => {
      if (opts.driver.isLastStep()) {
        end(true);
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
    // The close button, Escape and the overlay ask first; the overlay then goes.
    onDestroyStarted: (_element, _step, opts) => {
      end(false);
      opts.driver.destroy();
    },
    onDestroyed: () => end(false),
  });
  const stop = () => {
    end(false);
    tour.destroy();
  };
  running = stop;
  stopWatching.push(watchTriggerMarks(), holdKeys(stop));
  showPartOf(steps[from]);
  tour.drive(from);
}
