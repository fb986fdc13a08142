// The open entry's draft and its save: what the entry page edits (name, aliases, values), filled
// when an entry opens, saved 600 ms after the last edit and whenever the entry is left, with
// one entry update when it differs from the stored entry. Also the entry update every view uses.
import { create } from 'zustand';
import { isStorageFailure, trackSave, type SaveRoad } from '../app/failingSaves';
import { codexCommands } from './commands';
import { codexStore, runCodexCommand } from './codexStore';
import { entryAliases, mediaList } from './entryLists';
import { countEntryMentions, type EntryMentions } from './mentions';
import type { CodexEntry, CodexEntryField } from './records';
import { entryFields, readdUsedCategory } from './typeOptions';

export type EntryTab = 'details' | 'mentions' | 'tracking';

export interface EntryDraft {
  entryId: string;
  name: string;
  aliases: string[];
  // Values by key: the entry's own keys and its entry fields' ids.
  values: Record<string, string>;
  // Entry fields deleted since the entry opened: their keys leave `fields` with the next save.
  deleted: ReadonlySet<string>;
  // Blank fields hidden when the entry opened with some filled.
  hidden: ReadonlySet<string>;
  tab: EntryTab;
}

export const entryDraft = create<{ draft: EntryDraft | null; mentions: EntryMentions | null }>()(() => ({ draft: null, mentions: null }));

// Counts where the entry is named, as stored now; a count finished after a newer one is dropped.
async function recountMentions(id: string): Promise<void> {
  const { codexEntries } = codexStore.getState();
  const entry = codexEntries.find((e) => e.id === id);
  if (!entry) return;
  const mentions = await countEntryMentions(entry, codexEntries);
  if (mentions && entryDraft.getState().draft?.entryId === id) entryDraft.setState({ mentions });
}

const SAVE_DELAY_MS = 600;

function valueText(value: unknown): string {
  if (value === undefined || value === null) return '';
  if (typeof value === 'string') return value;
  return typeof value === 'object' ? JSON.stringify(value) : String(value);
}

// The entry's own fields (those of its entry sections).
export function fieldsOfEntry(entryId: string, sections = codexStore.getState().codexEntrySections, fields = codexStore.getState().codexEntryFields): CodexEntryField[] {
  const ids = new Set(sections.filter((s) => s.entry_id === entryId).map((s) => s.id));
  return fields.filter((f) => ids.has(f.section_id));
}

// The draft of an entry as it opens: '' for "category", "notes", "summary" and every entry field,
// overlaid with the stored values; the blank fields hidden when another holds a value.
export function draftOf(entry: CodexEntry, fields: readonly CodexEntryField[]): EntryDraft {
  const values: Record<string, string> = { category: '', notes: '', summary: '' };
  for (const f of fields) values[f.id] = '';
  for (const [key, value] of Object.entries(entryFields(entry))) values[key] = valueText(value);
  const blank = fields.filter((f) => !values[f.id].trim()).map((f) => f.id);
  const hidden = blank.length < fields.length ? new Set(blank) : new Set<string>();
  return { entryId: entry.id, name: entry.name, aliases: entryAliases(entry), values, deleted: new Set(), hidden, tab: 'details' };
}

// Whether saving the draft would change nothing: the same name, aliases and values (compared as
// text; an absent value counts as '').
export function draftUnchanged(entry: CodexEntry, draft: EntryDraft): boolean {
  if (entry.name !== draft.name) return false;
  if (JSON.stringify(entryAliases(entry)) !== JSON.stringify(draft.aliases)) return false;
  const stored = entryFields(entry);
  const keys = new Set([...Object.keys(stored), ...Object.keys(draft.values)]);
  return [...keys].every((key) => valueText(stored[key]) === valueText(draft.values[key]));
}

// The `fields` text a save writes: the stored object overlaid with the draft, less deleted fields.
export function savedFields(entry: CodexEntry, draft: EntryDraft): string {
  const merged: Record<string, unknown> = { ...entryFields(entry), ...draft.values };
  for (const id of draft.deleted) delete merged[id];
  return JSON.stringify(merged);
}

