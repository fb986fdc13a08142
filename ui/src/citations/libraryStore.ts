// The open project's source library as this window holds it: loaded whole, changed here and saved
// whole after every change.
import { create } from 'zustand';
import { showToast } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import { citationCommands } from './commands';
import { MISSING_TITLE_AND_AUTHOR, countImport, lacksTitleAndAuthor, newSourceId, type CitationSource, type ImportCounts } from './sources';

export interface LibraryState {
  sources: CitationSource[];
  // Set after the first load, whether it succeeded or not.
  loaded: boolean;
  saving: boolean;
}

const initialLibrary = (): LibraryState => ({ sources: [], loaded: false, saving: false });

export const libraryStore = create<LibraryState>()(initialLibrary);

// Raised when the project changes, so that an answer for the project before is dropped.
let generation = 0;

export async function loadLibrary(): Promise<void> {
  const noted = generation;
  let sources: CitationSource[] = [];
  try {
    sources = await citationCommands.getCitationSources();
  } catch (error) {
    console.error('loadCitationSources:', error);
  }
  if (noted !== generation) return;
  libraryStore.setState({ sources, loaded: true });
}

// The editor's load: once per project. The editor's citation host calls it, and is there only
// while the project's style has citations on.
export function loadLibraryOnce(): Promise<void> {
  return libraryStore.getState().loaded ? Promise.resolve() : loadLibrary();
}

// Saves the whole list. A failure leaves the changes in the window and tells the author, since
// they would otherwise be lost at the next opening without a word.
export async function saveLibrary(): Promise<void> {
  libraryStore.setState({ saving: true });
  try {
    await citationCommands.saveCitationSources(libraryStore.getState().sources);
  } catch (error) {
    console.error('saveCitationSources:', error);
    showToast(`Could not save the sources: ${error}`);
  } finally {
    libraryStore.setState({ saving: false });
  }
}

// Replaces the source with the same id, or appends it.
export function putSource(source: CitationSource): Promise<void> {
  const { sources } = libraryStore.getState();
  const at = sources.findIndex((s) => s.id === source.id);
  const next = at < 0 ? [...sources, source] : sources.map((s, i) => (i === at ? source : s));
  libraryStore.setState({ sources: next });
  return saveLibrary();
}

export function removeSource(id: string): Promise<void> {
  libraryStore.setState({ sources: libraryStore.getState().sources.filter((s) => s.id !== id) });
  return saveLibrary();
}

// Puts what a form holds into the library: a new source gets its id, an edited one keeps it.
// Answers the stored source, or the sentence that refuses it.
export async function storeFormSource(form: CitationSource, isNew: boolean): Promise<{ source: CitationSource } | { refused: string }> {
  if (lacksTitleAndAuthor(form)) return { refused: MISSING_TITLE_AND_AUTHOR };
  const source = isNew ? { ...form, id: newSourceId(form, libraryStore.getState().sources) } : form;
  await putSource(source);
  return { source };
}

// Imports a reference file; an error of the command reaches the caller and the library stays.
export async function importReferenceFile(path: string): Promise<ImportCounts> {
  const before = libraryStore.getState().sources;
  const merged = await citationCommands.importCitationFile(path);
  const counts = countImport(before, merged);
  libraryStore.setState({ sources: merged });
  await saveLibrary();
  return counts;
}

// The library's share of opening and closing a project: it starts empty and unloaded. It is read
// by the editor's citation host once the style has citations on (which the style module knows,
// and which this folder does not import, since the styler shows the style choices of this folder),
// and by the Sources view at every opening.
export const citationsProject: ProjectPart = {
  name: 'citations',
  reset: () => {
    generation++;
    libraryStore.setState(initialLibrary(), true);
  },
};
