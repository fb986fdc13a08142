// Which background stands behind the workspace: the open project's own picture, copied from the
// window background when the project has none yet.
import { picturesCommands } from './commands';

// The project background's stored name after a load. When the project has none and a window
// background is set, that picture is copied into the project and becomes its own. Failures count
// as no background.
export async function loadProjectBackground(windowBackground: string | null | undefined): Promise<string | null> {
  let name: string | null = null;
  try {
    name = await picturesCommands.getProjectBgImage();
  } catch {
    name = null;
  }
  if (name || !windowBackground) return name;
  try {
    return await picturesCommands.setProjectBgImage(windowBackground);
  } catch {
    return null;
  }
}

// The local file of a stored picture: the picture folder with forward slashes, "/" and the name.
export function storedPicturePath(imagesDir: string, name: string): string {
  return `${imagesDir.replace(/\\/g, '/').replace(/\/+$/, '')}/${name}`;
}
