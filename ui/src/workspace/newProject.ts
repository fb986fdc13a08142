// The menu's "New Project…": with no book open the start screen's form opens; with one open, the
// same form opens in a dialog over the workspace.
import { create } from 'zustand';
import { appState } from '../app/appState';

export interface NewProjectRequest {
  // The dialog over the workspace is shown.
  dialog: boolean;
  // Raised by every request the start screen answers by opening its form.
  startForm: number;
}

export const newProjectRequest = create<NewProjectRequest>()(() => ({ dialog: false, startForm: 0 }));

export function requestNewProject(): void {
  if (appState.getState().projectOpen) newProjectRequest.setState({ dialog: true });
  else newProjectRequest.setState((s) => ({ startForm: s.startForm + 1 }));
}

export function closeNewProjectDialog(): void {
  newProjectRequest.setState({ dialog: false });
}
