// The page's requests to the sharing and report service, made by the back end ("service_request")
// on the build's own service address: the back end holds the deadline and the byte cap in the
// network itself and reads no compressed reply, which the web view would inflate at full speed
// whatever its page did. The page still gives up at the deadline when the answer is late.
import { invoke } from './bridge';

export interface ServiceCall {
  method: 'GET' | 'POST';
  path: '/world/events' | '/feedback';
  body?: string; // POST: the JSON text
  timeoutMs: number;
  maxBytes: number;
  // A longer body is cut at maxBytes rather than refused.
  cut?: boolean;
}

export type ServiceAnswer =
  | { status: number; body: string }
  // 'encoded': the service answered, compressed, which is not read.
  | { failure: 'timed_out' | 'no_connection' | 'too_large' | 'encoded' | 'other'; error: string };

export type ServiceRequest = (call: ServiceCall) => Promise<ServiceAnswer>;

// The back end's answer, or a time-out once the call's deadline has passed without one. Rejects
// with the command's sentence when the call is refused.
export function requestService(call: ServiceCall, send: ServiceRequest = (c) => invoke<ServiceAnswer>('service_request', { ...c })): Promise<ServiceAnswer> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<ServiceAnswer>((resolve) => {
    timer = setTimeout(() => resolve({ failure: 'timed_out', error: 'The request timed out.' }), call.timeoutMs);
  });
  return Promise.race([send(call), late]).finally(() => clearTimeout(timer));
}

// The first sentence of a reply's text, white space folded, at most `max` characters (cut at a
// word and ended with "…" when longer), so that a long error fits the place that shows it.
export function firstSentence(text: string, max = 200): string {
  const folded = text.replace(/\s+/g, ' ').trim();
  const end = folded.search(/[.!?](\s|$)/);
  const sentence = end >= 0 ? folded.slice(0, end + 1) : folded;
  if (sentence.length <= max) return sentence;
  const cut = sentence.slice(0, max);
  const space = cut.lastIndexOf(' ');
  return `${(space > max / 2 ? cut.slice(0, space) : cut).trimEnd()}…`;
}
