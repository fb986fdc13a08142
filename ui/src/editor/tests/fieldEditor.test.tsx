// @vitest-environment happy-dom
// The field editor as a host uses it: typing lists, Enter and Backspace in them, the bullet button
// and values that the host changes.
import type { Editor } from '@tiptap/core';
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createRef } from 'react';
import { mountTestRoot, type TestRoot } from '../../testing/render';
import { FieldEditor, type FieldEditorHandle } from '../FieldEditor';
import { searchStateOf } from '../search/searchHighlight';
import { fieldDocToPlain } from '../fieldText';
import { caretAt, endOf, press, typeText } from './editorHarness';

let view: TestRoot;
let values: string[];

beforeEach(() => {
  view = mountTestRoot();
  values = [];
});
afterEach(async () => {
  await view.unmount();
});

const handle = createRef<FieldEditorHandle>();

async function show(value: string) {
  await view.render(<FieldEditor value={value} placeholder="Notes…" label="Notes" handle={handle} onInput={(v) => values.push(v)} />);
}

function field(): Editor {
  const dom = view.host.querySelector('.sc-field') as (HTMLElement & { editor?: Editor }) | null;
  if (!dom?.editor) throw new Error('no field editor shown');
  return dom.editor;
}

const last = () => values[values.length - 1];

describe('lists in the field editor', () => {
  it.each<[string, string, string, string[], string]>([
    ['Enter in an item continues the list', '- milk', 'milk', ['Enter'], '- milk\n- '],
    ['Enter in a numbered item numbers the next', '1. one', 'one', ['Enter'], '1. one\n2. '],
    ['Enter in an empty item ends the list', '- milk', 'milk', ['Enter', 'Enter'], '- milk\n'],
    ['Backspace at the start of an empty item ends the list', '- milk', 'milk', ['Enter', 'Backspace'], '- milk'],
    ['Tab in a second item nests it', '- a\n- b', 'b', ['Tab'], '- a\n  - b'],
    ['Shift-Tab lifts a nested item', '- a\n  - b', 'b', ['Shift-Tab'], '- a\n- b'],
    ['Shift-Enter breaks the line inside a paragraph', 'one', 'one', ['Shift-Enter'], 'one\n'],
  ])('%s', async (_, value, caretAfter, keys, expected) => {
    await show(value);
    const editor = field();
    caretAt(editor, endOf(editor, caretAfter));
    for (const key of keys) press(editor, key);
    expect(last()).toBe(expected);
  });

  it('typing after Enter fills the new item', async () => {
    await show('- milk');
    const editor = field();
    caretAt(editor, endOf(editor, 'milk'));
    press(editor, 'Enter');
    typeText(editor, 'eggs');
    expect(last()).toBe('- milk\n- eggs');
  });

  it.each([
    ['- ', '- x'],
    ['1. ', '1. x'],
  ])('typing %j at the start of a line begins a list', async (marker, expected) => {
    await show('');
    const editor = field();
    typeText(editor, `${marker}x`);
    expect(editor.getJSON().content?.[0].type).toMatch(/List$/);
    expect(last()).toBe(expected);
  });

  it('the bullet button turns the line into a list and back, and shows when the caret is in one', async () => {
    await show('item');
    const editor = field();
    const button = view.host.querySelector('.sc-bullet-toggle') as HTMLButtonElement;
    expect(button.getAttribute('aria-label')).toBe('Toggle bullet list');
    expect(button.classList.contains('on')).toBe(false);
    await act(async () => button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true })));
    expect(last()).toBe('- item');
    expect(button.classList.contains('on')).toBe(true);
    await act(async () => button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true })));
    expect(last()).toBe('item');
    expect(editor.isActive('bulletList')).toBe(false);
  });
});

describe('values from the host', () => {
  it('shows a changed value without telling the host or adding an undo step', async () => {
    await show('first');
    const editor = field();
    caretAt(editor, endOf(editor, 'first'));
    typeText(editor, '!');
    expect(values).toEqual(['first!']);
    await show('- replaced\n- by the host');
    expect(field()).toBe(editor);
    expect(values).toEqual(['first!']);
    expect(editor.getJSON().content?.[0].type).toBe('bulletList');
    // The host's change is no step to undo.
    editor.commands.undo();
    expect(fieldDocToPlain(editor.getJSON())).toBe('- replaced\n- by the host');
  });

  it('keeps its own text when the host hands back the value it wrote', async () => {
    await show('- a');
    const editor = field();
    caretAt(editor, endOf(editor, 'a'));
    press(editor, 'Enter');
    const before = editor.state.doc;
    await show(last());
    expect(editor.state.doc.eq(before)).toBe(true);
  });

  it('carries the attributes of a text box', async () => {
    await show('');
    const dom = view.host.querySelector('.sc-field')!;
    expect(dom.className).toContain('tiptap-editor');
    expect(dom.getAttribute('role')).toBe('textbox');
    expect(dom.getAttribute('aria-multiline')).toBe('true');
    expect(dom.getAttribute('aria-label')).toBe('Notes');
    expect(dom.getAttribute('spellcheck')).toBe('false');
  });
});

describe('search in the field', () => {
  const request = (term: string, matchIndex: number, options: Partial<{ matchCase: boolean; wholeWord: boolean }> = {}) => ({
    term,
    matchIndex,
    matchCase: false,
    wholeWord: false,
    focus: false,
    ...options,
  });
  const selected = (editor: Editor) => editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to);

  it.each<[string, string, ReturnType<typeof request>, boolean, number]>([
    ['the second match, in a list item', 'Tide in.\n- tide out\n- Tide turns', request('tide', 1), true, 3],
    ['with match case', 'Tide in.\n- tide out\n- Tide turns', request('Tide', 1, { matchCase: true }), true, 2],
    ['whole words only', 'tides and tide', request('tide', 0, { wholeWord: true }), true, 1],
    ['past the last match', 'one tide', request('tide', 1), false, 1],
  ])('shows %s', async (_, value, asked, exists, count) => {
    await show(value);
    const editor = field();
    expect(handle.current!.showMatch(asked)).toBe(exists);
    const state = searchStateOf(editor.state)!;
    expect(state.matches).toHaveLength(count);
    if (exists) {
      expect(selected(editor).toLowerCase()).toBe(asked.term.toLowerCase());
      expect(editor.state.selection.from).toBe(state.matches[asked.matchIndex].from);
    }
    // Showing a match is no edit.
    expect(values).toEqual([]);
  });

  it('takes the highlight away again', async () => {
    await show('tide and tide');
    const editor = field();
    handle.current!.showMatch(request('tide', 0));
    expect(view.host.querySelectorAll('.sc-field .search-match').length).toBeGreaterThan(0);
    handle.current!.clearSearch();
    expect(searchStateOf(editor.state)!.matches).toHaveLength(0);
    expect(searchStateOf(editor.state)!.search.enabled).toBe(false);
  });
});
