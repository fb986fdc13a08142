// The citation commands of the back end: the source list, its import from reference files, the
// per-source usage counts, with the file dialog they start from.
import { callCommand } from '../app/commands';
import { openFileDialog } from '../app/bridge';
import type { CitationSource } from './sources';

export const REFERENCE_FILTER = { name: 'Reference library', extensions: ['bib', 'bibtex', 'ris'] };

export const citationCommands = {
  getCitationSources: () => callCommand<CitationSource[]>('get_citation_sources'),
  saveCitationSources: (sources: readonly CitationSource[]) => callCommand<null>('save_citation_sources', { sources }),
  // The merged list; nothing is stored.
  importCitationFile: (path: string) => callCommand<CitationSource[]>('import_citation_file', { path }),
  // Source id → number of citation nodes naming it.
  citationUsage: () => callCommand<Record<string, number>>('citation_usage'),
  pickReferenceFile: () => openFileDialog({ chooser: 'reference-library', filters: [REFERENCE_FILTER] }),
};
