// What a floating document window and its workspace window agree on: the window label, the
// reading of the payloads they exchange (their events are in the shell's event map), the type
// badge, and the workspace's pending save of a floating window's content.
import { SPECIAL_PAGE_LABELS } from '../../app/appState';
import type { PopoutUpdate } from '../../app/events';

export const POPOUT_PREFIX = 'popout-';

export function popoutLabel(docId: string): string {
  return POPOUT_PREFIX + docId;
}

// The document id of a floating window's label, or null for any other label.
export function popoutDocId(label: string | null | undefined): string | null {
  if (!label || !label.startsWith(POPOUT_PREFIX) || label.length === POPOUT_PREFIX.length) return null;
  return label.slice(POPOUT_PREFIX.length);
}

// The page a floating window shows.
export function popoutPath(docId: string): string {
  return `/index.html?popout=${encodeURIComponent(docId)}`;
}

// The type badge: the label of a special page, or the type itself.
export function typeBadge(docType: string): string {
  return (SPECIAL_PAGE_LABELS as Record<string, string>)[docType] ?? docType;
}

// The document as the workspace provides it.
export interface ProvidedDoc {
  name: string;
  content: string;
  docType: string;
  titleImagePath: string | null;
}

export function readProvidedDoc(payload: unknown): ProvidedDoc | null {
  if (!payload || typeof payload !== 'object') return null;
  const p = payload as Record<string, unknown>;
  return {
    name: typeof p.name === 'string' ? p.name : '',
    content: typeof p.content === 'string' ? p.content : '',
    docType: typeof p.doc_type === 'string' ? p.doc_type : '',
    titleImagePath: typeof p.title_image_path === 'string' && p.title_image_path ? p.title_image_path : null,
  };
}

export function readPopoutUpdate(payload: unknown): PopoutUpdate | null {
  if (!payload || typeof payload !== 'object') return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.docId !== 'string' || !p.docId || typeof p.content !== 'string') return null;
  const count = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0);
  return { docId: p.docId, content: p.content, pastedWords: count(p.pastedWords), pastedChars: count(p.pastedChars) };
}

// The word count of the floating window's toolbar: the selection's words, " of ", then the
// document's words and " words"; without a selection only the document's.
export function wordCountText(selectionWords: number | null, docWords: number, locale?: string): string {
  const n = (v: number) => v.toLocaleString(locale);
  return selectionWords !== null && selectionWords > 0
    ? `${n(selectionWords)} of ${n(docWords)} words`
    : `${n(docWords)} words`;
}

// The workspace's pending saves of floating windows' content: the latest content of each document
// and the pasted counts sent with it, saved after `delay()` of quiet unless the project changed
// meanwhile (`generation()` moved on).
export interface PopoutSaves {
  receive(update: PopoutUpdate): void;
  // Sends every pending save at once and waits for them.
  flush(): Promise<void>;
  pending(docId: string): boolean;
}

export interface PopoutSaveTarget {
  delay: () => number;
  generation: () => number;
  save: (docId: string, content: string, pastedWords: number, pastedChars: number) => Promise<unknown>;
}

export function createPopoutSaves(target: PopoutSaveTarget): PopoutSaves {
  interface Pending {
    content: string;
    pastedWords: number;
    pastedChars: number;
    generation: number;
    timer: ReturnType<typeof setTimeout> | null;
  }
  const pending = new Map<string, Pending>();

  const send = async (docId: string): Promise<void> => {
    const entry = pending.get(docId);
    if (!entry) return;
    if (entry.timer) clearTimeout(entry.timer);
    pending.delete(docId);
    if (entry.generation !== target.generation()) return;
    await target.save(docId, entry.content, entry.pastedWords, entry.pastedChars);
  };

  return {
    receive(update) {
      const generation = target.generation();
      let entry = pending.get(update.docId);
      if (!entry || entry.generation !== generation) {
        if (entry?.timer) clearTimeout(entry.timer);
        entry = { content: '', pastedWords: 0, pastedChars: 0, generation, timer: null };
      }
      entry.content = update.content;
      entry.pastedWords += update.pastedWords;
      entry.pastedChars += update.pastedChars;
      if (entry.timer) clearTimeout(entry.timer);
      const wait = target.delay();
      entry.timer = setTimeout(() => void send(update.docId), Number.isFinite(wait) && wait >= 0 ? wait : 300);
      pending.set(update.docId, entry);
    },
    async flush() {
      await Promise.all([...pending.keys()].map(send));
    },
    pending: (docId) => pending.has(docId),
  };
}

// The title's font size as a factor of the editor size: 1.5 up to 20 characters, 1.05 from 70,
// falling evenly in between.
export function titleScale(name: string): number {
  const n = [...name].length;
  if (n <= 20) return 1.5;
  if (n >= 70) return 1.05;
  return 1.5 - ((n - 20) / 50) * 0.45;
}
