// The application's top-level view: the workspace frame (binder, the editor area or the outliner,
// the inspector) with its transient message and the repair offer.
import { useEffect } from 'react';
import { WithSnapshotPane } from './annotations/SnapshotPane';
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
import { SettingsHost } from './settings/SettingsHost';
import { toggleShowInvisibles } from './editor/invisiblesSetting';
import { useSettings } from './settings/settingsStore';

// The focused pane's editor, with the editor's settings from the live settings store: the editor
// follows every change at once, and its formatting-marks button saves the settings.
function EditorArea() {
  const pane = appState((s) => s.panes[s.focusedPaneIndex]);
  const autosaveIntervalMs = useSettings((s) => s.autosave_interval_ms);
  const autoCapitalise = useSettings((s) => s.auto_capitalise);
  const typewriterScrolling = useSettings((s) => s.typewriter_scrolling);
  const showInvisibles = useSettings((s) => s.show_invisibles);
  const flagWhitespaceIssues = useSettings((s) => s.flag_whitespace_issues);
  const focusDimming = useSettings((s) => s.focus_dimming);
  if (!pane) return null;
  const settings: EditorSettings = {
    autosaveIntervalMs: typeof autosaveIntervalMs === 'number' ? autosaveIntervalMs : 300,
    autoCapitalise: autoCapitalise !== false,
    typewriterScrolling: typewriterScrolling === true,
    showInvisibles: showInvisibles === true,
    toggleShowInvisibles,
    flagWhitespaceIssues: flagWhitespaceIssues !== false,
    focusDimming: focusDimming === 'paragraph' || focusDimming === 'sentence' ? focusDimming : 'off',
  };
  // An open snapshot shows in its own pane beside the editor.
  return (
    <WithSnapshotPane>
      <EditorPane paneId={pane.id} docId={pane.activeDocId} settings={settings} />
    </WithSnapshotPane>
  );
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
      <SettingsHost />
    </main>
  );
}
