// The community board's rules as plain functions: the hourly writing sprint, reading the events
// reply (also the cached one), which events are still to come and how their time reads, and the
// decoration every link gets before it is opened.

export const MINUTE = 60_000;
export const HOUR = 60 * MINUTE;
// The sprint runs for the first 45 minutes of every UTC hour.
export const SPRINT_MINUTES = 45;
const MAX_EVENTS_KEPT = 20;
const MAX_EVENTS_SHOWN = 3;
const DEFAULT_MINUTES = 60;
const LONGEST_MINUTES = 1440;

export interface WorldEvent {
  id: string;
  title: string;
  start: number; // milliseconds since 1970, UTC
  minutes: number;
  place: string;
  url: string;
}

export interface Sprint {
  on: boolean;
  start: number;
  // While on: the whole minutes left; otherwise the minutes until the next one starts.
  minutes: number;
}

export function sprintAt(now: number): Sprint {
  const hour = Math.floor(now / HOUR) * HOUR;
  const end = hour + SPRINT_MINUTES * MINUTE;
  if (now < end) return { on: true, start: hour, minutes: Math.max(1, Math.ceil((end - now) / MINUTE)) };
  const next = hour + HOUR;
  return { on: false, start: next, minutes: Math.max(1, Math.ceil((next - now) / MINUTE)) };
}

// A value as a shown text: white-space runs as one space, trimmed, at most `max` UTF-16 units.
export function cleanText(value: unknown, max: number): string {
  if (typeof value !== 'string') return '';
  return value.replace(/\s+/g, ' ').trim().slice(0, max);
}

// An event's own address when it is https on the community site (or below it), else the
// community page.
export function eventUrl(value: unknown, community: string): string {
  if (typeof value !== 'string') return community;
  try {
    const url = new URL(value);
    const host = new URL(community).hostname;
    if (url.protocol === 'https:' && (url.hostname === host || url.hostname.endsWith(`.${host}`))) return url.href;
  } catch {
    // not an address
  }
  return community;
}

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

// The usable events of a reply {"ok": true, "events": [...]}: at most the first 20 good ones, then
// sorted by start. Anything else gives none.
export function readEvents(reply: unknown, community: string): WorldEvent[] {
  if (!isRecord(reply) || reply.ok !== true || !Array.isArray(reply.events)) return [];
  const kept: WorldEvent[] = [];
  for (const item of reply.events) {
    if (kept.length >= MAX_EVENTS_KEPT) break;
    if (!isRecord(item)) continue;
    const title = cleanText(item.title, 80);
    const start = item.start;
    if (!title || typeof start !== 'number' || !Number.isFinite(start)) continue;
    const given = item.minutes;
    const minutes = typeof given === 'number' && given > 0 && given <= LONGEST_MINUTES ? Math.round(given) : DEFAULT_MINUTES;
    kept.push({
      id: cleanText(item.id, 40) || `${start}-${title}`,
      title,
      start,
      minutes,
      place: cleanText(item.placeName, 40) || cleanText(item.place, 40),
      url: eventUrl(item.url, community),
    });
  }
  return kept.sort((a, b) => a.start - b.start);
}

const endOf = (event: WorldEvent) => event.start + event.minutes * MINUTE;

// The events that have not ended yet, at most three, earliest first.
export function upcomingEvents(events: WorldEvent[], now: number): WorldEvent[] {
  return events.filter((e) => endOf(e) > now).slice(0, MAX_EVENTS_SHOWN);
}

export function clockTime(when: number, locale?: string): string {
  return new Date(when).toLocaleTimeString(locale, { hour: 'numeric', minute: '2-digit' });
}

const sameLocalDate = (a: number, b: number) => new Date(a).toDateString() === new Date(b).toDateString();

// "On now", "Today, 19:00", "Tomorrow, 19:00" or "Sat 14 Mar, 19:00" in the system's locale.
export function eventTiming(event: WorldEvent, now: number, locale?: string): string {
  if (event.start <= now && now < endOf(event)) return 'On now';
  const time = clockTime(event.start, locale);
  if (sameLocalDate(event.start, now)) return `Today, ${time}`;
  if (sameLocalDate(event.start, now + 24 * HOUR)) return `Tomorrow, ${time}`;
  const day = new Date(event.start).toLocaleDateString(locale, { weekday: 'short', day: 'numeric', month: 'short' });
  return `${day}, ${time}`;
}

// Before a link opens: "/world" becomes "/world/" and "ref=app" is added unless a "ref" is there.
export function decorateLink(address: string): string {
  try {
    const url = new URL(address);
    if (url.pathname === '/world') url.pathname = '/world/';
    if (!url.searchParams.has('ref')) url.searchParams.set('ref', 'app');
    return url.href;
  } catch {
    return address;
  }
}
