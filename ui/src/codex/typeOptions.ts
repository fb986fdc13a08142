// The classifying choice of codex entries (a character's role, a location's or an item's type, a
// category elsewhere): which list a section's entries choose from, the built-in names with their
// fixed colours, the palette of the author's own options, adding, recolouring and removing options,
// and the colour of an entry's choice, which every view that shows the chip takes from here.
import { codexCommands } from './commands';
import { codexStore, runCodexCommand } from './codexStore';
import type { CodexEntry, CodexSection, CodexTypeOption } from './records';

export interface BuiltinName {
  name: string;
  color: string;
}

// The colours of the author's options, given in turn.
export const TYPE_OPTION_PALETTE = ['#8a7a63', '#d4a853', '#c9566b', '#5a8c6e', '#5a7a94', '#8b7db8', '#b06840'] as const;

export const BUILTIN_TYPE_NAMES: Readonly<Record<string, readonly BuiltinName[]>> = {
  character_role: [
    { name: 'Protagonist', color: '#5a8c6e' },
    { name: 'Antagonist', color: '#b45050' },
    { name: 'Supporting', color: '#5a7aa0' },
    { name: 'Minor', color: '#8a7a63' },
  ],
  location_type: [
    { name: 'City', color: '#5a7a94' },
    { name: 'Building', color: '#8a7a63' },
    { name: 'Room', color: '#b06840' },
    { name: 'Country', color: '#5a8c6e' },
    { name: 'Wilderness', color: '#5a8c6e' },
    { name: 'Other', color: '#8b7db8' },
  ],
  item_type: [
    { name: 'Object', color: '#8a7a63' },
    { name: 'Weapon', color: '#b45050' },
    { name: 'Artifact', color: '#8b7db8' },
    { name: 'Spell', color: '#5a7aa0' },
    { name: 'Relic', color: '#d4a853' },
    { name: 'Other', color: '#8a7a63' },
  ],
};

// What a section's entries choose from: the category of the type options, the key of the value in
// an entry's `fields`, the picker's placeholder, its edit item and the option editor's title.
export interface ChoiceKind {
  category: string;
  valueKey: string;
  placeholder: string;
  editLabel: string;
  builtIn: boolean;
}

const BUILT_IN_KINDS: Readonly<Record<string, Omit<ChoiceKind, 'builtIn'>>> = {
  character: { category: 'character_role', valueKey: 'role', placeholder: 'Role', editLabel: '✎  Edit roles…' },
  location: { category: 'location_type', valueKey: 'loc_type', placeholder: 'Type', editLabel: '✎  Edit types…' },
  item: { category: 'item_type', valueKey: 'item_type', placeholder: 'Type', editLabel: '✎  Edit types…' },
};

const EDITOR_TITLES: Readonly<Record<string, string>> = {
  character_role: 'Character Roles',
  location_type: 'Location Types',
  item_type: 'Item Types',
};

export function choiceKind(sectionId: string): ChoiceKind {
  const builtIn = BUILT_IN_KINDS[sectionId];
  if (builtIn) return { ...builtIn, builtIn: true };
  return {
    category: `custom_category:${sectionId}`,
    valueKey: 'category',
    placeholder: 'Category',
    editLabel: '✎  Edit categories…',
    builtIn: false,
  };
}

export function builtinNames(category: string): readonly BuiltinName[] {
  return BUILTIN_TYPE_NAMES[category] ?? [];
}

// The option editor's title for a section's list.
export function typeOptionEditorTitle(sectionId: string, sections: readonly CodexSection[]): string {
  const { category } = choiceKind(sectionId);
  const fixed = EDITOR_TITLES[category];
  if (fixed) return fixed;
  const section = sections.find((s) => s.id === sectionId);
  return section ? `${section.name} Categories` : 'Categories';
}

