// Undo and Redo from the application menu: they act on what has the focus, the rich-text editor
// around the focused element; else on the book design while the styler shows it; else the page's
// own edit command in a text field.
import type { Editor } from '@tiptap/core';
import { redoDesign, undoDesign } from '../style/styler/designHistory';

type EditorElement = HTMLElement & { editor?: Editor };

export function undoOrRedoFocused(which: 'undo' | 'redo', doc: Document = document): void {
  if (!doc.hasFocus()) return;
  const focused = doc.activeElement;
  if (!(focused instanceof HTMLElement)) return;
  // The editor's own element carries its editor; walk up from the focused one to find it.
  for (let element: EditorElement | null = focused; element; element = element.parentElement) {
    if (element.editor && !element.editor.isDestroyed) {
      element.editor.commands[which]();
      return;
    }
  }
  if ((which === 'undo' ? undoDesign : redoDesign)()) return;
  if (focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement) {
    doc.execCommand(which);
  }
}
