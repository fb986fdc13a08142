// The capped reader against hostile replies: endless, inflated, announced too long, cut off by
// the deadline; and the first sentence of a long error.
import { describe, expect, it } from 'vitest';
import { BodyTooLarge, firstSentence, readCapped, readCappedText } from './cappedBody';

const CAP = 1024;

// A body of 100-byte chunks, `count` of them (Infinity: endless); counts the chunks pulled and
// whether the reader cancelled it.
function stream(count: number) {
  const seen = { pulled: 0, cancelled: false };
  const body = new ReadableStream<Uint8Array>({
    pull(controller) {
      if (seen.pulled >= count) return controller.close();
      seen.pulled += 1;
      controller.enqueue(new Uint8Array(100).fill(0x61));
    },
    cancel() {
      seen.cancelled = true;
    },
  });
  return { body, seen };
}

describe('the capped reader', () => {
  it.each([
    ['an endless body', Infinity, {}],
    ['a body one chunk past the cap', 11, {}],
    ['a Content-Length above the cap', 1, { 'Content-Length': String(CAP + 1) }],
  ])('refuses %s and cancels it', async (_name, count, headers) => {
    const { body, seen } = stream(count);
    await expect(readCapped(new Response(body, { headers }), CAP)).rejects.toBeInstanceOf(BodyTooLarge);
    expect(seen.cancelled).toBe(true);
    expect(seen.pulled).toBeLessThanOrEqual(CAP / 100 + 2);
  });

  it('reads a body within the cap whole, and with cut keeps the first bytes of a longer one', async () => {
    expect(await readCappedText(new Response(stream(10).body), CAP)).toBe('a'.repeat(1000));
    const { body, seen } = stream(Infinity);
    expect((await readCapped(new Response(body), CAP, undefined, true)).byteLength).toBe(CAP);
    expect(seen.cancelled).toBe(true);
  });

  it('stops when the deadline aborts a body that never ends', async () => {
    const controller = new AbortController();
    let cancelled = false;
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        c.enqueue(new Uint8Array(10));
      },
      cancel() {
        cancelled = true;
      },
    });
    const read = readCapped(new Response(body), CAP, controller.signal);
    controller.abort(new DOMException('deadline', 'AbortError'));
    await expect(read).rejects.toThrow('deadline');
    expect(cancelled).toBe(true);
  });
});

describe('the first sentence of a reply', () => {
  it.each([
    ['Too many reports. Try again tomorrow.', 'Too many reports.'],
    ['  Line\n\tbroken   error  ', 'Line broken error'],
    ['Version 2.5 is old! Update it.', 'Version 2.5 is old!'],
    [`${'word '.repeat(100)}end.`, `${'word '.repeat(40).trimEnd()}…`],
    ['x'.repeat(500), `${'x'.repeat(200)}…`],
    ['', ''],
  ])('%j', (text, sentence) => {
    expect(firstSentence(text)).toBe(sentence);
  });
});
