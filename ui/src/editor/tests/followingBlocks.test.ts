// @vitest-environment happy-dom
// The classes that stand in for sibling selectors: after every edit they sit on exactly the blocks
// the selectors "hr + p" and ".se-verse p + p, .se-verse li + li" match in the
// editor's own DOM, and the classes kept edit by edit equal those computed afresh.
import type { Editor, JSONContent } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { followingDecorations } from '../extensions/followingBlocks';
import { caretAt, doc, endOf, makeEditor, p, press, typeText } from './editorHarness';

let editors: Editor[] = [];
afterEach(() => {
  editors.forEach((e) => e.destroy());
  editors = [];
});

const heading = (text: string, level = 2): JSONContent => ({ type: 'subheading', attrs: { level }, content: [{ type: 'text', text }] });
const rule: JSONContent = { type: 'horizontalRule' };
const verse = (...lines: JSONContent[]): JSONContent => ({ type: 'verseBlock', content: lines });
const list = (...items: string[]): JSONContent => ({ type: 'bulletList', content: items.map((t) => ({ type: 'listItem', content: [p(t)] })) });

const START = doc(
  heading('One'),
  p('alpha'),
  p('beta'),
  rule,
  p('gamma'),
  verse(p('line one'), p('line two'), p('line three')),
  p('delta'),
  heading('Two', 3),
  verse(list('item a', 'item b'), p('coda')),
  p('epsilon'),
);

const texts = (editor: Editor, css: string) => [...editor.view.dom.querySelectorAll(css)].map((n) => n.textContent);
const startOf = (editor: Editor, text: string) => endOf(editor, text) - text.length;

// Where the classes are, beside where the sibling selectors match, and beside a fresh count.
function expectClassesWhereSelectorsMatch(editor: Editor) {
  expect(texts(editor, 'p.se-after-break')).toEqual(texts(editor, 'hr + p'));
  expect(texts(editor, '.se-verse-follows')).toEqual(texts(editor, '.se-verse p + p, .se-verse li + li'));
  const fresh = followingDecorations(editor.state.doc).find();
  const kept = editor.view.dom.querySelectorAll('.se-after-break, .se-verse-follows').length;
  expect(kept).toBe(fresh.length);
}

const EDITS: [name: string, edit: (editor: Editor) => void][] = [
  ['the document as loaded', () => {}],
  ['a paragraph made a heading', (e) => {
    caretAt(e, startOf(e, 'beta'));
    e.commands.setSubheading(2);
  }],
  ['a heading made a paragraph', (e) => {
    caretAt(e, startOf(e, 'One'));
    e.commands.setParagraph();
  }],
  ['a heading typed into', (e) => {
    caretAt(e, endOf(e, 'One'));
    typeText(e, ' more');
  }],
  ['a break inserted between paragraphs', (e) => {
    caretAt(e, endOf(e, 'delta'));
    e.commands.setHorizontalRule();
  }],
  ['a break deleted', (e) => {
    const at = startOf(e, 'gamma') - 2;
    e.view.dispatch(e.state.tr.delete(at, at + 1));
  }],
  ['the paragraph after a heading split', (e) => {
    caretAt(e, startOf(e, 'alpha'));
    press(e, 'Enter');
  }],
  ['the paragraph after a heading joined to it', (e) => {
    caretAt(e, startOf(e, 'alpha'));
    press(e, 'Backspace');
  }],
  ['a verse line split and joined', (e) => {
    caretAt(e, startOf(e, 'line two') + 4);
    press(e, 'Enter');
    caretAt(e, startOf(e, 'line one'));
    press(e, 'Backspace');
  }],
  ['paragraphs wrapped in verse', (e) => {
    e.commands.setTextSelection({ from: startOf(e, 'alpha'), to: endOf(e, 'beta') });
    e.commands.setVerse();
  }],
  ['the verse after a heading lifted out', (e) => {
    e.commands.setTextSelection({ from: startOf(e, 'item a'), to: endOf(e, 'coda') });
    e.commands.lift('verseBlock');
  }],
  ['the whole document replaced', (e) => {
    e.commands.setContent(doc(rule, p('after'), heading('Three'), p('next'), p('last')));
  }],
];

describe('the classes of blocks that follow others', () => {
  it.each(EDITS)('%s', (_name, edit) => {
    const editor = makeEditor(START);
    editors.push(editor);
    edit(editor);
    expectClassesWhereSelectorsMatch(editor);
  });

  it('holds through every edit in turn, in one editor', () => {
    const editor = makeEditor(START);
    editors.push(editor);
    for (const [name, edit] of EDITS) {
      edit(editor);
      expect(() => expectClassesWhereSelectorsMatch(editor), name).not.toThrow();
    }
  });
});
