// @vitest-environment happy-dom
// The caret's paragraph as a reader's page looks it up: by its letters and digits, the paragraphs
// before it that read the same, and how far into it the caret stands.
import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { caretParagraph, paragraphKey } from '../caretPlace';
import { doc, endOf, makeEditor, p } from './editorHarness';

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

describe("the caret's paragraph", () => {
  it('reads a paragraph as the typesetting may give it back', () => {
    expect(paragraphKey('“Wait,” she said — don’t… 12 o’clock')).toBe(paragraphKey('"Wait," she said - don\'t... 12 o\'clock'));
    expect(paragraphKey('Été à Zürich')).toBe('étéàzürich');
  });

  it.each([
    ['at the end of the first', 'One two.', { key: 'onetwo', nth: 0, share: 1 }],
    ['at the end of a paragraph that reads as one before it', 'One two!', { key: 'onetwo', nth: 1, share: 1 }],
    ['at the end of the last, past an empty one', 'Three', { key: 'three', nth: 0, share: 1 }],
  ])('stands %s', (_case, text, expected) => {
    editor = makeEditor(doc(p('One two.'), p('One two!'), p(''), p('Three')));
    expect(caretParagraph(editor.state.doc, endOf(editor, text))).toEqual(expected);
  });

  it('finds an empty paragraph by the one with text before it, and halfway into a paragraph', () => {
    editor = makeEditor(doc(p('First'), p('abcd'), p('')));
    const empty = editor.state.doc.content.size - 1;
    expect(caretParagraph(editor.state.doc, empty)).toEqual({ key: 'abcd', nth: 0, share: 1 });
    const half = endOf(editor, 'abcd') - 2;
    expect(caretParagraph(editor.state.doc, half)).toEqual({ key: 'abcd', nth: 0, share: 0.5 });
    editor.destroy();
    editor = makeEditor(doc(p('')));
    expect(caretParagraph(editor.state.doc, 1)).toBeNull();
  });
});
