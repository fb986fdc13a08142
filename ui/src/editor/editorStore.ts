// The editor's state shared between its views: the sticky colour for new text, how the last save
// went, and which document's editor takes the keyboard when it shows.
import { create } from 'zustand';

export interface EditorFields {
  stickyColor: string | null;
  saveStatus: 'idle' | 'saving' | 'saved' | 'error';
  // A document just added and opened: its editor takes the keyboard once the focused pane shows
  // it, so the author's first keystrokes land in its text.
  keyboardFor: string | null;
}

export function initialEditor(): EditorFields {
  return { stickyColor: null, saveStatus: 'idle', keyboardFor: null };
}

export const editorStore = create<EditorFields>()(() => initialEditor());
