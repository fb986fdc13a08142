// The application's top-level view: the workspace frame with its transient message and the
// repair offer.
import { useEffect } from 'react';
import { RepairDialog } from './app/RepairDialog';
import { Toast } from './app/Toast';
import { appState, getProjectDisplayTitle } from './app/appState';
import { startShell } from './app/startShell';

export function App() {
  useEffect(() => startShell(), []);
  const projectOpen = appState((s) => s.projectOpen);
  appState((s) => s.storedProjectTitle);
  const title = projectOpen ? getProjectDisplayTitle() : null;
  return (
    <main className="workspace" data-project-open={projectOpen ? 'true' : 'false'}>
      <header className="workspace-header">
        <h1>Tavlen</h1>
        {title && <span className="project-title">{title}</span>}
      </header>
      <Toast />
      <RepairDialog />
    </main>
  );
}
