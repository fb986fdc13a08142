// Replies from the network read with a byte cap: a Content-Length above the cap is refused before
// a byte is read, and a body that grows past it (an endless reply, or a small compressed one that
// inflates) is cancelled at the cap, so that no reply can take the page's memory.
export class BodyTooLarge extends Error {
  constructor(cap: number) {
    super(`The reply is larger than ${cap} bytes.`);
  }
}

// The body's bytes, at most `cap` of them; rejects with BodyTooLarge past the cap (with `cut`,
// answers the first `cap` bytes instead and cancels the rest), and with the abort's reason when
// `signal` aborts while the body is read.
export async function readCapped(response: Response, cap: number, signal?: AbortSignal, cut = false): Promise<Uint8Array> {
  const declared = Number(response.headers.get('Content-Length') ?? NaN);
  if (!cut && Number.isFinite(declared) && declared > cap) {
    await response.body?.cancel().catch(() => {});
    throw new BodyTooLarge(cap);
  }
  if (!response.body) return new Uint8Array(await response.arrayBuffer()).slice(0, cap);
  const reader = response.body.getReader();
  const stop = () => void reader.cancel().catch(() => {});
  signal?.addEventListener('abort', stop, { once: true });
  const chunks: Uint8Array[] = [];
  let total = 0;
  try {
    for (;;) {
      if (signal?.aborted) throw signal.reason ?? new DOMException('Aborted', 'AbortError');
      const { done, value } = await reader.read();
      if (signal?.aborted) throw signal.reason ?? new DOMException('Aborted', 'AbortError');
      if (done) break;
      if (total + value.byteLength > cap) {
        stop();
        if (!cut) throw new BodyTooLarge(cap);
        chunks.push(value.subarray(0, cap - total));
        total = cap;
        break;
      }
      total += value.byteLength;
      chunks.push(value);
    }
  } finally {
    signal?.removeEventListener('abort', stop);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.byteLength;
  }
  return bytes;
}

// The body as UTF-8 text, read as readCapped reads it.
export async function readCappedText(response: Response, cap: number, signal?: AbortSignal, cut = false): Promise<string> {
  return new TextDecoder().decode(await readCapped(response, cap, signal, cut));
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
