// Reports: the record sent, the weekly allowance in local storage, and how each failure of the
// request reads.
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  buildReport,
  ENCODED_MESSAGE,
  NO_SERVICE_MESSAGE,
  OFFLINE_MESSAGE,
  recordReportSent,
  rememberedEmail,
  reportsSentThisWeek,
  sendReport,
  TIMEOUT_MESSAGE,
  WEEK_MS,
} from './report';
import { requestService, type ServiceAnswer } from '../app/serviceRequest';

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
    vi.useRealTimers();
  });

  it('posts the report as JSON to the service, keeping the first 64 KB of a longer reply', async () => {
    const request = vi.fn(async (): Promise<ServiceAnswer> => ({ status: 204, body: '' }));
    await sendReport(report, 'https://reports.test', request);
    expect(request).toHaveBeenCalledWith({
      method: 'POST',
      path: '/feedback',
      body: JSON.stringify(report),
      timeoutMs: 20_000,
      maxBytes: 64 * 1024,
      cut: true,
    });
  });

  it.each([
    [{ status: 500, body: '' }, 'The report service had a problem with the report (HTTP 500). Try again in a moment.'],
    [{ status: 307, body: '<a href="/elsewhere">Moved</a>.' }, /another address \(HTTP 307\), which Tavlen doesn't follow/],
    [{ status: 400, body: '' }, "The report service didn't take the report (HTTP 400)."],
    [{ failure: 'encoded', error: 'The response from reports.test came compressed, which was not asked for.' }, ENCODED_MESSAGE],
    [{ status: 429, body: 'Too many reports' }, 'Too many reports'],
    [{ failure: 'no_connection', error: 'Could not find the server reports.test.' }, OFFLINE_MESSAGE],
    [{ failure: 'other', error: 'The secure connection to reports.test could not be verified.' }, OFFLINE_MESSAGE],
    [{ failure: 'timed_out', error: 'The request timed out.' }, TIMEOUT_MESSAGE],
    // A long error comes down to its first sentence, however much follows.
    [{ status: 503, body: `Overloaded. ${'x'.repeat(64 * 1024)}` }, /^Overloaded\.$/],
  ] as [ServiceAnswer, string | RegExp][])('reports a failure as a sentence (%#)', async (answer, message) => {
    await expect(sendReport(report, 'https://reports.test', async () => answer)).rejects.toThrow(message);
  });

  it('shows the sentence of a refused call', async () => {
    await expect(sendReport(report, 'https://reports.test', () => Promise.reject('Refused.'))).rejects.toThrow('Refused.');
  });

  it('says so when the build has no service address', async () => {
    await expect(sendReport(report, '')).rejects.toThrow(NO_SERVICE_MESSAGE);
  });

  it('gives up after 20 seconds when no answer comes', async () => {
    vi.useFakeTimers();
    const sent = sendReport(report, 'https://reports.test', (call) => requestService(call, () => new Promise(() => {})));
    const outcome = expect(sent).rejects.toThrow(TIMEOUT_MESSAGE);
    await vi.advanceTimersByTimeAsync(20_000);
    await outcome;
  });
});
