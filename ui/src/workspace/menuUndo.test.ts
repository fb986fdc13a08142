// @vitest-environment happy-dom
import { Editor } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import { UndoRedo } from '@tiptap/extensions';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { undoOrRedoFocused } from './menuUndo';

describe('menu undo and redo', () => {
  const made: Editor[] = [];
  afterEach(() => {
    made.splice(0).forEach((editor) => editor.destroy());
    document.body.innerHTML = '';
  });

  function editorWithTyping(): Editor {
    const mount = document.createElement('div');
    document.body.append(mount);
    const editor = new Editor({ element: mount, extensions: [Document, Paragraph, Text, UndoRedo], content: '<p>one</p>' });
    made.push(editor);
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, ' two');
    return editor;
  }

  it('undoes and redoes in the editor around the focused element', () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    const editor = editorWithTyping();
    (editor.view.dom as HTMLElement).focus();
    undoOrRedoFocused('undo');
    expect(editor.getText()).toBe('one');
    undoOrRedoFocused('redo');
    expect(editor.getText()).toBe('one two');
  });

  it('leaves the editor alone when the focus is elsewhere or the window has none', () => {
    const editor = editorWithTyping();
    const button = document.createElement('button');
    document.body.append(button);
    button.focus();
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    undoOrRedoFocused('undo');
    expect(editor.getText()).toBe('one two');

    (editor.view.dom as HTMLElement).focus();
    vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    undoOrRedoFocused('undo');
    expect(editor.getText()).toBe('one two');
  });

  it("runs the page's own command in a text field", () => {
    vi.spyOn(document, 'hasFocus').mockReturnValue(true);
    const field = document.createElement('textarea');
    document.body.append(field);
    field.focus();
    const exec = vi.fn(() => true);
    document.execCommand = exec;
    undoOrRedoFocused('redo');
    expect(exec).toHaveBeenCalledWith('redo');
  });
});
