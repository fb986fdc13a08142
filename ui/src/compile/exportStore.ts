// The export dialog's state: whether it is open, for the menu and the workspace, and the open
// book's export settings, loaded with the project and saved after every change.
import { create } from 'zustand';
import { appState } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import { compileCommands } from './commands';
import { readExportSettings, type ExportSettings } from './compileRequest';

export interface ExportState {
  open: boolean;
  // The tab the dialog opens on, when not its format tab.
  openOn: 'Metadata' | null;
  // The book's export settings; null until the project's have been read.
  settings: ExportSettings | null;
}

export const exportDialog = create<ExportState>()(() => ({ open: false, openOn: null, settings: null }));

// Raised when the project changes, so that an answer for the project before is dropped.
let generation = 0;

// Opens the dialog on its format tab, or on `tab`; focus mode is left first so the dialog is not
// alone on screen.
export function openExportDialog(tab: 'Metadata' | null = null): void {
  if (!appState.getState().projectOpen) return;
  if (appState.getState().focusMode) appState.setState({ focusMode: false });
  exportDialog.setState({ open: true, openOn: tab });
}

export function closeExportDialog(): void {
  exportDialog.setState({ open: false });
}

// Takes a change of the settings at once and keeps it in the book.
export function changeExportSettings(part: Partial<ExportSettings>): void {
  const { settings } = exportDialog.getState();
  if (!settings) return;
  const next = { ...settings, ...part };
  exportDialog.setState({ settings: next });
  compileCommands.setExportSettings(JSON.stringify(next)).catch((error) => console.error('set_export_settings:', error));
}

// The export settings' share of opening and closing a book: a dialog left open does not come back
// with the next book, and settings that cannot be read give the defaults.
export const exportProject: ProjectPart = {
  name: 'export',
  reset: () => {
    generation++;
    exportDialog.setState({ open: false, openOn: null, settings: null });
  },
  async load() {
    const noted = generation;
    const text = await compileCommands.getExportSettings().catch(() => null);
    if (noted === generation) exportDialog.setState({ settings: readExportSettings(text) });
  },
};
