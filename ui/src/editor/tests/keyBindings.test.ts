// @vitest-environment happy-dom
// The editor's key bindings and the Enter and Backspace rules of the book's blocks.
import type { Editor, JSONContent } from '@tiptap/core';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { blockTypes, blocks, caretAt, doc, endOf, makeEditor, p, press, typeText } from './editorHarness';
import { on } from '../../app/events';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function selectAll(e: Editor) {
  e.commands.setTextSelection({ from: 1, to: e.state.doc.content.size - 1 });
}

describe('formatting keys', () => {
  it.each([
    ['Mod-b', (e: Editor) => e.isActive('bold')],
    ['Mod-i', (e: Editor) => e.isActive('italic')],
    ['Mod-u', (e: Editor) => e.isActive('underline')],
    ['Mod-Shift-x', (e: Editor) => e.isActive('strike')],
    ['Mod-Shift-b', (e: Editor) => e.isActive('blockquote')],
    ['Mod-Shift-7', (e: Editor) => e.isActive('orderedList')],
    ['Mod-Shift-e', (e: Editor) => e.isActive({ textAlign: 'center' })],
    ['Mod-Shift-r', (e: Editor) => e.isActive({ textAlign: 'right' })],
  ])('%s applies its format', (combo, isOn) => {
    editor = makeEditor(doc(p('Some words')));
    selectAll(editor);
    expect(press(editor, combo)).toBe(true);
    expect(isOn(editor)).toBe(true);
  });

  it('Mod-Shift-8 toggles the formatting marks, not a bullet list', () => {
    const toggle = vi.fn();
    editor = makeEditor(doc(p('Text')), { toggleInvisibles: toggle });
    expect(press(editor, 'Mod-Shift-8')).toBe(true);
    expect(toggle).toHaveBeenCalledTimes(1);
    expect(editor.isActive('bulletList')).toBe(false);
  });

  it('Mod-Alt-0 turns a subheading back into a paragraph', () => {
    editor = makeEditor(doc({ type: 'subheading', content: [{ type: 'text', text: 'T' }] }, p('end')));
    caretAt(editor, 2);
    expect(press(editor, 'Mod-Alt-0')).toBe(true);
    expect(blockTypes(editor)).toEqual(['paragraph', 'paragraph']);
  });

  it.each([
    ['Mod-Shift-c', 'insert-comment-shortcut'],
    ['Mod-Shift-k', 'insert-citation-shortcut'],
    ['Alt-Shift-x', 'insert-index-shortcut'],
  ] as const)('%s asks for %s from the editor element', (combo, eventName) => {
    editor = makeEditor(doc(p('Text')));
    const heard = vi.fn();
    const stop = on(eventName, heard);
    expect(press(editor, combo)).toBe(true);
    stop();
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it.each([['Mod-Enter'], ['Shift-Enter']])('%s inserts a hard break', (combo) => {
    editor = makeEditor(doc(p('ab')));
    caretAt(editor, 2);
    press(editor, combo);
    expect(blocks(editor)[0].content!.map((n) => n.type)).toEqual(['text', 'hardBreak', 'text']);
  });
});

describe('undo and redo', () => {
  it.each([
    ['Mod-z', 'Shift-Mod-z'],
    ['Mod-z', 'Mod-y'],
    ['Mod-я', 'Shift-Mod-я'],
  ])('%s undoes typing and %s redoes it', (undoKey, redoKey) => {
    editor = makeEditor(doc(p()));
    typeText(editor, 'hello');
    expect(press(editor, undoKey)).toBe(true);
    expect(editor.state.doc.textContent).toBe('');
    expect(press(editor, redoKey)).toBe(true);
    expect(editor.state.doc.textContent).toBe('Hello');
  });
});

function verse(...lines: string[]): JSONContent {
  return { type: 'verseBlock', content: lines.map((line) => p(line)) };
}

describe('Enter and Backspace in the book blocks', () => {
  it('Enter in a subheading continues with a paragraph', () => {
    editor = makeEditor(doc({ type: 'subheading', content: [{ type: 'text', text: 'Title' }] }, p('end')));
    caretAt(editor, endOf(editor, 'Title'));
    press(editor, 'Enter');
    expect(blockTypes(editor)).toEqual(['subheading', 'paragraph', 'paragraph']);
  });

  it('Enter inside an attribution splits it and continues with a paragraph', () => {
    editor = makeEditor(doc({ type: 'attributionBlock', content: [{ type: 'text', text: 'AB' }] }, p('end')));
    caretAt(editor, 2);
    press(editor, 'Enter');
    expect(blocks(editor).map((n) => [n.type, n.content?.[0].text])).toEqual([
      ['attributionBlock', 'A'],
      ['paragraph', 'B'],
      ['paragraph', 'end'],
    ]);
  });

  it('Backspace at the start of an empty subheading makes it a paragraph', () => {
    editor = makeEditor(doc(p('x'), { type: 'subheading' }, p('end')));
    caretAt(editor, 4);
    press(editor, 'Backspace');
    expect(blockTypes(editor)).toEqual(['paragraph', 'paragraph', 'paragraph']);
  });

  it('Enter in verse breaks the line; two Enters start a new stanza paragraph inside the verse', () => {
    editor = makeEditor(doc(verse('Roses are red')));
    caretAt(editor, endOf(editor, 'Roses'));
    press(editor, 'Enter');
    expect(blocks(editor)[0].content![0].content!.map((n) => n.type)).toEqual(['text', 'hardBreak']);
    press(editor, 'Enter');
    const stanza = blocks(editor)[0];
    expect(stanza.type).toBe('verseBlock');
    expect(stanza.content!.map((n) => n.content?.map((c) => c.type) ?? [])).toEqual([['text'], []]);
  });

  it('Enter in an empty verse line lifts it out of the verse', () => {
    editor = makeEditor(doc(verse('Line', ''), p('end')));
    caretAt(editor, endOf(editor, 'Line') + 2);
    press(editor, 'Enter');
    expect(blockTypes(editor)).toEqual(['verseBlock', 'paragraph', 'paragraph']);
  });

  it.each([['writtenNote'], ['insetBlock']])('Enter in an empty block of a %s lifts it out', (type) => {
    editor = makeEditor(doc({ type, content: [p('Text'), p()] }, p('end')));
    caretAt(editor, endOf(editor, 'Text') + 2);
    press(editor, 'Enter');
    expect(blockTypes(editor)).toEqual([type, 'paragraph', 'paragraph']);
  });

  it('Enter in a conversation message starts a message of the same side without a name', () => {
    editor = makeEditor(doc({
      type: 'conversation',
      content: [{ type: 'conversationMessage', attrs: { msgType: 'sent', speakerName: 'Ann' }, content: [{ type: 'text', text: 'Hi' }] }],
    }));
    caretAt(editor, endOf(editor, 'Hi'));
    press(editor, 'Enter');
    expect(blocks(editor)[0].content!.map((m) => m.attrs)).toEqual([
      { msgType: 'sent', speakerName: 'Ann' },
      { msgType: 'sent', speakerName: '' },
    ]);
  });

  it('Enter in an empty message leaves the conversation as a paragraph', () => {
    editor = makeEditor(doc({
      type: 'conversation',
      content: [
        { type: 'conversationMessage', content: [{ type: 'text', text: 'Hi' }] },
        { type: 'conversationMessage' },
      ],
    }, p('end')));
    caretAt(editor, endOf(editor, 'Hi') + 2);
    press(editor, 'Enter');
    expect(blockTypes(editor)).toEqual(['conversation', 'paragraph', 'paragraph']);
    expect(blocks(editor)[1].attrs).toEqual({ textAlign: null, dir: null });
  });
});

describe('block commands and guards', () => {
  it('wraps a paragraph in a conversation as a received message and lifts it back to a paragraph', () => {
    editor = makeEditor(doc(p('Hello')));
    caretAt(editor, 2);
    editor.commands.toggleConversation();
    expect(blocks(editor)[0]).toMatchObject({
      type: 'conversation',
      content: [{ type: 'conversationMessage', attrs: { msgType: 'received', speakerName: '' } }],
    });
    editor.commands.toggleConversation();
    expect(blockTypes(editor)).toEqual(['paragraph', 'paragraph']);
  });

  it('refuses a blockquote directly inside a blockquote', () => {
    editor = makeEditor(doc({ type: 'blockquote', content: [p('Quoted')] }));
    caretAt(editor, 3);
    expect(editor.commands.wrapIn('blockquote')).toBe(true);
    expect(blocks(editor)[0].content!.map((n) => n.type)).toEqual(['paragraph']);
  });

  it('deleting an index marker deletes its passage end; undo brings both back', () => {
    editor = makeEditor(doc({
      type: 'paragraph',
      content: [
        { type: 'indexMark', attrs: { id: 'i1', term: 'harbour' } },
        { type: 'text', text: 'passage' },
        { type: 'indexEnd', attrs: { id: 'i1' } },
      ],
    }));
    editor.commands.deleteRange({ from: 1, to: 2 });
    expect(blocks(editor)[0].content!.map((n) => n.type)).toEqual(['text']);
    press(editor, 'Mod-z');
    expect(blocks(editor)[0].content!.map((n) => n.type)).toEqual(['indexMark', 'text', 'indexEnd']);
  });

  it('keeps the revision colour on across typing; clearing it leaves coloured text coloured', () => {
    editor = makeEditor(doc(p()));
    editor.commands.setStickyColor('#e03131');
    typeText(editor, 'Red');
    editor.commands.clearStickyColor();
    typeText(editor, ' plain');
    const runs = blocks(editor)[0].content!;
    expect(runs.map((r) => [r.text, r.marks?.[0]?.attrs?.color ?? null])).toEqual([
      ['Red', '#e03131'],
      [' plain', null],
    ]);
  });

  it('sets the direction of the selected text blocks and answers whether any changed', () => {
    editor = makeEditor(doc(p('a'), { type: 'subheading', content: [{ type: 'text', text: 'b' }] }, p('c')));
    selectAll(editor);
    expect(editor.commands.setBlockDirection('rtl')).toBe(true);
    expect(blocks(editor).map((n) => n.attrs!.dir)).toEqual(['rtl', 'rtl', 'rtl']);
    expect(editor.commands.setBlockDirection('rtl')).toBe(false);
  });

  it('the document always ends with a paragraph', () => {
    editor = makeEditor(doc(p('x')));
    editor.commands.setHorizontalRule();
    expect(blockTypes(editor).at(-1)).toBe('paragraph');
  });
});
