// Opening an entry from outside the codex view: in the codex view itself, or beside the chapter in
// the inspector's codex panel.
import { appState } from '../app/appState';
import { codexStore } from './codexStore';

export function openInCodex(entryId: string): void {
  codexStore.setState({ pendingCodexSelectId: entryId });
  appState.setState({ activeViewMode: 'codex' });
}

// The timeline view gives way to the editor; the inspector shows the entry's profile.
export function openBeside(entryId: string): void {
  const { activeViewMode } = appState.getState();
  appState.setState({
    ...(activeViewMode === 'timeline' ? { activeViewMode: 'editor' as const } : {}),
    showInspector: true,
    inspectorCodexRequest: { entryId, at: Date.now() },
  });
}
