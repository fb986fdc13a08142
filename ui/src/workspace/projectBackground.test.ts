// @vitest-environment happy-dom
// The workspace's background loader: the project's own picture at every load and after the
// settings changed it, the window background copied into a project without one, and nothing
// left of the project's picture once the project closes.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState, initialAppState } from '../app/appState';
import { emit } from '../app/events';
import { setImagesDirPath } from '../editor/pictureAddress';
import { settingsStore } from '../settings/settingsStore';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { backgroundProject, watchProjectBackground } from './projectBackground';

let shell: FakeShell;
let projectBackground: string | null;
let stop: () => void;

beforeEach(() => {
  projectBackground = null;
  shell = installFakeShell(({ cmd, args }) => {
    if (cmd === 'get_project_bg_image') return projectBackground;
    if (cmd === 'set_project_bg_image') return (projectBackground = args.sourcePath ? 'copied.png' : null);
    return null;
  });
  appState.setState({ ...initialAppState(), projectOpen: true });
  setImagesDirPath('/books/One/.tavlen-assets');
  stop = watchProjectBackground();
});
afterEach(() => {
  stop();
  shell.remove();
  setImagesDirPath(null);
  settingsStore.setState({ bg_image_path: null });
  backgroundProject.reset('close');
});

const shown = () => document.documentElement.style.getPropertyValue('--app-bg-image');
const settle = () => new Promise((done) => setTimeout(done, 10));

describe('the project background', () => {
  it('copies the window background into a project without one and shows the copy', async () => {
    settingsStore.setState({ bg_image_path: '/home/ann/sky.png' });
    await backgroundProject.load!();
    expect(shell.commands('set_project_bg_image').map((c) => c.args)).toEqual([{ sourcePath: '/home/ann/sky.png' }]);
    expect(decodeURIComponent(appState.getState().projectBgImage ?? '')).toContain('/books/One/.tavlen-assets/copied.png');
    expect(decodeURIComponent(shown())).toContain('/books/One/.tavlen-assets/copied.png');
  });

  it('reads the project background again when the settings changed it', async () => {
    await backgroundProject.load!();
    expect(appState.getState().projectBgImage).toBeNull();
    projectBackground = 'own.jpg';
    emit('project-background-changed', undefined, window);
    await settle();
    expect(decodeURIComponent(appState.getState().projectBgImage ?? '')).toContain('/.tavlen-assets/own.jpg');
  });

  it('closing the project leaves the window background in use', async () => {
    projectBackground = 'own.jpg';
    settingsStore.setState({ bg_image_path: '/home/ann/sky.png' });
    await backgroundProject.load!();
    backgroundProject.reset('close');
    expect(appState.getState().projectBgImage).toBeNull();
    expect(shown()).not.toContain('own.jpg');
  });
});
