// Entry of the interface: mounts the application into the page.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './workspace/App';
import { EditorPopovers } from './annotations/EditorPopovers';
import { CitationPopoverHost } from './citations/CitationPopover';
import { installBridge, windowLabel } from './app/bridge';
import { FloatingWindow, useCitationsOn } from './editor/floating/FloatingWindow';
import { popoutDocId } from './editor/floating/floatingDoc';
import { startAppearance } from './settings/SettingsHost';
import './settings/themes.css';
import './app/shell.css';

installBridge();
void startAppearance();

// A floating window answers the citation key and button while the book's citations are on.
function FloatingCitations() {
  return useCitationsOn() ? <CitationPopoverHost /> : null;
}

// A floating document window shows its document's editor; every other window the workspace.
const floatingDocId = popoutDocId(windowLabel());
const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      {floatingDocId ? (
        <>
          <FloatingWindow docId={floatingDocId} />
          <EditorPopovers />
          <FloatingCitations />
        </>
      ) : (
        <App />
      )}
    </StrictMode>,
  );
}
