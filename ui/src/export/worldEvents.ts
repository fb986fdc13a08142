// The community board's events: asked of the service's "/world/events" at most every 15 minutes,
// kept in local storage so that a reloaded page does not ask again, one request in flight per
// page however many boards show. Every failure is silent and keeps what was there.
import { readEvents, type WorldEvent } from './worldBoard';
import { world } from '../app/world';
import { requestService, type ServiceRequest } from '../app/serviceRequest';

export const EVENTS_KEY = 'tavlen.world.events';
export const REFRESH_MS = 15 * 60_000;
const TIMEOUT_MS = 5_000;
// A board's events are a few kilobytes; a reply past this is no feed of events.
export const MAX_EVENTS_BYTES = 256 * 1024;

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem'>;

export interface CachedEvents {
  at: number;
  events: WorldEvent[];
}

// The cache when it is JSON with a numeric "at" and events that read as a reply's.
export function readCache(text: string | null, community: string): CachedEvents | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as { at?: unknown; events?: unknown };
    if (typeof value?.at !== 'number' || !Number.isFinite(value.at)) return null;
    return { at: value.at, events: readEvents({ ok: true, events: value.events }, community) };
  } catch {
    return null;
  }
}

export class EventsFeed {
  private lastAttempt = -Infinity;
  private inFlight: Promise<WorldEvent[] | null> | null = null;

  constructor(
    private readonly community: string,
    private readonly storage: Storage | null,
    private readonly request: ServiceRequest,
  ) {}

  // What is cached, at once.
  cached(): WorldEvent[] {
    return this.readStored()?.events ?? [];
  }

  // The events, fetched first when 15 minutes have passed since the last attempt and the cache
  // (if any) is at least that old.
  async events(now: number): Promise<WorldEvent[]> {
    const cache = this.readStored();
    if (this.inFlight) return (await this.inFlight) ?? cache?.events ?? [];
    const cacheFresh = cache !== null && now - cache.at < REFRESH_MS;
    if (now - this.lastAttempt < REFRESH_MS || cacheFresh) return cache?.events ?? [];
    this.lastAttempt = now;
    this.inFlight = this.fetchEvents().finally(() => (this.inFlight = null));
    const fresh = await this.inFlight;
    if (!fresh) return cache?.events ?? [];
    try {
      this.storage?.setItem(EVENTS_KEY, JSON.stringify({ at: now, events: fresh }));
    } catch {
      // storage that cannot be written is ignored
    }
    return fresh;
  }

  private readStored(): CachedEvents | null {
    try {
      return readCache(this.storage?.getItem(EVENTS_KEY) ?? null, this.community);
    } catch {
      return null;
    }
  }

  private async fetchEvents(): Promise<WorldEvent[] | null> {
    try {
      // The deadline and the cap hold for the whole body, not only until the headers arrive.
      const answer = await this.request({ method: 'GET', path: '/world/events', timeoutMs: TIMEOUT_MS, maxBytes: MAX_EVENTS_BYTES });
      if (!('status' in answer) || answer.status < 200 || answer.status > 299) return null;
      const reply = JSON.parse(answer.body) as { ok?: unknown; events?: unknown };
      if (reply?.ok !== true || !Array.isArray(reply.events)) return null;
      return readEvents(reply, this.community);
    } catch {
      return null;
    }
  }
}

function pageStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

// The page's one feed, shared by every board.
export const worldEvents = new EventsFeed(world.community, pageStorage(), (call) => requestService(call));
