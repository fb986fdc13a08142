// Per-document editors with their undo history, kept while the author moves between documents so
// that each document's undo steps survive the switch. At most 20 are kept.
import type { Editor } from '@tiptap/core';

export const HISTORY_LIMIT = 20;

interface Entry {
  editor: Editor;
  // The content text the entry was built from, or last wrote as live content.
  text: string;
  // How many panes show the document now.
  mounts: number;
  lastUsed: number;
}

const entries = new Map<string, Entry>();

// Whether an editor was destroyed (an editor that is only unmounted keeps its state and history;
// its own isDestroyed reads true then too).
export function editorGone(editor: Editor): boolean {
  return !editor.schema;
}
let clock = 0;

// The document's kept editor when `text` is absent or what the entry remembers; otherwise a new
// one from `build` (an older entry is destroyed first).
export function historyEditor(docId: string, text: string | null, build: () => Editor): Editor {
  const entry = entries.get(docId);
  if (entry && (text === null || text === entry.text) && !editorGone(entry.editor)) {
    entry.lastUsed = ++clock;
    return entry.editor;
  }
  const mounts = entry?.mounts ?? 0;
  if (entry) destroyEntry(docId);
  const editor = build();
  entries.set(docId, { editor, text: text ?? '', mounts, lastUsed: ++clock });
  return editor;
}

// The live content the editor last wrote for the document.
export function rememberText(docId: string, text: string): void {
  const entry = entries.get(docId);
  if (entry) entry.text = text;
}

export function rememberedText(docId: string): string | null {
  return entries.get(docId)?.text ?? null;
}

export function changeMounts(docId: string, delta: number): void {
  const entry = entries.get(docId);
  if (entry) entry.mounts = Math.max(0, entry.mounts + delta);
}

export function mountsOf(docId: string): number {
  return entries.get(docId)?.mounts ?? 0;
}

function destroyEntry(docId: string): void {
  const entry = entries.get(docId);
  entries.delete(docId);
  entry?.editor.destroy();
}

// Forgets a document's history (a trashed document, a rebuild from changed content).
export function dropHistory(docId: string): void {
  destroyEntry(docId);
}

// Opening or closing a project forgets every history.
export function clearHistories(): void {
  for (const docId of [...entries.keys()]) destroyEntry(docId);
}

// Keeps at most 20 histories: the least recently used go first, never one that is shown or kept.
export function evictHistories(keep: Set<string> = new Set()): void {
  if (entries.size <= HISTORY_LIMIT) return;
  const candidates = [...entries.entries()]
    .filter(([docId, entry]) => !keep.has(docId) && entry.mounts === 0)
    .sort((a, b) => a[1].lastUsed - b[1].lastUsed);
  for (const [docId] of candidates) {
    if (entries.size <= HISTORY_LIMIT) break;
    destroyEntry(docId);
  }
}

export function keptHistories(): string[] {
  return [...entries.keys()];
}
