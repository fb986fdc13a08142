// What the codex views do to the codex: opening entries, making them blank or from a template,
// saving, moving and deleting them, and the sections' creation, renaming, moves and deletion. The
// store changes first and the command follows, except where an answer is needed first (a new row)
// or a deletion must have happened before the screen says so. Failing commands are told through
// `runCodexCommand`, which reloads the lists.
import { appState } from '../app/appState';
import { codexCommands } from './commands';
import { flushCodexSave } from './codexFlush';
import { codexStore, runCodexCommand } from './codexStore';
import { codexView } from './codexViewState';
import { startDraft, updateEntry } from './entryDraft';
import { type EntryDrop, movedSectionPosition, sectionEntries } from './entryLists';
import type { CodexEntryField, CodexEntrySection } from './records';

const state = () => codexStore.getState();

// Opens an entry (null: the home page) once the open one's pending save has run, with a fresh draft;
// `takeKeys`: its page takes the keyboard (another view opened it).
export async function openEntry(id: string | null, focusName = false, takeKeys = false): Promise<void> {
  await flushCodexSave();
  startDraft(id);
  codexView.setState({ openEntryId: id, focusNameOf: focusName ? id : null, takeKeysOf: takeKeys ? id : null });
}

// Back to the manuscript with the entry beside it in the inspector, once its pending save has run.
export async function openBesideChapter(id: string): Promise<void> {
  await flushCodexSave();
  appState.setState({ showInspector: true, activeViewMode: 'editor', inspectorCodexRequest: { entryId: id, at: Date.now() } });
}

// Opens an entry with its save-as-template dialog.
export async function openSaveAsTemplate(id: string): Promise<void> {
  await openEntry(id);
  codexView.setState({ savingAsTemplate: true });
}

// A blank entry in a section, opened with its name ready for typing over.
export async function createBlankEntry(sectionId: string): Promise<void> {
  const created = await runCodexCommand(() => codexCommands.createCodexEntry(sectionId, 'New Entry'));
  if (!created) return;
  codexStore.setState({ codexEntries: [...state().codexEntries, created] });
  await openEntry(created.id, true);
}

// An entry made from a template: its sections and fields copied in order (only sections that hold
// fields; a template without sections gives one untitled section of all its fields), then the
// entry linked to the template with an empty value for every new field.
export async function createEntryFromTemplate(sectionId: string, templateId: string): Promise<void> {
  const created = await runCodexCommand(() => codexCommands.createCodexEntry(sectionId, 'New Entry'));
  if (!created) return;
  codexStore.setState({ codexEntries: [...state().codexEntries, created] });
  const { codexTemplateSections, codexTemplateFields } = state();
  const byPosition = <T extends { position: number }>(list: T[]) => [...list].sort((a, b) => a.position - b.position);
  const fields = byPosition(codexTemplateFields.filter((f) => f.template_id === templateId));
  const sections = byPosition(codexTemplateSections.filter((s) => s.template_id === templateId));
  const groups =
    sections.length === 0
      ? [{ title: '', link: null as string | null, fields }]
      : sections.map((s) => ({ title: s.title, link: s.id as string | null, fields: fields.filter((f) => f.section_id === s.id) }));
  const values: Record<string, string> = {};
  let place = 0;
  for (const group of groups) {
    if (group.fields.length === 0) continue;
    const section = await runCodexCommand(() => codexCommands.createCodexEntrySection(created.id, group.title, place, group.link));
    if (!section) return;
    place++;
    codexStore.setState({ codexEntrySections: [...state().codexEntrySections, section] });
    for (const [i, field] of group.fields.entries()) {
      const made = await runCodexCommand(() =>
        codexCommands.createCodexEntryField(section.id, field.label, field.field_type, field.options, i, field.id),
      );
      if (!made) return;
      values[made.id] = '';
      codexStore.setState({ codexEntryFields: [...state().codexEntryFields, made] });
    }
  }
  await updateEntry({ ...created, aliases: '[]', portrait_path: null, fields: JSON.stringify(values), template_id: templateId });
  await openEntry(created.id, true);
}

// Deletes an entry once its pending save has run; the screen lets it go after the command.
export async function deleteEntry(id: string): Promise<void> {
  await flushCodexSave();
  if ((await runCodexCommand(() => codexCommands.deleteCodexEntry(id))) === undefined) return;
  const sectionIds = new Set(state().codexEntrySections.filter((s) => s.entry_id === id).map((s) => s.id));
  codexStore.setState({
    codexEntries: state().codexEntries.filter((e) => e.id !== id),
    codexEntrySections: state().codexEntrySections.filter((s) => s.entry_id !== id),
    codexEntryFields: state().codexEntryFields.filter((f) => !sectionIds.has(f.section_id)),
  });
  if (codexView.getState().openEntryId === id) {
    startDraft(null);
    codexView.setState({ openEntryId: null });
  }
}

// Files a dragged entry where it was dropped: the target section's entries take the positions 0, 1,
// 2 … in their new order, the entry its new section; the section it left is not renumbered.
export async function moveEntry(id: string, drop: EntryDrop): Promise<void> {
  const places = new Map(drop.order.map((e, i) => [e.id, i]));
  codexStore.setState({
    codexEntries: state().codexEntries.map((e) =>
      places.has(e.id) ? { ...e, position: places.get(e.id)!, entry_type: drop.sectionId } : e,
    ),
  });
  await runCodexCommand(() => codexCommands.moveCodexEntry(id, drop.sectionId, drop.index));
}

export async function createSection(name: string, icon: string): Promise<void> {
  const created = await runCodexCommand(() => codexCommands.createCodexSection(name, icon));
  if (created) codexStore.setState({ codexSections: [...state().codexSections, created] });
}

// Commits a section's new name: trimmed, and nothing when it is empty or unchanged.
export async function renameSection(id: string, typed: string): Promise<void> {
  const name = typed.trim();
  const section = state().codexSections.find((s) => s.id === id);
  if (!section || !name || name === section.name) return;
  codexStore.setState({ codexSections: state().codexSections.map((s) => (s.id === id ? { ...s, name } : s)) });
  await runCodexCommand(() => codexCommands.renameCodexSection(id, name));
}

export async function moveSection(id: string, step: -1 | 1): Promise<void> {
  const position = movedSectionPosition(state().codexSections, id, step);
  if (position === null) return;
  codexStore.setState({ codexSections: state().codexSections.map((s) => (s.id === id ? { ...s, position } : s)) });
  await runCodexCommand(() => codexCommands.reorderCodexSection(id, position));
}

// Deletes a section with its entries: the command first, then the screen lets them go.
export async function deleteSection(id: string): Promise<void> {
  if ((await runCodexCommand(() => codexCommands.deleteCodexSection(id))) === undefined) return;
  const gone = new Set(sectionEntries(state().codexEntries, id).map((e) => e.id));
  const goneSections = new Set(state().codexEntrySections.filter((s) => gone.has(s.entry_id)).map((s) => s.id));
  codexStore.setState({
    codexSections: state().codexSections.filter((s) => s.id !== id),
    codexEntries: state().codexEntries.filter((e) => !gone.has(e.id)),
    codexEntrySections: state().codexEntrySections.filter((s: CodexEntrySection) => !gone.has(s.entry_id)),
    codexEntryFields: state().codexEntryFields.filter((f: CodexEntryField) => !goneSections.has(f.section_id)),
  });
  const open = codexView.getState().openEntryId;
  if (open && gone.has(open)) {
    startDraft(null);
    codexView.setState({ openEntryId: null });
  }
}
