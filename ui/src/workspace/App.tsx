// The application's top-level view: the workspace frame (binder, the editor area or the outliner,
// the inspector) with its transient message, the repair offer and the first-run set-up wizard.
import { useEffect, useRef } from 'react';
import { WithSnapshotPane } from '../annotations/SnapshotPane';
import { CommentsView } from '../annotations/CommentsView';
import { EditorPopovers, useAnnotationDialogs } from '../annotations/EditorPopovers';
import { RepairDialog } from './RepairDialog';
import { NewProjectDialog } from './NewProjectDialog';
import { FocusModeControls } from './FocusMode';
import { PaneEdge, usePaneWidths } from '../binder/PaneEdge';
import { Toast } from '../app/Toast';
import { LeaveWhileFailingDialog, SaveFailureNotice, SaveStatus } from '../editor/SaveStatus';
import { appState, getProjectDisplayTitle } from '../app/appState';
import { startShell } from './startShell';
import { toggleView } from './menuEvents';
import { BinderPanel } from '../binder/BinderPanel';
import { binderUi, openDocument } from '../binder/binderActions';
import { Inspector } from '../binder/Inspector';
import { Outliner } from '../binder/Outliner';
import { hasPageOfType, type Doc } from '../binder/tree';
import { TargetDialog } from '../binder/TargetDialog';
import { ExportDialog } from '../compile/ExportDialog';
import { TemplateDialogHost } from '../import/TemplateDialog';
import { SetupWizardHost } from '../import/SetupWizard';
import { createProjectFromManuscriptSafely } from './projectActions';
import { WorldCard } from '../export/WorldCard';
import { InspectorPreview } from '../compile/InspectorPreview';
import type { EditorSettings } from '../editor/documentEditor';
import { EditorPane } from '../editor/EditorPane';
import { ContinuousView } from '../editor/continuous/ContinuousView';
import { StartScreen } from './StartScreen';
import { FileViewer } from '../pictures/FileViewer';
import { ProjectSearch } from '../search/ProjectSearch';
import { CelebrationOverlay, GoalChip, SprintTimer } from '../stats/FloatingWidgets';
import { WritingStatsView } from '../stats/WritingStatsView';
import { SettingsHost } from '../settings/SettingsHost';
import { useUnavailableLocales } from '../spelling/useUnavailableLocales';
import { toggleShowInvisibles } from '../editor/invisiblesSetting';
import { useSettings } from '../settings/settingsStore';
import { ensureFontFaceLoaded } from '../style/fontFaces';
import { StyleNotice } from '../style/StyleNotice';
import { StylerView } from '../style/styler/StylerView';
import { styleState } from '../style/styleStore';
import { CitationPopoverHost, useCitationDialog } from '../citations/CitationPopover';
import { SourcesView } from '../citations/SourcesView';
import { CodexView } from '../codex/CodexView';
import { TimelineView } from '../timeline/TimelineView';
import { TimelineInspector } from '../timeline/EventEditor';
import { OnTheTimeline } from '../timeline/OnTheTimeline';
import { enterTimelineAutoHide, exitTimelineAutoHide } from '../timeline/timelineStore';
import { CodexNameCard } from '../codex/CodexNameCard';
import { CodexAtMenu } from '../codex/AtMenu';
import { InspectorCodexPanel } from '../codex/InspectorCodexPanel';
import { DocumentCodexTags, useOutlinerCodex } from '../codex/CodexEntryPicker';
import { CodexQuickFind } from '../codex/QuickFind';
import type { ProjectStyleConfig } from '../style/styleConfig';
import { tourState } from '../tour/tourState';
import { startGuidedTour } from './guidedTour';

