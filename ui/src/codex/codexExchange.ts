// Exporting sheets and the story bible, and starting an import from another book: each waits for
// the open entry's pending save, and keeps its progress in the codex view's state.
import { getProjectDisplayTitle, showToast } from '../app/appState';
import { type CodexExportFormat, exportCodexBook, exportFileName, sheetBook, storyBibleBook } from './codexBook';
import { flushCodexSave } from './codexFlush';
import { codexStore } from './codexStore';
import { codexView } from './codexViewState';
import { codexCommands } from './commands';
import { countAllMentions, entryMentions } from './mentions';

// One sheet of the open entry, or every entry as a story bible.
export async function exportCodex(kind: 'sheet' | 'bible', format: CodexExportFormat): Promise<void> {
  codexView.setState({ exportStatus: { busy: true, error: null } });
  try {
    await flushCodexSave();
    const title = getProjectDisplayTitle() ?? 'Codex';
    const lists = codexStore.getState();
    let done: boolean;
    if (kind === 'sheet') {
      const id = codexView.getState().openEntryId;
      const entry = lists.codexEntries.find((e) => e.id === id);
      if (!entry) throw 'No entry is open.';
      const mentions = await entryMentions(entry, lists.codexEntries);
      const appearsIn = (mentions?.draft ?? []).filter((m) => m.count > 0).map((m) => ({ name: m.name, count: m.count }));
      done = await exportCodexBook(format, exportFileName(entry.name), sheetBook(title, entry, lists, new Map([[entry.id, appearsIn]])));
    } else {
      const appearances = await countAllMentions(lists.codexEntries);
      done = await exportCodexBook(format, exportFileName(`${title} Codex`), storyBibleBook(title, lists, appearances));
    }
    codexView.setState({ exportStatus: null });
    if (done) showToast('Exported.', 'success');
  } catch (error) {
    codexView.setState({ exportStatus: { busy: false, error: String(error) } });
  }
}

// Asks for another book and shows what its codex holds in the import dialog.
export async function startCodexImport(): Promise<void> {
  let path: string | null;
  try {
    path = await codexCommands.pickBook();
  } catch (error) {
    showToast(String(error));
    return;
  }
  if (!path) return;
  await flushCodexSave();
  try {
    const preview = await codexCommands.previewCodexImport(path);
    codexView.setState({ importing: { path, preview } });
  } catch (error) {
    showToast(String(error));
  }
}
