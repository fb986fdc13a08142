// The open project's codex as this window holds it: the eight lists, loaded together when a project
// opens and reloaded together by refreshCodex, and the entry a view asked to select next.
import { create } from 'zustand';
import { showToast } from '../app/appState';
import { saveFailing } from '../app/failingSaves';
import type { ProjectPart } from '../app/projectPart';
import { codexCommands } from './commands';
import { forgetCodexView } from './codexViewState';
import type {
  CodexEntry,
  CodexEntryField,
  CodexEntrySection,
  CodexSection,
  CodexTemplate,
  CodexTemplateField,
  CodexTemplateSection,
  CodexTypeOption,
} from './records';

// The three categories of the built-in sections, present in the grouped options even when empty.
export const BUILTIN_CATEGORIES = ['character_role', 'location_type', 'item_type'] as const;

export interface CodexState {
  codexEntries: CodexEntry[];
  codexSections: CodexSection[];
  // Grouped by category, each list in the order the back end answered.
  codexTypeOptions: Record<string, CodexTypeOption[]>;
  codexTemplates: CodexTemplate[];
  codexTemplateSections: CodexTemplateSection[];
  codexTemplateFields: CodexTemplateField[];
  codexEntrySections: CodexEntrySection[];
  codexEntryFields: CodexEntryField[];
  // The entry a view asked the codex view to select once it shows.
  pendingCodexSelectId: string | null;
}

export function groupTypeOptions(options: readonly CodexTypeOption[]): Record<string, CodexTypeOption[]> {
  const grouped: Record<string, CodexTypeOption[]> = {};
  for (const category of BUILTIN_CATEGORIES) grouped[category] = [];
  for (const option of options) (grouped[option.category] ??= []).push(option);
  return grouped;
}

const initialCodex = (): CodexState => ({
  codexEntries: [],
  codexSections: [],
  codexTypeOptions: groupTypeOptions([]),
  codexTemplates: [],
  codexTemplateSections: [],
  codexTemplateFields: [],
  codexEntrySections: [],
  codexEntryFields: [],
  pendingCodexSelectId: null,
});

export const codexStore = create<CodexState>()(initialCodex);

// Raised when the project changes, so that an answer for the project before is dropped.
let generation = 0;

// Reloads the eight lists at once; a list whose command fails reads as empty.
export async function refreshCodex(): Promise<void> {
  const noted = generation;
  const [entries, sections, options, templates, templateSections, templateFields, entrySections, entryFields] =
    await Promise.all([
      codexCommands.getCodexEntries(),
      codexCommands.getCodexSections(),
      codexCommands.getCodexTypeOptions(),
      codexCommands.getCodexTemplates(),
      codexCommands.getCodexTemplateSections(),
      codexCommands.getCodexTemplateFields(),
      codexCommands.getCodexEntrySections(),
      codexCommands.getCodexEntryFields(),
    ]);
  if (noted !== generation) return;
  // An entry whose save is failing stays as the window holds it: the book's copy is the older one.
  const held = new Map(codexStore.getState().codexEntries.filter((e) => saveFailing(`codex:${e.id}`)).map((e) => [e.id, e]));
  codexStore.setState({
    codexEntries: entries.map((e) => held.get(e.id) ?? e),
    codexSections: sections,
    codexTypeOptions: groupTypeOptions(options),
    codexTemplates: templates,
    codexTemplateSections: templateSections,
    codexTemplateFields: templateFields,
    codexEntrySections: entrySections,
    codexEntryFields: entryFields,
  });
}

// Runs a codex command whose change the views have already shown. A failure would otherwise leave
// the screen showing an edit that was never stored: it is told with a toast and the lists are
// reloaded from the book. Answers the command's answer, or undefined when it failed.
export async function runCodexCommand<T>(command: () => Promise<T>): Promise<T | undefined> {
  try {
    return await command();
  } catch (error) {
    showToast(String(error));
    await refreshCodex();
    return undefined;
  }
}

// The codex's share of opening and closing a project: emptied, then loaded whole.
export const codexProject: ProjectPart = {
  name: 'codex',
  reset: () => {
    generation++;
    forgetCodexView();
    codexStore.setState(initialCodex(), true);
  },
  load: refreshCodex,
};
