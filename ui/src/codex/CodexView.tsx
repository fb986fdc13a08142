// The codex view, the workspace's story bible: the sidebar beside the home page or the open entry.
import './codex.css';
import { ViewTourOffer } from '../app/TourHelpButton';
import '../annotations/annotations.css';
import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { saveSettings, updateSettings, useSettings } from '../settings/settingsStore';
import { flushCodexSideSaves, registerCodexFlush } from './codexFlush';
import { saveDraft } from './entryDraft';
import { codexStore } from './codexStore';
import { codexView, resetCodexView } from './codexViewState';
import { codexCommands } from './commands';
import { openEntry } from './codexActions';
import { CodexHome } from './CodexHome';
import { CodexImportDialog } from './CodexImportDialog';
import { CodexSidebar } from './CodexSidebar';
import { EntryPage } from './EntryPage';
import { TemplateManager } from './TemplateManager';
import { sidebarWidth } from './entryLists';

function useWindowWidth(): number {
  const [width, setWidth] = useState(window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return width;
}

// The separator between the sidebar and the main area: dragging changes the width live, and the
// release stores a changed width in the settings.
function ResizeHandle({ width, windowWidth }: { width: number; windowWidth: number }) {
  const start = useRef<{ x: number; width: number } | null>(null);
  return (
    <div
      className="codex-resize"
      role="separator"
      aria-orientation="vertical"
      aria-label="Resize sidebar"
      title="Resize sidebar"
      onPointerDown={(e) => {
        start.current = { x: e.clientX, width };
        e.currentTarget.setPointerCapture(e.pointerId);
      }}
      onPointerMove={(e) => {
        if (!start.current) return;
        updateSettings({ binder_width: sidebarWidth(Math.round(start.current.width + e.clientX - start.current.x), windowWidth) });
      }}
      onPointerUp={() => {
        const began = start.current;
        start.current = null;
        if (began && began.width !== width) void saveSettings().catch((error) => console.error('[codex] saving the width failed', error));
      }}
    />
  );
}

export function CodexView() {
  const openEntryId = useStore(codexView, (s) => s.openEntryId);
  const importing = useStore(codexView, (s) => s.importing);
  const managingTemplates = useStore(codexView, (s) => s.managingTemplates);
  const entries = useStore(codexStore, (s) => s.codexEntries);
  const pending = useStore(codexStore, (s) => s.pendingCodexSelectId);
  const windowWidth = useWindowWidth();
  const width = sidebarWidth(useSettings((s) => s.binder_width) ?? 0, windowWidth);

  // Shown: the side panels' saves first, then the entries as the book holds them now.
  useEffect(() => {
    let live = true;
    const unregister = registerCodexFlush(saveDraft);
    void (async () => {
      await flushCodexSideSaves();
      const fresh = await codexCommands.getCodexEntries();
      if (live) codexStore.setState({ codexEntries: fresh });
    })();
    return () => {
      live = false;
      unregister();
      resetCodexView();
    };
  }, []);

  // An entry another view asked for opens once the list holds it.
  useEffect(() => {
    if (!pending || !entries.some((e) => e.id === pending)) return;
    codexStore.setState({ pendingCodexSelectId: null });
    void openEntry(pending, false, true);
  }, [pending, entries]);

  const open = entries.find((e) => e.id === openEntryId);
  return (
    <div className="codex-view" data-tour="codex-view">
      <aside className="codex-sidebar" aria-label="Codex entries" style={{ width }} data-tour="codex-sidebar">
        <CodexSidebar />
      </aside>
      <ResizeHandle width={width} windowWidth={windowWidth} />
      <div className="codex-main" data-tour="codex-main">
        <ViewTourOffer tour="codex" label="Codex" />
        {open ? (
          <EntryPage key={open.id} entry={open} />
        ) : (
          <CodexHome />
        )}
      </div>
      {managingTemplates && <TemplateManager onClose={() => codexView.setState({ managingTemplates: false })} />}
      {importing && <CodexImportDialog path={importing.path} preview={importing.preview} onClose={() => codexView.setState({ importing: null })} />}
    </div>
  );
}