// The save of an entry as the store holds it. A disk that fails keeps the entry in the window,
// shown as not saved and sent again until it goes through; any other refusal is told, and the
// lists come back as the book holds them.
function entryRoad(id: string): SaveRoad<CodexEntry> {
  return {
    what: () => `the codex entry “${codexStore.getState().codexEntries.find((e) => e.id === id)?.name || 'Untitled'}”`,
    read: () => codexStore.getState().codexEntries.find((e) => e.id === id) ?? null,
    write: async (entry) => {
      try {
        await codexCommands.updateCodexEntry(entry.id, entry.name, entry.aliases, entry.portrait_path, entry.fields, entry.template_id);
      } catch (error) {
        if (isStorageFailure(error)) throw error;
        await runCodexCommand(() => Promise.reject(error));
      }
    },
  };
}

// Writes an entry's name, aliases, portrait, fields and template: the store first, with the time
// of the change, then the command.
export async function updateEntry(entry: CodexEntry): Promise<void> {
  const saved = { ...entry, updated_at: new Date().toISOString() };
  codexStore.setState({ codexEntries: codexStore.getState().codexEntries.map((e) => (e.id === saved.id ? saved : e)) });
  await trackSave(`codex:${saved.id}`, entryRoad(saved.id));
}

let timer: ReturnType<typeof setTimeout> | undefined;

const storedEntry = (id: string) => codexStore.getState().codexEntries.find((e) => e.id === id);

// Saves the draft now, the timer stopped; nothing when it matches the stored entry.
export async function saveDraft(): Promise<void> {
  clearTimeout(timer);
  timer = undefined;
  const draft = entryDraft.getState().draft;
  const entry = draft && storedEntry(draft.entryId);
  if (!draft || !entry || draftUnchanged(entry, draft)) return;
  const next = { ...entry, name: draft.name, aliases: JSON.stringify(draft.aliases), fields: savedFields(entry, draft) };
  await updateEntry(next);
  void recountMentions(next.id);
  await readdUsedCategory(next);
}

// Fills the draft for an entry (null: none open).
export function startDraft(id: string | null): void {
  clearTimeout(timer);
  timer = undefined;
  const entry = id ? storedEntry(id) : undefined;
  entryDraft.setState({ draft: entry ? draftOf(entry, fieldsOfEntry(entry.id)) : null, mentions: null });
  if (!entry) return;
  void recountMentions(entry.id);
  void readdUsedCategory(entry);
}

// Changes the draft and restarts the save timer.
export function editDraft(change: (draft: EntryDraft) => EntryDraft): void {
  const draft = entryDraft.getState().draft;
  if (!draft) return;
  entryDraft.setState({ draft: change(draft) });
  clearTimeout(timer);
  timer = setTimeout(() => void saveDraft(), SAVE_DELAY_MS);
}

export function setDraftValue(key: string, value: string): void {
  editDraft((d) => ({ ...d, values: { ...d.values, [key]: value } }));
}

// Changes what only the page shows (the tab, the hidden fields), without a save.
export function setDraftView(change: Partial<Pick<EntryDraft, 'tab' | 'hidden'>>): void {
  const draft = entryDraft.getState().draft;
  if (draft) entryDraft.setState({ draft: { ...draft, ...change } });
}

// Stores a portrait (null: none) with the draft when the entry is still open, else alone.
export async function savePortrait(entryId: string, portrait: string | null): Promise<void> {
  const entry = storedEntry(entryId);
  if (!entry) return;
  const draft = entryDraft.getState().draft;
  if (draft?.entryId !== entryId) {
    await updateEntry({ ...entry, portrait_path: portrait });
    return;
  }
  clearTimeout(timer);
  timer = undefined;
  await updateEntry({ ...entry, name: draft.name, aliases: JSON.stringify(draft.aliases), fields: savedFields(entry, draft), portrait_path: portrait });
}

// Adds a stored picture to an entry's gallery: the draft's list while the entry is open, else the
// stored list.
export async function addToGallery(entryId: string, picture: string): Promise<void> {
  const draft = entryDraft.getState().draft;
  if (draft?.entryId === entryId) {
    setDraftValue('media', JSON.stringify([...mediaList(draft.values.media), picture]));
    return;
  }
  const entry = storedEntry(entryId);
  if (!entry) return;
  const values = entryFields(entry);
  await updateEntry({ ...entry, fields: JSON.stringify({ ...values, media: JSON.stringify([...mediaList(values.media), picture]) }) });
}
