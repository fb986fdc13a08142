// Starting the guided tours: the whole window's tour in its own book, "Tavlen Tour", which the
// back end keeps in the application data folder (the shelf leaves it out, backups skip it), and
// the tours of one area that the help buttons ask for in the book open.
import { appState, showToast } from '../app/appState';
import { callCommand } from '../app/commands';
import { childrenOf, type Doc } from '../app/documents';
import { on } from '../app/events';
import { openDocument } from '../binder/binderActions';
import { runTour, tourRunning } from '../tour/runTour';
import { isTourName, TOURS } from '../tour/tourSteps';
import { markTourTaken, setPausedStep, tourState } from '../tour/tourState';
import { getCurrentFilePath } from './commands';
import { openProjectSafely } from './projectActions';

// The Draft's first chapter or scene, in binder order, so that the page and its toolbar show.
function openFirstWrittenDocument(): void {
  const { documents, draftId, panes, focusedPaneIndex } = appState.getState();
  if (panes[focusedPaneIndex]?.activeDocId || !draftId) return;
  const walk = (parentId: string): Doc | null => {
    for (const doc of childrenOf(documents, parentId)) {
      if (doc.doc_type === 'chapter' || doc.doc_type === 'scene') return doc;
      const inside = walk(doc.id);
      if (inside) return inside;
    }
    return null;
  };
  const first = walk(draftId);
  if (first) openDocument(first.id);
}

// Where a paused guided tour stands and how to go on with it.
export function pausedTourText(step: number): string {
  return `The tour is paused at step ${step + 1} of ${TOURS.guided.length}: "Walk me through Tavlen" or Help ▸ "Take the Tour…" goes on from there.`;
}

// Opens the tour's book (made first when missing) and runs the guided tour from `step`, or from
// the paused step when `resume` is set and one is paused.
export async function startGuidedTour({ resume = false }: { resume?: boolean } = {}): Promise<void> {
  if (tourState.getState().starting || tourRunning()) return;
  const from = resume ? (tourState.getState().pausedStep ?? 0) : 0;
  tourState.setState({ starting: true });
  markTourTaken();
  try {
    const path = await callCommand<string>('prepare_tour_project');
    if (getCurrentFilePath() !== path && !(await openProjectSafely(path))) return;
    openFirstWrittenDocument();
  } catch (error) {
    showToast(`Couldn't start the tour: ${String(error)}`);
    return;
  } finally {
    tourState.setState({ starting: false });
  }
  setPausedStep(null);
  runTour({
    name: 'guided',
    from,
    onPause: (step) => {
      setPausedStep(step);
      showToast(pausedTourText(step), 'info');
    },
    onFinish: () => setPausedStep(null),
  });
}

// Runs the area tours that help buttons ask for, in the book open; answers the function that stops.
export function listenForAreaTours(): () => void {
  return on('start-area-tour', ({ tour }) => {
    if (!isTourName(tour) || tour === 'guided' || !appState.getState().projectOpen || tourRunning()) return;
    runTour({ name: tour });
  });
}
