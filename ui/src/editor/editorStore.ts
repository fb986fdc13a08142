// The editor's state shared between its views: the sticky colour for new text and how the last
// save went.
import { create } from 'zustand';

export interface EditorFields {
  stickyColor: string | null;
  saveStatus: 'idle' | 'saving' | 'saved' | 'error';
}

export function initialEditor(): EditorFields {
  return { stickyColor: null, saveStatus: 'idle' };
}

export const editorStore = create<EditorFields>()(() => initialEditor());
