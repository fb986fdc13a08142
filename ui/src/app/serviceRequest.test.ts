// The service's requests as the page makes them: the call handed to the back end, the page's own
// deadline over a late answer; and the first sentence of a long error.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { firstSentence, requestService, type ServiceAnswer, type ServiceCall } from './serviceRequest';

const call: ServiceCall = { method: 'GET', path: '/world/events', timeoutMs: 5_000, maxBytes: 1024 };

describe('a request to the service', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('goes to the back end as the call says and answers its answer', async () => {
    const postMessage = vi.fn(async () => ({ ok: { status: 200, body: '{}' } }));
    vi.stubGlobal('window', { webkit: { messageHandlers: { tavlen: { postMessage } } } });
    expect(await requestService({ ...call, method: 'POST', path: '/feedback', body: '{"a":1}', cut: true })).toEqual({ status: 200, body: '{}' });
    expect(postMessage).toHaveBeenCalledWith({
      kind: 'invoke',
      cmd: 'service_request',
      args: { method: 'POST', path: '/feedback', body: '{"a":1}', timeoutMs: 5_000, maxBytes: 1024, cut: true },
    });
  });

  it('times out at its deadline when the back end has not answered', async () => {
    vi.useFakeTimers();
    let answered: ServiceAnswer | undefined;
    void requestService(call, () => new Promise(() => {})).then((answer) => (answered = answer));
    await vi.advanceTimersByTimeAsync(4_999);
    expect(answered).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).toMatchObject({ failure: 'timed_out' });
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
