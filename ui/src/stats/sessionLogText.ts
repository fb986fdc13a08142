// The session log's grouping by day, day totals and texts, apart from the view that shows them.
import type { WritingBurst } from './commands';
import { parseLocalDate } from './days';

export const PAGE_SIZE = 100;

// A session counts toward the day's words when written in the Draft; no place means the Draft.
export const counts = (session: WritingBurst) => (session.place || 'draft') === 'draft';

const PLACE_NAMES: Record<string, string> = { research: 'Research', notes: 'Notes', trash: 'Trash' };
export const placeName = (place: string) => PLACE_NAMES[place] ?? place;

export interface SessionGroup {
  date: string;
  sessions: WritingBurst[];
  // False for the last group while older sessions may still follow.
  complete: boolean;
}

export function groupSessions(sessions: WritingBurst[], allLoaded: boolean): SessionGroup[] {
  const groups: SessionGroup[] = [];
  for (const session of sessions) {
    const date = session.at.slice(0, 10);
    const last = groups[groups.length - 1];
    if (last && last.date === date) last.sessions.push(session);
    else groups.push({ date, sessions: [session], complete: true });
  }
  if (!allLoaded && groups.length) groups[groups.length - 1].complete = false;
  return groups;
}

export interface GroupTotals {
  added: number;
  removed: number;
  pasted: number;
  documents: number;
  outside: number;
}

export function groupTotals(sessions: WritingBurst[]): GroupTotals {
  const counted = sessions.filter(counts);
  const sum = (pick: (s: WritingBurst) => number) => counted.reduce((total, s) => total + pick(s), 0);
  return {
    added: sum((s) => s.words_added),
    removed: sum((s) => s.words_removed),
    pasted: sum((s) => s.pasted_words),
    documents: new Set(sessions.map((s) => s.doc_name).filter((name) => name !== '')).size,
    outside: sessions.length - counted.length,
  };
}

const n = (v: number) => v.toLocaleString();
const plural = (v: number, one: string, many: string) => (v === 1 ? one : many);
export const MINUS = '\u2212';

// "12 sessions · nothing pasted", "100+ sessions · 40 pasted".
export function summaryLine(sessions: WritingBurst[], allLoaded: boolean): string {
  const pasted = sessions.filter(counts).reduce((total, s) => total + s.pasted_words, 0);
  return (
    `${n(sessions.length)}${allLoaded ? '' : '+'} ${plural(sessions.length, 'session', 'sessions')} ` +
    (pasted === 0 ? '· nothing pasted' : `· ${n(pasted)} pasted`)
  );
}

// "3 sessions · 2 documents · +450 −20 · 40 pasted · 1 outside the Draft" (parts shown when above 0).
export function totalsParts(sessions: WritingBurst[]): { text: string; outside: number } {
  const t = groupTotals(sessions);
  let text =
    `${n(sessions.length)} ${plural(sessions.length, 'session', 'sessions')} · ` +
    `${n(t.documents)} ${plural(t.documents, 'document', 'documents')} · +${n(t.added)}`;
  if (t.removed > 0) text += ` ${MINUS}${n(t.removed)}`;
  if (t.pasted > 0) text += ` · ${n(t.pasted)} pasted`;
  return { text, outside: t.outside };
}

// The locale's weekday, day, month name and year.
export function longDay(day: string): string {
  return parseLocalDate(day).toLocaleDateString(undefined, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

// The start of a session in long form with its UTC offset: "…, 09:30:00 (UTC+5:30)"; any other
// form of text is shown unchanged.
export function longStart(at: string): string {
  const match = /^(\d{4}-\d{2}-\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(Z|([+-])(\d{2}):(\d{2}))?$/.exec(at);
  if (!match) return at;
  const [, day, hh, mm, ss, zone, sign, oh, om] = match;
  let utc = 'UTC';
  if (zone && zone !== 'Z') {
    utc += `${sign === '-' ? MINUS : '+'}${Number(oh)}`;
    if (om !== '00') utc += `:${om}`;
  }
  return `${longDay(day)}, ${hh}:${mm}:${ss} (${utc})`;
}

// Hours and minutes of the start, or the whole text when it is shorter.
export function startTime(at: string): string {
  return at.length >= 16 ? at.slice(11, 16) : at;
}
