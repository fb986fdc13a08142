// The notes an export came back with, as the dialog lists them: notes that say the same of several
// documents (each naming its document first, in curly quotes) come as one line that names them
// all, and a note given twice comes once.
import type { ExportWarning } from './commands';

export interface NoteLine {
  text: string;
  // The documents the line is about, the first one opened by its "Open" button.
  docIds: string[];
}

// Names shown in one line before "and N more".
const NAMES_SHOWN = 8;
const NAMED_FIRST = /^\u201c([^\u201d]*)\u201d /;

function namesText(names: string[]): string {
  const quoted = names.slice(0, NAMES_SHOWN).map((name) => `\u201c${name}\u201d`);
  const more = names.length - quoted.length;
  return more > 0 ? `${quoted.join(', ')} and ${more} more` : `${quoted.slice(0, -1).join(', ')} and ${quoted.at(-1)}`;
}

export function noteLines(warnings: ExportWarning[]): NoteLine[] {
  const groups = new Map<string, { rest: string; names: string[]; warnings: ExportWarning[] }>();
  for (const warning of warnings) {
    const named = NAMED_FIRST.exec(warning.message);
    const key = `${warning.kind}\n${named ? warning.message.slice(named[0].length) : `\n${warning.message}`}`;
    const group = groups.get(key) ?? { rest: named ? warning.message.slice(named[0].length) : '', names: [], warnings: [] };
    if (named) group.names.push(named[1]);
    group.warnings.push(warning);
    groups.set(key, group);
  }
  return [...groups.values()].map(({ rest, names, warnings: alike }) => {
    const docIds = alike.flatMap((w) => (w.doc_id ? [w.doc_id] : []));
    if (alike.length === 1 || names.length === 0) return { text: alike[0].message, docIds: [...new Set(docIds)] };
    return { text: `${namesText(names)} (${names.length} documents): each ${rest}`, docIds };
  });
}
