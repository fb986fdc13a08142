// Whether the export dialog is open, for the menu and the workspace.
import { create } from 'zustand';
import { appState } from '../app/appState';

export const exportDialog = create<{ open: boolean }>()(() => ({ open: false }));

// Opens the dialog on its format tab; focus mode is left first so the dialog is not alone on screen.
export function openExportDialog(): void {
  if (!appState.getState().projectOpen) return;
  if (appState.getState().focusMode) appState.setState({ focusMode: false });
  exportDialog.setState({ open: true });
}

export function closeExportDialog(): void {
  exportDialog.setState({ open: false });
}

// A dialog left open does not come back with the next book.
appState.subscribe((now, before) => {
  if (before.projectOpen && !now.projectOpen && exportDialog.getState().open) closeExportDialog();
});