// The editor's settings from the live settings store: the editors follow every change at once,
// and the formatting-marks button saves the settings.
function useEditorSettings(): EditorSettings {
  const autosaveIntervalMs = useSettings((s) => s.autosave_interval_ms);
  const autoCapitalise = useSettings((s) => s.auto_capitalise);
  const typewriterScrolling = useSettings((s) => s.typewriter_scrolling);
  const showInvisibles = useSettings((s) => s.show_invisibles);
  const flagWhitespaceIssues = useSettings((s) => s.flag_whitespace_issues);
  const focusDimming = useSettings((s) => s.focus_dimming);
  return {
    autosaveIntervalMs: typeof autosaveIntervalMs === 'number' ? autosaveIntervalMs : 300,
    autoCapitalise: autoCapitalise !== false,
    typewriterScrolling: typewriterScrolling === true,
    showInvisibles: showInvisibles === true,
    toggleShowInvisibles,
    flagWhitespaceIssues: flagWhitespaceIssues !== false,
    focusDimming: focusDimming === 'paragraph' || focusDimming === 'sentence' ? focusDimming : 'off',
  };
}

// The book's design for the editors, with the faces of its body and heading fonts added to the
// page once the font list is in.
function useBookStyle(): ProjectStyleConfig {
  const style = styleState((s) => s.config);
  const fontsLoaded = styleState((s) => s.fontsLoaded);
  const { body_font: body, header_font: heading } = style;
  useEffect(() => {
    if (!fontsLoaded) return;
    ensureFontFaceLoaded(body);
    if (heading !== 'none') ensureFontFaceLoaded(heading);
  }, [body, heading, fontsLoaded]);
  return style;
}

// The focused pane's editor, or its file viewer when it shows a research file; an open snapshot
// shows in its own pane beside it.
function EditorArea() {
  const pane = appState((s) => s.panes[s.focusedPaneIndex]);
  const researchItem = appState((s) => {
    const id = s.panes[s.focusedPaneIndex]?.activeResearchItemId;
    return id ? (s.documents.find((d) => d.id === id) ?? null) : null;
  });
  const settings = useEditorSettings();
  const style = useBookStyle();
  const citation = useCitationDialog();
  const dialogs = { ...useAnnotationDialogs(), citation };
  // The toolbar offers index marks once the book has an Index page outside the Trash.
  const hasIndexPage = appState((s) => hasPageOfType(s.documents as Doc[], s.trashId, 'index'));
  if (!pane) return null;
  if (pane.activeResearchItemId) {
    return (
      <WithSnapshotPane>
        {researchItem && (
          <FileViewer item={researchItem} focused onFocus={() => appState.setState({ focusedPaneIndex: appState.getState().panes.indexOf(pane) })} />
        )}
      </WithSnapshotPane>
    );
  }
  return (
    <WithSnapshotPane>
      <EditorPane
        paneId={pane.id}
        docId={pane.activeDocId}
        settings={settings}
        style={style}
        dialogs={dialogs}
        citationsEnabled={style?.citations?.enabled ?? false}
        hasIndexPage={hasIndexPage}
      />
    </WithSnapshotPane>
  );
}

function ContinuousArea() {
  const selectedIds = binderUi((s) => s.continuous.ids);
  const style = useBookStyle();
  return <ContinuousView settings={useEditorSettings()} selectedIds={selectedIds} style={style} citationsEnabled={style?.citations?.enabled ?? false} />;
}

