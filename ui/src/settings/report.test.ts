// Reports: the record sent, the weekly allowance in local storage, and how each failure of the
// request reads.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  buildReport,
  NO_SERVICE_MESSAGE,
  OFFLINE_MESSAGE,
  recordReportSent,
  rememberedEmail,
  reportsSentThisWeek,
  sendReport,
  TIMEOUT_MESSAGE,
  WEEK_MS,
} from './report';

function memoryStorage(initial: Record<string, string> = {}): Storage {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
    clear: () => data.clear(),
    key: (i) => [...data.keys()][i] ?? null,
    get length() {
      return data.size;
    },
  };
}

describe('buildReport', () => {
  it('sends blank optional fields as null and trims the rest', () => {
    expect(
      buildReport({ type: 'feature', title: '  ', email: '   ', description: ' Idea ', attachments: [{ dataUrl: 'data:a' }] }),
    ).toEqual({ type: 'feature', title: null, email: null, description: 'Idea', attachments: ['data:a'] });
  });
});

describe('the weekly allowance', () => {
  const now = 10 * WEEK_MS;
  it('counts only the reports of the last seven days', () => {
    const storage = memoryStorage({
      tavlen_feedback_timestamps: JSON.stringify([now - WEEK_MS - 1, now - WEEK_MS + 1, now - 5, 'x']),
    });
    expect(reportsSentThisWeek(now, storage)).toBe(2);
  });

  it('reads storage that is not a list as no reports', () => {
    expect(reportsSentThisWeek(now, memoryStorage({ tavlen_feedback_timestamps: '{oops' }))).toBe(0);
  });

  it('records a report, dropping old times, and remembers a given address only', () => {
    const storage = memoryStorage({
      tavlen_feedback_timestamps: JSON.stringify([now - 2 * WEEK_MS, now - 10]),
      tavlen_feedback_email: 'old@example.com',
    });
    recordReportSent(now, null, storage);
    expect(JSON.parse(storage.getItem('tavlen_feedback_timestamps')!)).toEqual([now - 10, now]);
    expect(rememberedEmail(storage)).toBe('old@example.com');
    recordReportSent(now, 'new@example.com', storage);
    expect(rememberedEmail(storage)).toBe('new@example.com');
  });
});

describe('sendReport', () => {
  const report = buildReport({ type: 'bug', title: 'T', email: '', description: 'D', attachments: [] });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('posts the report as JSON to the service', async () => {
    const fetch = vi.fn(async () => new Response(null, { status: 204 }));
    vi.stubGlobal('fetch', fetch);
    await sendReport(report, 'https://reports.test');
    expect(fetch).toHaveBeenCalledWith('https://reports.test/feedback', expect.objectContaining({
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(report),
    }));
  });

  it.each([
    [() => new Response('', { status: 500 }), 'HTTP 500'],
    [() => new Response('Too many reports', { status: 429 }), 'Too many reports'],
    [() => Promise.reject(new TypeError('Load failed')), OFFLINE_MESSAGE],
    [() => Promise.reject(new Error('Refused')), 'Refused'],
    // A long error comes down to its first sentence, however much follows.
    [() => new Response(`Overloaded. ${'x'.repeat(20 << 20)}`, { status: 503 }), /^Overloaded\.$/],
  ])('reports a failure as a sentence (%#)', async (answer, message) => {
    vi.stubGlobal('fetch', vi.fn(async () => answer()));
    await expect(sendReport(report, 'https://reports.test')).rejects.toThrow(message);
  });

  it('says so when the build has no service address', async () => {
    await expect(sendReport(report, '')).rejects.toThrow(NO_SERVICE_MESSAGE);
  });

  it('gives up after 20 seconds', async () => {
    vi.useFakeTimers();
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_, reject) => init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
      ),
    );
    const sent = sendReport(report, 'https://reports.test');
    const outcome = expect(sent).rejects.toThrow(TIMEOUT_MESSAGE);
    await vi.advanceTimersByTimeAsync(20_000);
    await outcome;
  });

  it('gives up after 20 seconds on an error reply whose body never ends', async () => {
    vi.useFakeTimers();
    let cancelled = false;
    const endless = new ReadableStream<Uint8Array>({
      start(controller) {
        controller.enqueue(new TextEncoder().encode('Still answering'));
      },
      cancel() {
        cancelled = true;
      },
    });
    vi.stubGlobal('fetch', vi.fn(async () => new Response(endless, { status: 500 })));
    const sent = sendReport(report, 'https://reports.test');
    const outcome = expect(sent).rejects.toThrow(TIMEOUT_MESSAGE);
    await vi.advanceTimersByTimeAsync(20_000);
    await outcome;
    expect(cancelled).toBe(true);
  });
});
