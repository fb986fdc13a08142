// @vitest-environment happy-dom
// A long document laid out in steps: the blocks away from the caret are left out of the layout
// until the steps have reached them all, the editor's document never changes for it, typing in a
// block still left out lands where it should and shows it, and a short document is laid out at
// once.
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  STEPPED_BLOCKS,
  firstRange,
  mountInSteps,
  layoutPending,
  nextStepSize,
  widened,
} from '../extensions/layoutInSteps';
import { doc, makeEditor, p, typeText } from './editorHarness';

let editor: Editor | null = null;
beforeEach(() => vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout', 'performance'] }));
afterEach(() => {
  editor?.destroy();
  editor = null;
  vi.useRealTimers();
});

const paragraphs = (n: number) => doc(...Array.from({ length: n }, (_, i) => p(`Paragraph ${i} of the chapter.`)));
// The indexes of the top-level blocks the page's rules leave out of the layout, or to the web
// view's estimate.
const skipped = () => {
  const rules = document.getElementById('se-layout-steps')?.textContent ?? '';
  const selectors = rules.split('\n').flatMap((line) => (line.includes('content-visibility') ? [line.split(' {')[0]] : []));
  return [...editor!.view.dom.children].flatMap((el, i) => (selectors.some((selector) => el.matches(selector)) ? [i] : []));
};

// An editor of the document, shown in steps as the editor pane shows it.
function shown(content: ReturnType<typeof doc>, again?: { caret: number; topBlock?: number }): Editor {
  const made = makeEditor(content);
  const element = made.view.dom.parentElement!;
  made.unmount();
  mountInSteps(made, element, again);
  return made;
}

describe('the ranges of a layout in steps', () => {
  it('start around the caret and widen on both sides until they hold every block', () => {
    expect(firstRange(0, 1000)).toEqual({ from: 0, to: 16 });
    expect(firstRange(500, 1000)).toEqual({ from: 492, to: 516 });
    expect(firstRange(990, 1000)).toEqual({ from: 982, to: 999 });
    expect(widened({ from: 480, to: 550 }, 100, 1000)).toEqual({ from: 380, to: 650 });
    expect(widened({ from: 10, to: 950 }, 100, 1000)).toBeNull();
  });

  it.each([
    [100, 120, 100],
    [100, 60, 150],
    [100, 0, 150],
    [100, 1000, 40],
    [150, 10, 150],
  ])('after a step of %i blocks taking %i ms, the next is %i', (size, ms, next) => {
    expect(nextStepSize(size, ms)).toBe(next);
  });
});

describe('a long document opened in steps', () => {
  it('skips the blocks away from the caret, then lays them all out, the document unchanged', () => {
    const blocks = STEPPED_BLOCKS + 250;
    editor = shown(paragraphs(blocks));
    const before = JSON.stringify(editor.getJSON());
    expect(layoutPending(editor.view)).toBe(true);
    const first = skipped();
    expect(first[0]).toBe(20);
    expect(first.length).toBe(blocks - 20);
    for (let i = 0; i < 50 && layoutPending(editor.view); i++) vi.advanceTimersByTime(400);
    expect(layoutPending(editor.view)).toBe(false);
    expect(skipped()).toEqual([]);
    expect(JSON.stringify(editor.getJSON())).toBe(before);
  });

  it('takes typing into a block still skipped, and keeps the other blocks skipped meanwhile', () => {
    editor = shown(paragraphs(STEPPED_BLOCKS + 250));
    const far = editor.state.doc.child(300);
    let pos = 0;
    editor.state.doc.forEach((block, at, index) => {
      if (index === 300) pos = at + block.nodeSize - 1;
    });
    editor.commands.setTextSelection(pos);
    typeText(editor, ' More');
    expect(editor.state.doc.child(300).textContent).toBe(`${far.textContent} More`);
    expect(skipped()).toContain(200);
    expect(skipped()).not.toContain(300);
    expect(layoutPending(editor.view)).toBe(true);
  });

  it('shows again around the remembered caret and top block, and keeps them laid out as blocks come and go', () => {
    const content = paragraphs(STEPPED_BLOCKS + 250);
    editor = shown(content);
    let caret = 0;
    editor.state.doc.forEach((_block, at, index) => {
      if (index === 300) caret = at + 3;
    });
    editor.unmount();
    editor = shown(content, { caret, topBlock: 280 });
    // Blocks 272 to 316, widened to whole chunks of 20.
    const left = skipped();
    expect(left).not.toContain(260);
    expect(left).toContain(259);
    expect(left).toContain(320);
    expect(left).not.toContain(319);
    editor.commands.setTextSelection(caret);
    editor.commands.splitBlock();
    const after = skipped();
    expect(after).toContain(259);
    expect(after).not.toContain(260);
    expect(after).not.toContain(300);
    expect(after).not.toContain(301);
    expect(after.length).toBeLessThanOrEqual(left.length + 1);
  });

  it('leaves a short document alone', () => {
    editor = shown(paragraphs(STEPPED_BLOCKS));
    expect(layoutPending(editor.view)).toBe(false);
    expect(skipped()).toEqual([]);
  });
});
