// The floating window's agreements with its workspace: labels, payloads, the count text, and the
// workspace's debounced save of what a floating window sends.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPopoutSaves, popoutDocId, readPopoutUpdate, titleScale, wordCountText } from '../floatingDoc';

describe('floating window labels and payloads', () => {
  it.each([
    ['popout-abc-123', 'abc-123'],
    ['popout-', null],
    ['main', null],
    [null, null],
  ])('label %s gives document %s', (label, id) => {
    expect(popoutDocId(label)).toBe(id);
  });

  it('reads an update and refuses one without a document or content', () => {
    expect(readPopoutUpdate({ docId: 'd', content: '{}', pastedWords: 2.7, pastedChars: -4 })).toEqual({
      docId: 'd',
      content: '{}',
      pastedWords: 2,
      pastedChars: 0,
    });
    expect(readPopoutUpdate({ content: '{}' })).toBeNull();
    expect(readPopoutUpdate({ docId: 'd', content: null })).toBeNull();
    expect(readPopoutUpdate('text')).toBeNull();
  });

  it('counts the selection against the document only when something is selected', () => {
    expect(wordCountText(null, 1234, 'en-US')).toBe('1,234 words');
    expect(wordCountText(0, 12, 'en-US')).toBe('12 words');
    expect(wordCountText(3, 1200, 'en-US')).toBe('3 of 1,200 words');
  });

  it.each([
    [10, 1.5],
    [20, 1.5],
    [45, 1.275],
    [70, 1.05],
    [90, 1.05],
  ])('a title of %i characters is scaled by %f', (n, factor) => {
    expect(titleScale('x'.repeat(n))).toBeCloseTo(factor);
  });
});

describe('the workspace saves what a floating window sends', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setUp() {
    let generation = 1;
    const saved: [string, string, number, number][] = [];
    const saves = createPopoutSaves({
      delay: () => 300,
      generation: () => generation,
      save: async (...args) => {
        saved.push(args);
      },
    });
    return { saves, saved, bump: () => (generation += 1) };
  }

  it('saves once after the quiet time with the latest content and the summed pasted counts', async () => {
    const { saves, saved } = setUp();
    saves.receive({ docId: 'a', content: 'one', pastedWords: 2, pastedChars: 10 });
    await vi.advanceTimersByTimeAsync(200);
    saves.receive({ docId: 'a', content: 'two', pastedWords: 1, pastedChars: 4 });
    saves.receive({ docId: 'b', content: 'other', pastedWords: 0, pastedChars: 0 });
    await vi.advanceTimersByTimeAsync(299);
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saved).toEqual([
      ['a', 'two', 3, 14],
      ['b', 'other', 0, 0],
    ]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saved).toHaveLength(2);
  });

  it('a flush saves at once and the timer then saves nothing more', async () => {
    const { saves, saved } = setUp();
    saves.receive({ docId: 'a', content: 'text', pastedWords: 0, pastedChars: 0 });
    await saves.flush();
    expect(saved).toEqual([['a', 'text', 0, 0]]);
    expect(saves.pending('a')).toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saved).toHaveLength(1);
  });

  it('drops content received before the project changed', async () => {
    const { saves, saved, bump } = setUp();
    saves.receive({ docId: 'a', content: 'old project', pastedWords: 5, pastedChars: 20 });
    bump();
    await vi.advanceTimersByTimeAsync(300);
    expect(saved).toEqual([]);
    saves.receive({ docId: 'a', content: 'new project', pastedWords: 1, pastedChars: 3 });
    await vi.advanceTimersByTimeAsync(300);
    expect(saved).toEqual([['a', 'new project', 1, 3]]);
  });
});
