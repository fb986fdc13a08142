// The texts and checks of the "Metadata Manager": labels and statuses are told apart only by the
// words and colours below.
import type { ColourTag } from './records';

export type TagKind = 'label' | 'status';

export const ADD_COLOUR: Record<TagKind, string> = { label: '#6b9fd4', status: '#8a8578' };
export const STATUS_HINT =
  'Statuses describe workflow state (e.g. Draft, Revised, Final); color shows up in the Binder and Outliner.';

export function capitalised(kind: TagKind): string {
  return kind === 'label' ? 'Label' : 'Status';
}

// The error of a new name, or null when it may be added (names compared without letter case).
export function newNameError(kind: TagKind, name: string, existing: ColourTag[]): string | null {
  const trimmed = name.trim();
  if (!trimmed) return `${capitalised(kind)} name cannot be empty.`;
  const lower = trimmed.toLowerCase();
  if (existing.some((t) => t.name.toLowerCase() === lower)) return `A ${kind} with that name already exists.`;
  return null;
}

// "3 docs" on a row used by documents; nothing when none uses it.
export function usageBadge(count: number): string | null {
  return count > 0 ? `${count} doc${count === 1 ? '' : 's'}` : null;
}

// The badge's tooltip; statuses have none.
export function usageTooltip(kind: TagKind, count: number): string | undefined {
  return kind === 'label' ? `Used by ${count} document${count === 1 ? '' : 's'}` : undefined;
}

export function deleteTitle(kind: TagKind): string {
  return `Delete ${capitalised(kind)}?`;
}

export function deleteText(kind: TagKind, name: string, count: number): string {
  let text = `"${name}" will be permanently deleted.`;
  if (count > 0) {
    text += ` ${count} document${count === 1 ? ' is' : 's are'} currently using this ${kind}; their ${kind} will be cleared (set to none).`;
  }
  return text;
}

// How many documents of the project carry the tag.
export function usageCount(kind: TagKind, id: string, documents: Record<string, unknown>[]): number {
  const key = kind === 'label' ? 'label_id' : 'status_id';
  return documents.filter((d) => d[key] === id).length;
}
