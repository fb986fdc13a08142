// The binder's share of a project's opening and closing: its own state starts afresh, the
// remembered expansion is read back, then the document list, targets and totals.
import { showToast } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import { loadBinder, resetBinderUi } from './binderActions';
import { loadBinderExpansion, resetBinderExpansion } from './binderExpansion';

export const binderProject: ProjectPart = {
  name: 'binder',
  reset(reason) {
    resetBinderUi();
    if (reason === 'close') resetBinderExpansion();
  },
  async load() {
    await loadBinderExpansion();
    await loadBinder().catch((error) => showToast(`Could not read the binder: ${error}`));
  },
};
