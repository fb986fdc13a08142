// The workspace's share of the backgrounds: the open project's own background is read at every
// project load and whenever the settings changed it, and cleared when the project closes, so that
// the window background from the global settings applies again.
import { appState } from '../app/appState';
import type { ProjectPart } from '../app/projectPart';
import { convertFileSrc } from '../app/bridge';
import { on } from '../app/events';
import { editorCommands } from '../editor/commands';
import { imagesDirPath } from '../editor/pictureAddress';
import { loadProjectBackground, storedPicturePath } from '../pictures/background';
import { setProjectBackground } from '../settings/applyTheme';
import { settingsStore } from '../settings/settingsStore';

function show(url: string | null): void {
  appState.setState({ projectBgImage: url });
  setProjectBackground(url);
}

async function reload(): Promise<void> {
  const name = await loadProjectBackground(settingsStore.getState().bg_image_path);
  if (!appState.getState().projectOpen) return show(null);
  if (!name) return show(null);
  const folder = imagesDirPath() ?? (await editorCommands.getImagesDirPath().catch(() => null));
  show(folder ? convertFileSrc(storedPicturePath(folder, name)) : null);
}

export const backgroundProject: ProjectPart = {
  name: 'background',
  reset: () => show(null),
  load: reload,
};

// The settings dialog tells the window that the project background changed.
export function watchProjectBackground(): () => void {
  return on(
    'project-background-changed',
    () => {
      if (appState.getState().projectOpen) void reload();
    },
    { target: window },
  );
}
