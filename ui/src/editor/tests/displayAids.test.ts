// @vitest-environment happy-dom
// The display aids as the author sees them: formatting marks and white-space flags in the editor's
// DOM, and focus dimming of paragraphs and sentences.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { issueDecorations, refreshFocusDim, sentenceSpan, type FocusDimMode } from '../extensions/displayAids';
import { doc, makeEditor, p } from './editorHarness';
import { emit } from '../../app/events';

let editors: Editor[] = [];
afterEach(() => {
  editors.forEach((e) => e.destroy());
  editors = [];
});

function withMarks(content: object, flag = true): Editor {
  const editor = makeEditor(content, { showInvisibles: () => true, flagWhitespaceIssues: () => flag });
  editors.push(editor);
  emit('invisibles-changed', undefined, window);
  return editor;
}

const all = (editor: Editor, css: string) => [...editor.view.dom.querySelectorAll(css)].map((n) => n.textContent);

const issues = (editor: Editor) =>
  issueDecorations(editor.state.doc).map((d) => [(d as unknown as { type: { attrs: { class: string } } }).type.attrs.class, d.from, d.to]);

describe('formatting marks and white-space flags', () => {
  it.each([
    ['two spaces between words', 'one  two', { '.inv-space': 2 }, [['ws-issue ws-issue-double', 4, 6]]],
    ['a tab inside a line', 'one\ttwo', { '.inv-tab': 1 }, [['ws-issue ws-issue-tab', 4, 5]]],
    ['a space at the end', 'one two ', { '.inv-space': 2 }, [['ws-issue ws-issue-trailing', 8, 9]]],
    ['spaces at the start', '  one', { '.inv-space': 2 }, [['ws-issue ws-issue-leading', 1, 3]]],
    ['a no-break space inside', 'one\u00a0two', { '.inv-nbsp': 1 }, []],
    ['single spaces', 'one two three', { '.inv-space': 2 }, []],
  ])('%s', (_name, text, marks, flagged) => {
    const editor = withMarks(doc(p(text)));
    for (const [css, count] of Object.entries(marks)) expect(all(editor, css), css).toHaveLength(count);
    expect(issues(editor)).toEqual(flagged);
  });

  it('marks white space in verse but never flags it', () => {
    const editor = withMarks(doc({ type: 'verseBlock', content: [p('  indented  line ')] }));
    expect(all(editor, '.inv-space')).toHaveLength(5);
    expect(issues(editor)).toEqual([]);
    expect(all(editor, '.ws-issue')).toHaveLength(0);
  });

  it('shows a break sign at each line break and nothing when the marks are off', () => {
    const content = doc({ type: 'paragraph', content: [{ type: 'text', text: 'a b' }, { type: 'hardBreak' }, { type: 'text', text: 'c' }] });
    expect(all(withMarks(content), '.inv-break')).toEqual(['\u21b5']);
    const off = makeEditor(content, { showInvisibles: () => false });
    editors.push(off);
    emit('invisibles-changed', undefined, window);
    expect(all(off, '.inv-ws, .inv-break')).toHaveLength(0);
    expect(editorText(off)).toBe('a bc');
  });

  it('flags white space once the text has been painted, and hides a flag while the caret stands at it', async () => {
    const editor = withMarks(doc(p('one two  ')));
    expect(all(editor, '.ws-issue-trailing')).toHaveLength(0);
    await vi.waitFor(() => expect(all(editor, '.ws-issue-trailing').join('')).toBe('  '));
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, editor.state.doc.content.size - 1)));
    expect(all(editor, '.ws-issue-trailing')).toHaveLength(0);
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 2)));
    expect(all(editor, '.ws-issue-trailing').join('')).toBe('  ');
  });
});

function editorText(editor: Editor): string {
  return editor.state.doc.textContent;
}

describe('focus dimming', () => {
  function dimmed(mode: FocusDimMode, active = true) {
    const editor = makeEditor(doc(p('First one. Second one! Third one.'), p('Another paragraph.')), {
      focusDimming: () => mode,
      focusActive: () => active,
    });
    editors.push(editor);
    // The caret inside "Second".
    const at = 1 + 'First one. Sec'.length;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
    return editor;
  }

  it('in sentence mode dims the other sentences and every other paragraph', () => {
    const editor = dimmed('sentence');
    expect(editor.view.dom.classList.contains('fd-on')).toBe(true);
    const dim = [...editor.view.dom.querySelectorAll('.fd-dim')].map((n) => n.textContent);
    expect(dim).toEqual(['First one. ', ' Third one.', 'Another paragraph.']);
  });

  it('in paragraph mode dims only the other paragraphs; an inactive editor dims all', () => {
    expect(all(dimmed('paragraph'), '.fd-dim')).toEqual(['Another paragraph.']);
    expect(all(dimmed('paragraph', false), '.fd-dim')).toEqual(['First one. Second one! Third one.', 'Another paragraph.']);
  });

  it('off leaves the text and the editor undecorated, also after a refresh', () => {
    const editor = dimmed('off');
    refreshFocusDim(editor.view);
    expect(editor.view.dom.classList.contains('fd-on')).toBe(false);
    expect(all(editor, '.fd-dim')).toHaveLength(0);
  });

  it.each([
    ['caret at a sentence end belongs to that sentence', 'One. Two.', 4, { from: 0, to: 4 }],
    ['closing quotes and brackets end with the sentence', 'He said "Go." (Then left.) More', 20, { from: 14, to: 26 }],
    ['an ellipsis ends a sentence', 'Wait\u2026 then', 8, { from: 6, to: 10 }],
    ['a full stop inside a word does not', 'See e.g.this one', 3, { from: 0, to: 16 }],
  ])('%s', (_name, text, caret, span) => {
    expect(sentenceSpan(text, caret)).toEqual(span);
  });
});
