// The design's undo history: steps, changes close together as one step, redo after undo, a new
// change dropping what could be redone; the keys; and the preset the design still holds.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetStores } from '../../testing/stores';
import { PRESETS } from '../presets';
import { applyPreset, presetHeld } from '../savedPresets';
import { editStyle, styleState } from '../styleStore';
import { DESIGN_STEP_MS, historyKey, redoDesign, startDesignHistory, stopDesignHistory, undoDesign } from './designHistory';

let now = 0;
const size = () => styleState.getState().config.body_size_pt;
const setSize = (pt: number, after = DESIGN_STEP_MS + 1) => {
  now += after;
  editStyle((c) => void (c.body_size_pt = pt));
};

beforeEach(() => {
  resetStores();
  now = 1000;
  editStyle((c) => void (c.body_size_pt = 10));
  startDesignHistory(() => now);
});
afterEach(() => stopDesignHistory());

describe('the design history', () => {
  it('undoes and redoes each change, and changes close together as one', () => {
    setSize(11);
    setSize(12);
    setSize(13, 100);
    expect(undoDesign()).toBe(true);
    expect(size()).toBe(11);
    expect(undoDesign()).toBe(true);
    expect(size()).toBe(10);
    expect(undoDesign()).toBe(false);
    expect(redoDesign()).toBe(true);
    expect(redoDesign()).toBe(true);
    expect(size()).toBe(13);
    expect(redoDesign()).toBe(false);
  });

  it('drops what could be redone once the design changes again, and forgets all when it stops', () => {
    setSize(11);
    undoDesign();
    setSize(14, 10);
    expect(redoDesign()).toBe(false);
    expect(undoDesign()).toBe(true);
    expect(size()).toBe(10);
    setSize(15);
    stopDesignHistory();
    expect(undoDesign()).toBe(false);
    expect(size()).toBe(15);
  });

  it.each([
    [{ key: 'z', ctrlKey: true }, 'undo'],
    [{ key: 'Z', ctrlKey: true, shiftKey: true }, 'redo'],
    [{ key: 'y', ctrlKey: true }, 'redo'],
    [{ key: 'z', metaKey: true }, 'undo'],
    [{ key: 'z' }, null],
    [{ key: 'z', ctrlKey: true, altKey: true }, null],
  ])('reads %o as %s', (keys, expected) => {
    expect(historyKey({ ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...keys })).toBe(expected);
  });
});

describe('the preset a design holds', () => {
  it('names the built-in preset applied, in colour or not, until a value of it changes', () => {
    const [first, second] = Object.keys(PRESETS);
    expect(presetHeld(styleState.getState().config, [], null)).toBeNull();
    applyPreset(second);
    expect(presetHeld(styleState.getState().config, [], null)).toEqual({ builtIn: second });
    // The book's particulars are no part of a preset.
    editStyle((c) => void (c.book_metadata.title = 'Lanterns'));
    expect(presetHeld(structuredClone(styleState.getState().config), [], null)).toEqual({ builtIn: second });
    editStyle((c) => void (c.body_size_pt = c.body_size_pt + 3));
    expect(presetHeld(styleState.getState().config, [], null)).toBeNull();
    expect(first).not.toBe(second);
  });

  it('names a saved preset the design holds before any built-in one', () => {
    applyPreset(Object.keys(PRESETS)[0]);
    const saved = { id: 'p1', name: 'Mine', config: structuredClone(styleState.getState().config), created_at: '' };
    expect(presetHeld(styleState.getState().config, [saved], null)).toEqual({ saved: 'p1' });
  });
});
