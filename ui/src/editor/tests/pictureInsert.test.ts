// @vitest-environment happy-dom
// Pictures put into the text: one inserted by name leaves the caret after it, so the next keys
// go into the text and the picture stays; a pasted page's pictures on the web are fetched a few
// at a time and each put in as it arrives.
import { Editor, type JSONContent } from '@tiptap/core';
import Document from '@tiptap/extension-document';
import Paragraph from '@tiptap/extension-paragraph';
import Text from '@tiptap/extension-text';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { editorCommands } from '../commands';
import { insertPictureByName, uploadForeignPictures, WEB_FETCHES_AT_ONCE } from '../pictureInsert';
import { Image } from '../schema/image';
import { blocks, caretAt, doc, makeEditor, p, typeText, type Json } from './editorHarness';

const picture = { type: 'image', attrs: { src: 'a.png' } };

// A block as a short word: its text, or "[name]" for a picture.
const shape = (block: Json) => (block.type === 'image' ? `[${block.attrs?.src}]` : (block.content ?? []).map((n) => n.text).join(''));

describe('inserting a picture by name', () => {
  let editor: Editor;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    editor?.destroy();
    vi.useRealTimers();
  });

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

const PICTURES = 8;

function editorWithWebPictures(): Editor {
  const mount = document.createElement('div');
  document.body.append(mount);
  return new Editor({
    element: mount,
    extensions: [Document, Paragraph, Text, Image],
    content: {
      type: 'doc',
      content: Array.from({ length: PICTURES }, (_, i) => ({ type: 'image', attrs: { src: `https://pub.example/p${i}.png` } })),
    },
  });
}

function sources(editor: Editor): string[] {
  const out: string[] = [];
  editor.state.doc.descendants((node) => {
    if (node.type.name === 'image') out.push(node.attrs.src);
    return false;
  });
  return out;
}

describe('pictures of a pasted page on the web', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    document.body.innerHTML = '';
  });

  it('are fetched a few at a time and each put in as it arrives', async () => {
    const editor = editorWithWebPictures();
    const waiting = new Map<string, (name: string) => void>();
    let most = 0;
    vi.spyOn(editorCommands, 'fetchAndUploadImage').mockImplementation(
      (url: string) =>
        new Promise<string>((resolve) => {
          waiting.set(url, resolve);
          most = Math.max(most, waiting.size);
        }),
    );
    const done = uploadForeignPictures(editor, () => {});
    // A second check while the first runs starts none of the same pictures again.
    void uploadForeignPictures(editor, () => {});
    await Promise.resolve();
    expect(waiting.size).toBe(WEB_FETCHES_AT_ONCE);

    // The first answer is put in at once, while the others still wait, and the next one starts.
    const [first, resolveFirst] = [...waiting][0];
    waiting.delete(first);
    resolveFirst('stored-0.png');
    await vi.waitFor(() => expect(sources(editor)).toContain('stored-0.png'));
    expect(sources(editor).filter((src) => src.startsWith('https://'))).toHaveLength(PICTURES - 1);
    expect(waiting.size).toBe(WEB_FETCHES_AT_ONCE);

    for (let answered = 1; answered < PICTURES; answered += 1) {
      await vi.waitFor(() => expect(waiting.size).toBeGreaterThan(0));
      const [url, resolve] = [...waiting][0];
      waiting.delete(url);
      resolve(`stored-${answered}.png`);
    }
    await done;
    expect(most).toBe(WEB_FETCHES_AT_ONCE);
    expect(editorCommands.fetchAndUploadImage).toHaveBeenCalledTimes(PICTURES);
    expect(sources(editor).every((src) => src.startsWith('stored-'))).toBe(true);
    editor.destroy();
  });
});
