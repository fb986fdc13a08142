import { describe, expect, it } from 'vitest';
import { decorateLink, eventTiming, eventUrl, readEvents, sprintAt, upcomingEvents } from './worldBoard';
import { EventsFeed, MAX_EVENTS_BYTES, REFRESH_MS } from './worldEvents';
import type { ServiceAnswer, ServiceCall } from '../app/serviceRequest';
import { closed, isHidden, readNudge } from './worldNudge';

const community = 'https://tavlen.example/world';
const at = (time: string) => Date.parse(`2025-03-14T${time}Z`);

describe('the sprint', () => {
  it.each([
    ['10:00:00', true, 45],
    ['10:44:30', true, 1],
    ['10:45:00', false, 15],
    ['10:59:01', false, 1],
  ])('at %s UTC is on %s with %i minutes', (time, on, minutes) => {
    expect(sprintAt(at(time))).toMatchObject({ on, minutes });
  });
});

const event = (fields: Record<string, unknown>) => ({ title: 'Write-in', start: at('12:00:00'), ...fields });

describe('reading the events', () => {
  it('keeps the first 20 good events in reply order, then sorts them by start', () => {
    const events = Array.from({ length: 25 }, (_, i) => event({ id: `e${i}`, start: at('12:00:00') - i * 60_000 }));
    const kept = readEvents({ ok: true, events: [null, 'x', event({ title: '  ' }), event({ start: Infinity }), ...events] }, community);
    expect(kept.map((e) => e.id)).toEqual(Array.from({ length: 20 }, (_, i) => `e${19 - i}`));
    expect(readEvents({ ok: 'true', events }, community)).toEqual([]);
    expect(readEvents({ ok: true, events: {} }, community)).toEqual([]);
  });

  it.each([
    [0, 60],
    [-1, 60],
    [2000, 60],
    ['x', 60],
    [30.4, 30],
    [1440, 1440],
  ])('an event of %j minutes lasts %i', (minutes, lasts) => {
    expect(readEvents({ ok: true, events: [event({ minutes })] }, community)[0].minutes).toBe(lasts);
  });

  it('cleans the texts and falls back for the id and the place', () => {
    const [read] = readEvents({ ok: true, events: [event({ title: ' Big\n\t write-in ', place: ' Hall ', placeName: '' })] }, community);
    expect(read).toMatchObject({ id: `${at('12:00:00')}-Big write-in`, title: 'Big write-in', place: 'Hall', url: community });
    expect(readEvents({ ok: true, events: [event({ title: 'x'.repeat(90) })] }, community)[0].title).toHaveLength(80);
  });

  it.each([
    ['https://tavlen.example/world/e/1', 'https://tavlen.example/world/e/1'],
    ['https://hall.tavlen.example/e/2', 'https://hall.tavlen.example/e/2'],
    ['http://tavlen.example/world/e/1', community],
    ['https://elsewhere.example/e/1', community],
    ['https://eviltavlen.example/e/1', community],
    ['not an address', community],
  ])('an event link %s opens %s', (url, opened) => {
    expect(eventUrl(url, community)).toBe(opened);
  });

  it('shows what has not ended, at most three, and says when', () => {
    const now = at('12:30:00');
    const events = readEvents(
      { ok: true, events: [event({ id: 'ended', start: at('11:00:00'), minutes: 30 }), event({ id: 'now' }), event({ id: 'a', start: at('13:00:00') }), event({ id: 'b', start: at('14:00:00') }), event({ id: 'c', start: at('15:00:00') })] },
      community,
    );
    expect(upcomingEvents(events, now).map((e) => e.id)).toEqual(['now', 'a', 'b']);
    expect(eventTiming(events[1], now)).toBe('On now');
    expect(eventTiming({ ...events[1], start: now + 3 * 86_400_000 }, now)).toMatch(/, /);
  });
});

