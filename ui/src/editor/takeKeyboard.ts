// Gives an editor the keyboard at once. The editor library's own focus command focuses a second
// time one frame later; on a loaded machine that frame can come after the author has moved on (a
// rename field, a popover's field, a link address) and takes the keyboard back, so that the rest of
// the typing lands in the text.
import { TextSelection } from '@tiptap/pm/state';
import type { Editor } from '@tiptap/core';

export function takeKeyboard(editor: Editor, at?: 'end'): void {
  if (editor.isDestroyed) return;
  const { view } = editor;
  if (at === 'end') view.dispatch(view.state.tr.setSelection(TextSelection.atEnd(view.state.doc)).scrollIntoView());
  view.focus();
}
