// The citation commands of the back end: the source list, its import from reference files, the
// per-source usage counts and the check of a chosen CSL file, with the file dialogs they start from.
import { callCommand } from '../app/commands';
import { openFileDialog } from '../app/bridge';
import type { CitationSource } from './sources';

export const REFERENCE_FILTER = { name: 'Reference library', extensions: ['bib', 'bibtex', 'ris'] };
export const CSL_FILTER = { name: 'CSL style', extensions: ['csl'] };

export const citationCommands = {
  getCitationSources: () => callCommand<CitationSource[]>('get_citation_sources'),
  saveCitationSources: (sources: readonly CitationSource[]) => callCommand<null>('save_citation_sources', { sources }),
  // The merged list; nothing is stored.
  importCitationFile: (path: string) => callCommand<CitationSource[]>('import_citation_file', { path }),
  // Source id → number of citation nodes naming it.
  citationUsage: () => callCommand<Record<string, number>>('citation_usage'),
  // The style's title, or the sentence that says why the file cannot be used.
  validateCslFile: (path: string) => callCommand<string>('validate_csl_file', { path }),
  pickReferenceFile: () => openFileDialog({ chooser: 'reference-library', filters: [REFERENCE_FILTER] }),
  pickCslFile: () => openFileDialog({ chooser: 'csl-style', filters: [CSL_FILTER] }),
};