export function App() {
  useEffect(() => startShell(), []);
  const unavailableLocales = useUnavailableLocales();
  const tourPaused = tourState((s) => s.pausedStep !== null);
  const tour = { paused: tourPaused, start: () => void startGuidedTour({ resume: true }) };
  const projectOpen = appState((s) => s.projectOpen);
  const bookUnlocked = appState((s) => s.bookUnlocked);
  const showBinder = appState((s) => s.showBinder);
  const showInspector = appState((s) => s.showInspector);
  const focusMode = appState((s) => s.focusMode);
  const viewMode = appState((s) => s.activeViewMode);
  const showSearch = appState((s) => s.showSearch);
  const citationsEnabled = styleState((s) => s.config?.citations?.enabled ?? false);
  const outlinerCodex = useOutlinerCodex();
  const paneWidths = usePaneWidths();
  appState((s) => s.storedProjectTitle);
  const title = projectOpen ? getProjectDisplayTitle() : null;
  // The styler takes the whole width: its settings and preview need it more than the binder.
  const styling = projectOpen && viewMode === 'styler';
  const timeline = projectOpen && viewMode === 'timeline';
  // The timeline takes the window: the binder hides, and the inspector unless an event is open;
  // leaving brings both back as they were.
  const wasTimeline = useRef(false);
  useEffect(() => {
    if (timeline && !wasTimeline.current) enterTimelineAutoHide();
    if (!timeline && wasTimeline.current) exitTimelineAutoHide();
    wasTimeline.current = timeline;
  }, [timeline]);
  return (
    <main
      className="workspace"
      data-project-open={projectOpen ? 'true' : 'false'}
      data-focus-mode={projectOpen && focusMode ? 'true' : undefined}
      style={paneWidths}
    >
      <header className="workspace-header">
        <h1>Tavlen</h1>
        {title && <span className="project-title">{title}</span>}
        {projectOpen && <SaveStatus />}
        {projectOpen && bookUnlocked && (
          <span className="book-unlocked" role="status" title={bookUnlocked}>
            Not locked: keep this book open in one window only
          </span>
        )}
        <button
          className="toolbar-outliner"
          disabled={!projectOpen}
          aria-pressed={viewMode === 'outliner'}
          onClick={() => toggleView('outliner')}
        >
          Outliner
        </button>
        <button
          type="button"
          className="toolbar-codex"
          disabled={!projectOpen}
          aria-pressed={viewMode === 'codex'}
          onClick={() => toggleView('codex')}
        >
          Codex
        </button>
        <button
          type="button"
          className="toolbar-stats"
          disabled={!projectOpen}
          aria-pressed={viewMode === 'stats'}
          onClick={() => toggleView('stats')}
        >
          Writing Stats
        </button>
      </header>
      {projectOpen && <StyleNotice />}
      <div className="workspace-body">
        {(!projectOpen || (showBinder && !focusMode && !styling)) && (
          <>
            <BinderPanel />
            <PaneEdge pane="binder" />
          </>
        )}
        {projectOpen && showSearch && !styling && <ProjectSearch />}
        <section className="workspace-center">
          {!projectOpen && <StartScreen />}
          {projectOpen &&
            (viewMode === 'styler' ? (
              <StylerView />
            ) : viewMode === 'outliner' ? (
              <Outliner codex={outlinerCodex} />
            ) : viewMode === 'stats' ? (
              <WritingStatsView />
            ) : viewMode === 'codex' ? (
              <CodexView />
            ) : viewMode === 'timeline' ? (
              <TimelineView />
            ) : viewMode === 'sources' ? (
              <SourcesView />
            ) : viewMode === 'comments' ? (
              <CommentsView openDocument={openDocument} />
            ) : viewMode === 'scrivenings' ? (
              <ContinuousArea />
            ) : (
              <EditorArea />
            ))}
        </section>
        {timeline && showInspector && !focusMode && <TimelineInspector />}
        {projectOpen && showInspector && !focusMode && !styling && !timeline && <PaneEdge pane="inspector" />}
        {projectOpen && showInspector && !focusMode && !styling && !timeline && (
          <Inspector
            preview={(doc) => <InspectorPreview doc={doc} />}
            codex={(doc) => <InspectorCodexPanel doc={doc} />}
            codexTags={(doc) => <DocumentCodexTags doc={doc} />}
            timeline={(doc) => <OnTheTimeline doc={doc} />}
          />
        )}
      </div>
      {projectOpen && focusMode && <FocusModeControls />}
      {/* Before the dialogs, which cover it. */}
      <WorldCard />
      <TargetDialog />
      <ExportDialog />
      <TemplateDialogHost />
      <CelebrationOverlay />
      <SprintTimer />
      <GoalChip />
      <Toast />
      <SaveFailureNotice />
      <LeaveWhileFailingDialog />
      <RepairDialog />
      <NewProjectDialog />
      <SettingsHost failedDictionaries={unavailableLocales} tour={tour} />
      <SetupWizardHost createBook={createProjectFromManuscriptSafely} />
      {projectOpen && <EditorPopovers />}
      {projectOpen && <CodexNameCard />}
      {projectOpen && <CodexAtMenu />}
      <CodexQuickFind />
      {projectOpen && citationsEnabled && <CitationPopoverHost />}
    </main>
  );
}
