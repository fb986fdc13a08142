// The interface's rules for custom fields: their types, the options text, the order of the
// columns when one moves, and the key of a value in the workspace's value map.
import type { CustomFieldDef, FieldType } from './records';

export const FIELD_TYPES: { type: FieldType; label: string }[] = [
  { type: 'text', label: 'Text' },
  { type: 'textarea', label: 'Multi-line' },
  { type: 'dropdown', label: 'Dropdown' },
  { type: 'date', label: 'Date' },
];

// The types the outliner offers.
export const OUTLINER_FIELD_TYPES: FieldType[] = ['text', 'dropdown', 'date'];

// The key of a document's value of a field in `customFieldValues`.
export function valueKey(documentId: string, fieldDefId: string): string {
  return `${documentId}:${fieldDefId}`;
}

// The choices of a dropdown; an options text that is not a JSON array of texts gives the texts
// it holds, or none.
export function parseOptions(options: string): string[] {
  try {
    const parsed: unknown = JSON.parse(options);
    return Array.isArray(parsed) ? parsed.filter((o): o is string => typeof o === 'string') : [];
  } catch {
    return [];
  }
}

export function optionsText(type: string, options: string[]): string {
  return JSON.stringify(type === 'dropdown' ? options : []);
}

// Sorted by position; equal positions keep their earlier order.
export function sortByPosition(defs: CustomFieldDef[]): CustomFieldDef[] {
  return defs
    .map((def, index) => ({ def, index }))
    .sort((x, y) => x.def.position - y.def.position || x.index - y.index)
    .map(({ def }) => def);
}

// The position a field takes when it moves one place left (-1) or right (+1) in the
// position-ordered list: between its new neighbours, or one past the end; null when it cannot
// move that way.
export function movedPosition(defs: CustomFieldDef[], id: string, direction: -1 | 1): number | null {
  const i = defs.findIndex((def) => def.id === id);
  const j = i + direction;
  if (i < 0 || j < 0 || j >= defs.length) return null;
  const neighbour = defs[j];
  const beyond = defs[j + direction];
  return beyond ? (neighbour.position + beyond.position) / 2 : neighbour.position + direction;
}

// The field dialog's result: the trimmed name, the type and the options (none unless a dropdown).
export interface FieldDraft {
  name: string;
  type: FieldType;
  options: string[];
}

export function canConfirmField(draft: FieldDraft): boolean {
  return draft.name.trim() !== '' && (draft.type !== 'dropdown' || draft.options.length > 0);
}

// Adds a trimmed option unless it is empty or already there (exact comparison).
export function withOption(options: string[], text: string): string[] {
  const option = text.trim();
  return option && !options.includes(option) ? [...options, option] : options;
}
