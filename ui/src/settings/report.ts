// Bug and feature reports: the report record, the weekly allowance kept in local storage, and the
// request to the report service.
import { firstSentence, requestService, type ServiceAnswer, type ServiceRequest } from '../app/serviceRequest';

export type ReportType = 'bug' | 'feature';

export interface Report {
  type: ReportType;
  title: string | null;
  email: string | null;
  description: string;
  attachments: string[]; // picture data URLs, in the order pasted
}

export const TITLE_LIMIT = 200;
export const DESCRIPTION_LIMIT = 4000;
export const WEEKLY_LIMIT = 20;
export const WEEK_MS = 604_800_000;
export const REQUEST_TIMEOUT_MS = 20_000;
// The service answers in a line; an error reply past this is cut off.
export const MAX_REPLY_BYTES = 64 * 1024;

const TIMESTAMPS_KEY = 'tavlen_feedback_timestamps';
export const EMAIL_KEY = 'tavlen_feedback_email';

// The report service's base address, given to the interface's build; empty in a build without
// one, where reports cannot be sent. The back end sends them, to the address its build names.
export const REPORT_SERVICE_URL: string = (import.meta.env.VITE_TAVLEN_SERVICE_URL ?? '').replace(/\/+$/, '');

export const NO_SERVICE_MESSAGE =
  'Reports cannot be sent from this build of Tavlen: it has no report service address.';
export const OFFLINE_MESSAGE =
  "Couldn't reach the report service. Check your connection and try again.";
export const TIMEOUT_MESSAGE = 'Request timed out. Check your connection and try again.';
export const ENCODED_MESSAGE =
  "The report service answered in a compressed form Tavlen doesn't read, so it can't tell whether your report arrived. Try again later.";

// What a reply without words of its own says, by its status.
export function statusMessage(status: number): string {
  if (status >= 300 && status <= 399)
    return `The report service sent the report on to another address (HTTP ${status}), which Tavlen doesn't follow. Try again later.`;
  if (status >= 500) return `The report service had a problem with the report (HTTP ${status}). Try again in a moment.`;
  return `The report service didn't take the report (HTTP ${status}).`;
}

export function buildReport(fields: {
  type: ReportType;
  title: string;
  email: string;
  description: string;
  attachments: { dataUrl: string }[];
}): Report {
  const title = fields.title.trim();
  const email = fields.email.trim();
  return {
    type: fields.type,
    title: title || null,
    email: email || null,
    description: fields.description.trim(),
    attachments: fields.attachments.map((a) => a.dataUrl),
  };
}

function readTimestamps(storage: Storage | undefined): number[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(TIMESTAMPS_KEY) ?? '[]');
    return Array.isArray(parsed) ? parsed.filter((t): t is number => typeof t === 'number') : [];
  } catch {
    return [];
  }
}

// The reports sent within the last seven days.
export function reportsSentThisWeek(now: number, storage: Storage | undefined = globalThis.localStorage): number {
  return readTimestamps(storage).filter((t) => now - t < WEEK_MS && t <= now).length;
}

// Notes a sent report, keeping only the times of the last seven days, and the address used.
export function recordReportSent(now: number, email: string | null, storage: Storage | undefined = globalThis.localStorage): void {
  try {
    const recent = readTimestamps(storage).filter((t) => now - t < WEEK_MS && t <= now);
    storage?.setItem(TIMESTAMPS_KEY, JSON.stringify([...recent, now]));
  } catch {
    // Storage full or unavailable: the allowance simply counts fewer reports.
  }
  try {
    if (email) storage?.setItem(EMAIL_KEY, email);
  } catch {
    // The address is only a convenience for next time.
  }
}

export function rememberedEmail(storage: Storage | undefined = globalThis.localStorage): string {
  try {
    return storage?.getItem(EMAIL_KEY) ?? '';
  } catch {
    return '';
  }
}

// Posts the report; resolves when the service accepted it, rejects with the sentence to show. The
// time limit covers the whole reply, its body included.
export async function sendReport(report: Report, baseUrl = REPORT_SERVICE_URL, request: ServiceRequest = requestService): Promise<void> {
  if (!baseUrl) throw new Error(NO_SERVICE_MESSAGE);
  let answer: ServiceAnswer;
  try {
    answer = await request({
      method: 'POST',
      path: '/feedback',
      body: JSON.stringify(report),
      timeoutMs: REQUEST_TIMEOUT_MS,
      maxBytes: MAX_REPLY_BYTES,
      cut: true,
    });
  } catch (error) {
    throw new Error((typeof error === 'string' && error) || (error instanceof Error && error.message) || 'Something went wrong.');
  }
  if ('failure' in answer) {
    const said = { timed_out: TIMEOUT_MESSAGE, encoded: ENCODED_MESSAGE }[answer.failure as string];
    throw new Error(said ?? OFFLINE_MESSAGE);
  }
  if (answer.status >= 200 && answer.status <= 299) return;
  // A redirect's body is the server's page about it, not words for the author.
  const words = answer.status >= 300 && answer.status <= 399 ? '' : firstSentence(answer.body);
  throw new Error(words || statusMessage(answer.status));
}
