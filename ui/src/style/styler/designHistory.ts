// The book design's undo history while the styler is open: each change of the design is a step,
// changes within half a second of each other one step (as in the editor), and undo and redo walk
// the steps. It starts empty with each opening of the styler and ends with it.
import { styleState } from '../styleStore';
import type { ProjectStyleConfig } from '../styleConfig';

export const DESIGN_STEP_MS = 500;

let undoSteps: ProjectStyleConfig[] = [];
let redoSteps: ProjectStyleConfig[] = [];
let lastChange = 0;
// Set while undo or redo puts a design back, which is no new step.
let stepping = false;
let stopWatch: (() => void) | null = null;

export function startDesignHistory(now: () => number = Date.now): void {
  stopDesignHistory();
  stopWatch = styleState.subscribe((state, before) => {
    if (state.config === before.config || stepping) return;
    const at = now();
    if (undoSteps.length === 0 || at - lastChange > DESIGN_STEP_MS) undoSteps.push(before.config);
    lastChange = at;
    redoSteps = [];
  });
}

export function stopDesignHistory(): void {
  stopWatch?.();
  stopWatch = null;
  undoSteps = [];
  redoSteps = [];
  lastChange = 0;
}

function step(from: ProjectStyleConfig[], to: ProjectStyleConfig[]): boolean {
  const config = from.pop();
  if (!config) return false;
  to.push(styleState.getState().config);
  stepping = true;
  try {
    styleState.setState({ config });
  } finally {
    stepping = false;
  }
  // The next change is a step of its own, however soon it follows.
  lastChange = 0;
  return true;
}

// Puts back the design before the last step; false when there is none.
export function undoDesign(): boolean {
  return step(undoSteps, redoSteps);
}

// Makes the last undone step again; false when there is none.
export function redoDesign(): boolean {
  return step(redoSteps, undoSteps);
}

// The editor's keys for undo and redo: Ctrl+Z (Command on macOS), and Ctrl+Shift+Z or Ctrl+Y.
export function historyKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): 'undo' | 'redo' | null {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === 'z') return event.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !event.shiftKey) return 'redo';
  return null;
}
