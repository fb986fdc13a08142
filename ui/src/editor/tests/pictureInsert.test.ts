// @vitest-environment happy-dom
// A picture inserted by name leaves the caret after it: the next keys typed go into the text and
// the picture stays, wherever in the chapter it went in.
import type { Editor, JSONContent } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { insertPictureByName } from '../pictureInsert';
import { blocks, caretAt, doc, makeEditor, p, typeText, type Json } from './editorHarness';

const picture = { type: 'image', attrs: { src: 'a.png' } };

// A block as a short word: its text, or "[name]" for a picture.
const shape = (block: Json) => (block.type === 'image' ? `[${block.attrs?.src}]` : (block.content ?? []).map((n) => n.text).join(''));

let editor: Editor;

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  editor?.destroy();
  vi.useRealTimers();
});

describe('inserting a picture by name', () => {
  const cases: { name: string; content: JSONContent[]; caret: number; typed: string[] }[] = [
    { name: 'at the end of the last paragraph', content: [p('Hello')], caret: 6, typed: ['Hello', '[b.png]', 'Es'] },
    { name: 'in the middle of a paragraph', content: [p('Hello')], caret: 3, typed: ['He', '[b.png]', 'Esllo'] },
    { name: 'in an empty paragraph before text', content: [p(), p('After')], caret: 1, typed: ['[b.png]', 'EsAfter'] },
    { name: 'right after another picture', content: [p('One'), picture, p()], caret: 7, typed: ['One', '[a.png]', '[b.png]', 'Es'] },
  ];

  for (const { name, content, caret, typed } of cases) {
    it(`keeps the picture when typing follows, ${name}`, async () => {
      editor = makeEditor(doc(...content));
      caretAt(editor, caret);
      // The picture never loads here; the size wait runs out.
      const inserted = insertPictureByName(editor, 'b.png', 'Map');
      await vi.advanceTimersByTimeAsync(5000);
      await inserted;
      typeText(editor, 'Es');
      expect(blocks(editor).map(shape)).toEqual(typed);
    });
  }
});
