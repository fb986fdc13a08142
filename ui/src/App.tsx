// The application's top-level view: the workspace frame (binder, the editor area or the outliner,
// the inspector) with its transient message and the repair offer.
import { useEffect, useState } from 'react';
import { api } from './app/api';
import { RepairDialog } from './app/RepairDialog';
import { Toast } from './app/Toast';
import { appState, getProjectDisplayTitle } from './app/appState';
import { startShell } from './app/startShell';
import { BinderPanel } from './binder/BinderPanel';
import { Inspector } from './binder/Inspector';
import { Outliner } from './binder/Outliner';
import { TargetDialog } from './binder/TargetDialog';
import { EditorPane, type EditorSettings } from './editor/EditorPane';
import { CelebrationOverlay, GoalChip, SprintTimer } from './stats/FloatingWidgets';
import { WritingStatsView } from './stats/WritingStatsView';

// The focused pane's editor, with the editor's settings from the global settings.
function EditorArea() {
  const pane = appState((s) => s.panes[s.focusedPaneIndex]);
  const [config, setConfig] = useState<Record<string, unknown>>({});
  const [invisibles, setInvisibles] = useState<boolean | null>(null);
  useEffect(() => {
    api.getGlobalConfig().then(setConfig, () => setConfig({}));
  }, []);
  if (!pane) return null;
  const settings: EditorSettings = {
    autosaveIntervalMs: typeof config.autosave_interval_ms === 'number' ? config.autosave_interval_ms : 300,
    autoCapitalise: config.auto_capitalise !== false,
    typewriterScrolling: config.typewriter_scrolling === true,
    showInvisibles: invisibles ?? config.show_invisibles === true,
    toggleShowInvisibles: () => setInvisibles((v) => !(v ?? config.show_invisibles === true)),
  };
  return <EditorPane paneId={pane.id} docId={pane.activeDocId} settings={settings} />;
}

export function App() {
  useEffect(() => startShell(), []);
  const projectOpen = appState((s) => s.projectOpen);
  const showBinder = appState((s) => s.showBinder);
  const showInspector = appState((s) => s.showInspector);
  const focusMode = appState((s) => s.focusMode);
  const viewMode = appState((s) => s.activeViewMode);
  appState((s) => s.storedProjectTitle);
  const title = projectOpen ? getProjectDisplayTitle() : null;
  return (
    <main className="workspace" data-project-open={projectOpen ? 'true' : 'false'}>
      <header className="workspace-header">
        <h1>Tavlen</h1>
        {title && <span className="project-title">{title}</span>}
        <button
          className="toolbar-outliner"
          disabled={!projectOpen}
          aria-pressed={viewMode === 'outliner'}
          onClick={() => appState.setState({ activeViewMode: viewMode === 'outliner' ? 'editor' : 'outliner' })}
        >
          Outliner
        </button>
        <button
          type="button"
          className="toolbar-stats"
          disabled={!projectOpen}
          aria-pressed={viewMode === 'stats'}
          onClick={() => appState.setState({ activeViewMode: viewMode === 'stats' ? 'editor' : 'stats' })}
        >
          Writing Stats
        </button>
      </header>
      <div className="workspace-body">
        {(!projectOpen || (showBinder && !focusMode)) && <BinderPanel />}
        <section className="workspace-center">
          {projectOpen &&
            (viewMode === 'outliner' ? <Outliner /> : viewMode === 'stats' ? <WritingStatsView /> : <EditorArea />)}
        </section>
        {projectOpen && showInspector && !focusMode && <Inspector />}
      </div>
      <TargetDialog />
      <CelebrationOverlay />
      <SprintTimer />
      <GoalChip />
      <Toast />
      <RepairDialog />
    </main>
  );
}
