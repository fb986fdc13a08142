// @vitest-environment happy-dom
// Keys on their way from the window to the page: a wait for them ends once as many key events have
// reached the page as the window had handed over, however slowly they come; a wait for keys that
// the window no longer holds for the page gives up and is not repeated. The shell's answers as JSON text: a value, or a refusal with its sentence.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, invoke, keysArrived } from './bridge';

let forwarded = 0;
// Keys the fake window still holds for the page: as the real one, it hands the next of them to the
// page before it answers a question.
let queued = 0;

beforeAll(() => {
  window.__TAVLEN_SHELL__ = { label: 'main' };
  (window as unknown as Record<string, unknown>).webkit = {
    messageHandlers: {
      tavlen: {
        postMessage: async (message: { kind: string; cmd?: string; args?: { answer?: string } }) => {
          if (message.cmd === 'answer_as_text') return message.args?.answer;
          if (message.kind === 'keys-forwarded' && queued > 0) {
            queued -= 1;
            press(1);
          }
          return message.kind === 'keys-forwarded' ? { ok: forwarded } : { ok: null };
        },
      },
    },
  };
  installBridge();
});

afterAll(() => {
  delete window.__TAVLEN_SHELL__;
  delete (window as unknown as Record<string, unknown>).webkit;
});

const press = (count: number) => {
  for (let i = 0; i < count; i++) window.dispatchEvent(new KeyboardEvent(i % 2 ? 'keyup' : 'keydown', { key: 'a' }));
};

// Whether the promise has settled after the pending microtasks and answers have run.
async function settled(promise: Promise<void>): Promise<boolean> {
  let done = false;
  void promise.then(() => (done = true));
  for (let i = 0; i < 10; i++) await Promise.resolve();
  return done;
}

describe('keys on their way to the page', () => {
  it('waits until the keys the window handed over have arrived', async () => {
    await Promise.resolve();
    forwarded = 4;
    const waiting = keysArrived();
    press(3);
    expect(await settled(waiting)).toBe(false);
    press(1);
    expect(await settled(waiting)).toBe(true);
  });

  it('gives up on keys that do not come, and does not wait for them again', async () => {
    vi.useFakeTimers();
    try {
      forwarded = 6;
      const waiting = keysArrived();
      expect(await settled(waiting)).toBe(false);
      await vi.advanceTimersByTimeAsync(2900);
      expect(await settled(waiting)).toBe(false);
      await vi.advanceTimersByTimeAsync(100);
      expect(await settled(waiting)).toBe(true);
      expect(await settled(keysArrived())).toBe(true);
      // New keys are waited for again.
      forwarded = 8;
      const next = keysArrived();
      press(1);
      expect(await settled(next)).toBe(false);
      press(1);
      expect(await settled(next)).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('keys from a window far behind', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('are waited for while they come, however long they take', async () => {
    forwarded += 20;
    const waiting = keysArrived();
    for (let i = 0; i < 19; i++) {
      await vi.advanceTimersByTimeAsync(2900);
      press(1);
    }
    expect(await settled(waiting)).toBe(false);
    press(1);
    expect(await settled(waiting)).toBe(true);
  });

  it('are waited for while the window still holds them after a quiet while', async () => {
    forwarded += 3;
    queued = 3;
    // The question for the count already brings one in.
    const waiting = keysArrived();
    expect(await settled(waiting)).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await settled(waiting)).toBe(false);
    await vi.advanceTimersByTimeAsync(3000);
    expect(await settled(waiting)).toBe(true);
    expect(queued).toBe(0);
  });
});

describe('answers the shell gives as JSON text', () => {
  it('resolve with the value, or reject with the sentence of a refusal', async () => {
    const ask = (answer: string) => invoke('answer_as_text', { answer });
    await expect(ask('{"ok":[{"id":"e1","name":"Ada \\u00e9"}]}')).resolves.toEqual([{ id: 'e1', name: 'Ada é' }]);
    await expect(ask('{"ok":null}')).resolves.toBeNull();
    await expect(ask('{"error":"Couldn\'t find the book."}')).rejects.toBe("Couldn't find the book.");
  });
});
