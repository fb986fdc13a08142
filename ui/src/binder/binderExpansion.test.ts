// The binder's open nodes: one save after a burst of changes, none for a closed project, and
// loading that keeps what is already known.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { binderExpansion, isExpanded, loadBinderExpansion, resetBinderExpansion, toggleExpanded } from './binderExpansion';

let saved: string[];
let stored: string | null;

beforeEach(() => {
  saved = [];
  stored = null;
  vi.useFakeTimers();
  (globalThis as Record<string, unknown>).window = {
    webkit: {
      messageHandlers: {
        tavlen: {
          postMessage: async (m: { cmd: string; args: { expansion?: string } }) => {
            if (m.cmd === 'set_binder_expansion') saved.push(m.args.expansion ?? '');
            return { ok: m.cmd === 'get_binder_expansion' ? stored : null };
          },
        },
      },
    },
  };
});
afterEach(() => {
  resetBinderExpansion();
  vi.useRealTimers();
  delete (globalThis as Record<string, unknown>).window;
});

describe('binder expansion', () => {
  it('saves once, 400 ms after the last of quick changes', async () => {
    toggleExpanded('n');
    toggleExpanded('n');
    toggleExpanded('n');
    await vi.advanceTimersByTimeAsync(399);
    expect(saved).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(saved).toEqual(['{"n":true}']);
  });

  it('drops the pending save of a project that closed', async () => {
    toggleExpanded('n');
    resetBinderExpansion();
    await vi.advanceTimersByTimeAsync(1000);
    expect(saved).toEqual([]);
  });

  it('loads only true or false members, keeping entries already set', async () => {
    stored = JSON.stringify({ x: true, y: 'open', z: true });
    binderExpansion.setState({ open: { z: false } });
    await loadBinderExpansion();
    expect([isExpanded('x'), isExpanded('y', true), isExpanded('z')]).toEqual([true, true, false]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(saved).toEqual([]);
  });
});
