// @vitest-environment happy-dom
// The range near the window is measured again after edits that can move the visible text (a
// paste, a deletion of many blocks, a long run of typing), never after each typed key.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { doc, enterText, makeEditor, p, typeText } from '../editor/tests/editorHarness';

let frames: FrameRequestCallback[] = [];
let editor: Editor | null = null;

beforeEach(() => {
  frames = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((fn) => frames.push(fn));
  vi.spyOn(window, 'cancelAnimationFrame').mockImplementation(() => undefined);
});

afterEach(() => {
  editor?.destroy();
  editor = null;
  vi.restoreAllMocks();
});

// A chapter laid out taller than the window, so that a measure asks for the positions at the
// window's edges; answers the number of measures made so far.
function laidOutChapter(): () => number {
  const text = 'Mara walked along the harbour wall toward the quiet house by the water. '.repeat(4);
  editor = makeEditor(doc(...Array.from({ length: 30 }, () => p(text))));
  const view = editor.view;
  let asked = 0;
  view.dom.getBoundingClientRect = () => {
    asked += 1;
    return { top: -5000, bottom: 50000, left: 0, right: 600, width: 600, height: 55000, x: 0, y: -5000, toJSON: () => ({}) };
  };
  return () => {
    const run = frames;
    frames = [];
    run.forEach((fn) => fn(0));
    return asked;
  };
}

describe('nearView measures', () => {
  it('measure again only after edits that move much text', () => {
    const measures = laidOutChapter();
    expect(measures()).toBe(1);
    const view = editor!.view;
    const middle = () => view.state.doc.resolve(view.state.doc.content.size / 2).end();
    const cases: { edit: string; run: () => void; measured: boolean }[] = [
      { edit: 'twenty typed keys', run: () => { editor!.commands.setTextSelection(middle()); typeText(editor!, 'abcdefghijklmnopqrst'); }, measured: false },
      { edit: 'a key deleted', run: () => { view.dispatch(view.state.tr.delete(middle() - 1, middle())); }, measured: false },
      { edit: 'a pasted page', run: () => { view.dispatch(view.state.tr.insertText('x'.repeat(3000), middle())); }, measured: true },
      { edit: 'ten empty blocks added', run: () => { view.dispatch(view.state.tr.insert(middle() + 1, Array.from({ length: 10 }, () => view.state.schema.nodes.paragraph.create()))); }, measured: true },
      { edit: 'ten empty blocks removed', run: () => { view.dispatch(view.state.tr.delete(middle() + 1, middle() + 21)); }, measured: true },
      { edit: 'a long run of typing', run: () => { editor!.commands.setTextSelection(middle()); for (let i = 0; i < 50; i++) enterText(editor!, 'abcdefghij'); }, measured: true },
    ];
    for (const { edit, run, measured } of cases) {
      const before = measures();
      run();
      expect(measures() - before, edit).toBe(measured ? 1 : 0);
    }
  });
});
