// The editor's state shared between its views: the sticky colour for new text, how the last save
// went and which save is failing now, and which document's editor takes the keyboard when it shows.
import { create } from 'zustand';

export interface EditorFields {
  stickyColor: string | null;
  saveStatus: 'idle' | 'saving' | 'saved' | 'error';
  // A document whose text could not be saved and is kept in the window until it can be: its name
  // and why, in the author's words ("the disk is full"). Cleared when no save is failing.
  saveFailure: SaveFailure | null;
  // A document just added and opened: its editor takes the keyboard once the focused pane shows
  // it, so the author's first keystrokes land in its text.
  keyboardFor: string | null;
}

export interface SaveFailure {
  docId: string;
  name: string;
  cause: string;
}

export function initialEditor(): EditorFields {
  return { stickyColor: null, saveStatus: 'idle', saveFailure: null, keyboardFor: null };
}

export const editorStore = create<EditorFields>()(() => initialEditor());