describe('the events feed', () => {
  const memory = () => {
    const items = new Map<string, string>();
    return { getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  };
  const reply = (events: unknown[]): ServiceAnswer => ({ status: 200, body: JSON.stringify({ ok: true, events }) });

  it('asks once per 15 minutes, also after a reload, and keeps what it had when a request fails', async () => {
    const storage = memory();
    let calls = 0;
    let answer: () => Promise<ServiceAnswer> = async () => reply([event({ id: 'one' })]);
    const request = async (call: ServiceCall) => {
      calls++;
      expect(call).toEqual({ method: 'GET', path: '/world/events', timeoutMs: 5_000, maxBytes: MAX_EVENTS_BYTES });
      return answer();
    };
    const now = at('12:00:00');
    const feed = new EventsFeed(community, storage, request);
    const [first, second] = await Promise.all([feed.events(now), feed.events(now)]);
    expect(first.map((e) => e.id)).toEqual(['one']);
    expect(second).toEqual(first);
    expect(calls).toBe(1);
    expect((await feed.events(now + REFRESH_MS - 1)).map((e) => e.id)).toEqual(['one']);
    expect(calls).toBe(1);

    const reloaded = new EventsFeed(community, storage, request);
    expect(reloaded.cached().map((e) => e.id)).toEqual(['one']);
    await reloaded.events(now + 60_000);
    expect(calls).toBe(1);

    // Refused, without a reply, compressed, a redirect, an error status, a body that is no feed: each
    // keeps the cache.
    const failures: (() => Promise<ServiceAnswer>)[] = [
      async () => Promise.reject('Tavlen is not running inside its desktop shell.'),
      async () => ({ failure: 'too_large', error: 'The response is larger than the limit of 262144 bytes.' }),
      async () => ({ failure: 'encoded', error: 'The response from world.test came compressed, which was not asked for.' }),
      async () => ({ status: 307, body: '' }),
      async () => ({ status: 500, body: JSON.stringify({ ok: true, events: [event({ id: 'two' })] }) }),
      async () => ({ status: 200, body: '{"ok":true,"events":[' }),
    ];
    for (const [i, failure] of failures.entries()) {
      answer = failure;
      expect((await reloaded.events(now + (i + 1) * REFRESH_MS)).map((e) => e.id)).toEqual(['one']);
      expect(calls).toBe(i + 2);
    }
  });
});

describe('the invitation card state', () => {
  const now = at('12:00:00');
  it.each([
    ['nothing stored', null, { hiddenUntil: 0, streak: 0 }],
    ['damaged', '{oops', { hiddenUntil: 0, streak: 0 }],
    ['a streak of 150', '{"hiddenUntil": 5, "streak": 150}', { hiddenUntil: 5, streak: 99 }],
    ['fractions and wrong types', '{"hiddenUntil": "5", "streak": 2.7}', { hiddenUntil: 0, streak: 2 }],
    ['negative numbers', '{"hiddenUntil": -5, "streak": -1}', { hiddenUntil: 0, streak: 0 }],
  ])('reads %s', (_name, text, nudge) => {
    expect(readNudge(text)).toEqual(nudge);
  });

  it('hides for 3 hours after a close, but never for a year', () => {
    const after = closed({ hiddenUntil: 0, streak: 1 }, now);
    expect(after.streak).toBe(2);
    expect(isHidden(after, now + 3 * 3_600_000 - 1)).toBe(true);
    expect(isHidden(after, now + 3 * 3_600_000)).toBe(false);
    expect(isHidden({ hiddenUntil: now + 365 * 86_400_000, streak: 0 }, now)).toBe(false);
  });
});

describe('links', () => {
  it.each([
    ['https://tavlen.example/world', 'https://tavlen.example/world/?ref=app'],
    ['https://tavlen.example/world/e/1?x=1', 'https://tavlen.example/world/e/1?x=1&ref=app'],
    ['https://tavlen.example/world?ref=mail', 'https://tavlen.example/world/?ref=mail'],
    ['not an address', 'not an address'],
  ])('%s opens as %s', (link, opened) => {
    expect(decorateLink(link)).toBe(opened);
  });
});
