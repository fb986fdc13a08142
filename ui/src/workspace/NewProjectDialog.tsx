// The new-project form in a dialog over the workspace, for "New Project…" while a book is open.
import { useDialogFocus } from '../app/dialogFocus';
import { appState } from '../app/appState';
import { NewProjectForm } from './StartScreen';
import { closeNewProjectDialog, newProjectRequest } from './newProject';

export function NewProjectDialog() {
  const shown = newProjectRequest((s) => s.dialog);
  const projectOpen = appState((s) => s.projectOpen);
  if (!shown || !projectOpen) return null;
  return <NewProjectCard />;
}

function NewProjectCard() {
  const dialogRef = useDialogFocus(closeNewProjectDialog);
  return (
    <div className="modal-backdrop" onMouseDown={(e) => e.target === e.currentTarget && closeNewProjectDialog()}>
      <div className="modal-card new-project-dialog" ref={dialogRef} role="dialog" aria-modal="true" aria-label="New Project">
        <h2>New Project</h2>
        <NewProjectForm initialMode="blank" onCancel={closeNewProjectDialog} onCreated={closeNewProjectDialog} />
      </div>
    </div>
  );
}