// The picker's items for a section, in order: built-in names, stored names, then the edit item.
export function pickerChoices(sectionId: string, options: Record<string, CodexTypeOption[]>): string[] {
  const { category } = choiceKind(sectionId);
  return [...builtinNames(category).map((b) => b.name), ...(options[category] ?? []).map((o) => o.name)];
}

const storedOptions = (category: string) => codexStore.getState().codexTypeOptions[category] ?? [];

function setOptions(category: string, options: CodexTypeOption[]): void {
  codexStore.setState({ codexTypeOptions: { ...codexStore.getState().codexTypeOptions, [category]: options } });
}

// The colour a new option of the category gets: the palette in turn, by the options it holds.
export function nextTypeOptionColor(category: string): string {
  return TYPE_OPTION_PALETTE[storedOptions(category).length % TYPE_OPTION_PALETTE.length];
}

// Adds the typed name to the category's options: trimmed, and nothing when it is empty, already
// stored or a built-in name (exact comparisons). Answers the stored option, or null.
export async function addTypeOption(category: string, typed: string): Promise<CodexTypeOption | null> {
  const name = typed.trim();
  if (!name) return null;
  if (storedOptions(category).some((o) => o.name === name)) return null;
  if (builtinNames(category).some((b) => b.name === name)) return null;
  const created = await runCodexCommand(() => codexCommands.createCodexTypeOption(category, name, nextTypeOptionColor(category)));
  if (!created) return null;
  setOptions(category, [...storedOptions(category), created]);
  return created;
}

// Recolours the first stored option of that name.
export async function recolorTypeOption(category: string, name: string, color: string): Promise<void> {
  const option = storedOptions(category).find((o) => o.name === name);
  if (!option) return;
  setOptions(category, storedOptions(category).map((o) => (o === option ? { ...o, color } : o)));
  await runCodexCommand(() => codexCommands.updateCodexTypeOptionColor(option.id, color));
}

// Removes the first stored option of that name; entries that chose it keep their value.
export async function removeTypeOption(category: string, name: string): Promise<void> {
  const option = storedOptions(category).find((o) => o.name === name);
  if (!option) return;
  setOptions(category, storedOptions(category).filter((o) => o !== option));
  await runCodexCommand(() => codexCommands.deleteCodexTypeOption(option.id));
}

// An entry's `fields` as an object; anything else reads as empty.
export function entryFields(entry: Pick<CodexEntry, 'fields'>): Record<string, unknown> {
  try {
    const value: unknown = JSON.parse(entry.fields);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

export interface EntryChoice {
  text: string;
  // The choice's colour, or null when it has none.
  color: string | null;
  // The chip's background: the colour at opacity 0x33, or null.
  background: string | null;
}

// The chip of an entry's choice: its text, and its colour from the built-in name (in the three
// built-in categories), else from the first stored option of that name, else none. Null when the
// entry has no choice.
export function entryChoice(
  entry: Pick<CodexEntry, 'entry_type' | 'fields'>,
  options: Record<string, CodexTypeOption[]>,
): EntryChoice | null {
  const kind = choiceKind(entry.entry_type);
  const value = entryFields(entry)[kind.valueKey];
  if (typeof value !== 'string' || value === '') return null;
  const color =
    builtinNames(kind.category).find((b) => b.name === value)?.color ??
    (options[kind.category] ?? []).find((o) => o.name === value)?.color ??
    null;
  return { text: value, color, background: color ? `${color}33` : null };
}

// When an entry of a section other than the three built-in ones is opened or saved, a category it
// holds that its section's list lacks (typed in an older version, brought by an import, or whose
// option was removed) becomes an option again.
export async function readdUsedCategory(entry: Pick<CodexEntry, 'entry_type' | 'fields'>): Promise<void> {
  const kind = choiceKind(entry.entry_type);
  if (kind.builtIn) return;
  const value = entryFields(entry)[kind.valueKey];
  if (typeof value !== 'string') return;
  await addTypeOption(kind.category, value);
}
