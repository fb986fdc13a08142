// Word targets: which documents may carry one, the target and progress shown for a document, and
// reading the number typed in the word-target dialog.
import { previewInsideOf } from './inspectorLogic';
import type { Doc } from './tree';

const TARGET_KINDS = new Set([
  'chapter',
  'scene',
  'part',
  'folder',
  'imported',
  'foreword',
  'preface',
  'acknowledgments',
  'about_author',
  'teaser',
  'book_club',
  'glossary',
]);

export const TARGET_LIMIT = 10_000_000;

export function canHaveTarget(doc: Doc): boolean {
  return !doc.system_role && TARGET_KINDS.has(doc.doc_type ?? '');
}

export interface TargetProgress {
  words: number;
  target: number;
  own: boolean;
  percent: number;
}

// A document's own target, else the sum of its included descendants' targets when above 0.
export function docTargetProgress(
  docs: Doc[],
  counts: Record<string, [number, number]>,
  targets: Record<string, number>,
  id: string,
): TargetProgress | null {
  const doc = docs.find((d) => d.id === id);
  if (!doc || !canHaveTarget(doc)) return null;
  const inside = previewInsideOf(docs, id);
  const words = [id, ...inside.map((d) => d.id)].reduce((sum, x) => sum + (counts[x]?.[0] ?? 0), 0);
  let target = targets[id] ?? 0;
  let own = true;
  if (!(target > 0)) {
    target = inside.reduce((sum, d) => sum + (targets[d.id] ?? 0), 0);
    own = false;
  }
  if (!(target > 0)) return null;
  return { words, target, own, percent: Math.round((words / target) * 100) };
}

// Reads the dialog's input: commas and white space removed, digits with an optional decimal part,
// rounded, above 0 and at most ten million.
export function parseTarget(input: string, anyHasTarget: boolean): { words: number } | { error: string } {
  const text = input.replace(/[,\s]/g, '');
  const valid = /^\d+(\.\d+)?$/.test(text);
  const words = valid ? Math.round(Number(text)) : NaN;
  if (valid && words > TARGET_LIMIT) return { error: `Enter up to ${TARGET_LIMIT.toLocaleString()} words.` };
  if (!valid || !(words > 0)) {
    return { error: anyHasTarget ? 'Enter a number of words, or Clear to remove the target.' : 'Enter a number of words.' };
  }
  return { words };
}
