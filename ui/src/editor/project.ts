// The editor's share of a project's opening and closing: saves still scheduled for the project
// before are dropped, its editors' histories go, and the picture folder follows the project.
import type { ProjectPart } from '../app/projectPart';
import { bumpProjectGeneration } from './autosave';
import { editorCommands } from './commands';
import { editorStore, initialEditor } from './editorStore';
import { clearHistories } from './historyCache';
import { setImagesDirPath } from './pictureAddress';

export const editorProject: ProjectPart = {
  name: 'editor',
  reset(reason) {
    bumpProjectGeneration();
    clearHistories();
    editorStore.setState(initialEditor());
    if (reason === 'close') setImagesDirPath(null);
  },
  load: () => editorCommands.getImagesDirPath().then(setImagesDirPath, () => setImagesDirPath(null)),
};
