// Builds an editor as the pane does, and types and presses keys in it as a person would.
import { Editor, type JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { editorExtensions, type EditorExtensionOptions } from '../editorExtensions';

export function makeEditor(content: JSONContent | string, options: Partial<EditorExtensionOptions> = {}): Editor {
  const element = document.createElement('div');
  document.body.appendChild(element);
  return new Editor({
    element,
    content,
    extensions: editorExtensions({
      pasteHost: null,
      autoCapitalise: () => true,
      placeholder: () => '',
      onStickyColor: () => {},
      toggleInvisibles: () => {},
      ...options,
    }),
  });
}

export function doc(...blocks: JSONContent[]): JSONContent {
  return { type: 'doc', content: blocks };
}

export function p(text = ''): JSONContent {
  return text ? { type: 'paragraph', content: [{ type: 'text', text }] } : { type: 'paragraph' };
}

// Types text one character at a time through the editor's text-input handlers.
export function typeText(editor: Editor, text: string): void {
  const view = editor.view;
  for (const char of Array.from(text)) {
    const { from, to } = view.state.selection;
    const deflt = () => view.state.tr.insertText(char, from, to);
    if (!view.someProp('handleTextInput', (f) => f(view, from, to, char, deflt))) view.dispatch(deflt());
  }
}

// Text entered in one piece (an input method's commit).
export function enterText(editor: Editor, text: string): void {
  const view = editor.view;
  const { from, to } = view.state.selection;
  const deflt = () => view.state.tr.insertText(text, from, to);
  if (!view.someProp('handleTextInput', (f) => f(view, from, to, text, deflt))) view.dispatch(deflt());
}

// Presses a key such as "Mod-b", "Shift-Enter" or "Alt-Shift-x"; answers whether a binding took it.
export function press(editor: Editor, combo: string): boolean {
  const parts = combo.split('-');
  let key = parts.pop()!;
  if (key === '' ) key = '-';
  const mods = new Set(parts);
  const event = new KeyboardEvent('keydown', {
    key,
    ctrlKey: mods.has('Mod') || mods.has('Ctrl'),
    shiftKey: mods.has('Shift'),
    altKey: mods.has('Alt'),
    bubbles: true,
    cancelable: true,
  });
  const view = editor.view;
  return !!view.someProp('handleKeyDown', (f) => f(view, event));
}

export function caretAt(editor: Editor, pos: number): void {
  const { state } = editor.view;
  editor.view.dispatch(state.tr.setSelection(TextSelection.create(state.doc, pos)));
}

// The text position just after the end of the first block that holds `text`.
export function endOf(editor: Editor, text: string): number {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && node.isTextblock && node.textContent.includes(text)) found = pos + 1 + node.content.size;
    return found < 0;
  });
  if (found < 0) throw new Error(`no block holds ${text}`);
  return found;
}

export function blockTypes(editor: Editor): string[] {
  return (editor.getJSON().content ?? []).map((node) => node.type!);
}

// Loose JSON of the editor's content, for reading in tests.
export interface Json {
  type: string;
  attrs?: Record<string, any>;
  content?: Json[];
  marks?: { type: string; attrs?: Record<string, any> }[];
  text?: string;
}

export function blocks(editor: Editor): Json[] {
  return (editor.getJSON() as unknown as Json).content ?? [];
}
