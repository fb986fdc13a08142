// @vitest-environment happy-dom
// The start screen: which recent books the shelf asks details for, and the new-project form.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { StartScreen } from './StartScreen';
import { installFakeShell, type Call, type FakeShell } from '../testing/fakeShell';
import { resetStores } from '../testing/stores';

let shell: FakeShell;
let view: TestRoot;
let recent: string[];
let createError: string | null;
let creator: string;

function answer(call: Call): unknown {
  switch (call.cmd) {
    case undefined:
      return '/home/a/Books'; // the folder dialog
    case 'get_recent_projects':
      return recent;
    case 'get_app_data_dir':
      return '/home/a/.local/share/com.tavlen.app';
    case 'get_recent_books':
      return call.args.paths.map((path: string) => ({ path, title: path.split('/').pop(), author: '', cover: null, source: '' }));
    case 'create_project':
      if (createError) throw createError;
      return { dbPath: `/home/a/Books/${call.args.name}/${call.args.name}.tavlen`, draftId: 'draft' };
    case 'create_project_from_template':
      if (createError) throw createError;
      return { dbPath: `/home/a/Books/${call.args.name}/${call.args.name}.tavlen`, draftId: 'draft', templateName: 'Cosy', templateCreator: creator };
    case 'get_goal_settings':
      return ['off', 500, 30, 3500, 210, 'daily'];
    case 'get_manuscript_target_settings':
      return [0, null, '0,1,2,3,4,5,6'];
    default:
      // Lists read while the new project loads.
      return /^get_.*s$/.test(call.cmd) && !call.cmd.endsWith('settings') ? [] : null;
  }
}

beforeEach(() => {
  resetStores();
  recent = [];
  createError = null;
  creator = 'Ann';
  shell = installFakeShell(answer);
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

const settle = () => act(async () => new Promise((done) => setTimeout(done, 20)));
const button = (text: string) => [...view.host.querySelectorAll('button')].find((b) => b.textContent === text || b.getAttribute('aria-label') === text)!;

async function show() {
  await view.render(<StartScreen />);
  await settle();
}

describe('the shelf', () => {
  it('asks details only for books outside the application data folder and removes one at once', async () => {
    recent = ['/home/a/Books/Novel', '/home/a/.local/share/com.tavlen.app/Tour', '/home/a/Books/Essays'];
    await show();
    expect(shell.commands('get_recent_books')[0].args).toEqual({ paths: ['/home/a/Books/Novel', '/home/a/Books/Essays'] });
    expect([...view.host.querySelectorAll('.shelf-title')].map((t) => t.textContent)).toEqual(['Novel', 'Essays']);
    expect(view.host.querySelector('h2')?.textContent).toBe('Recent Projects');
    await act(async () => button('Remove Novel from recents').click());
    expect([...view.host.querySelectorAll('.shelf-title')].map((t) => t.textContent)).toEqual(['Essays']);
    expect(shell.commands('remove_recent_project')[0].args).toEqual({ path: '/home/a/Books/Novel' });
  });
});

describe('the new-project form', () => {
  async function fillForm(name: string) {
    await show();
    await act(async () => (view.host.querySelector('button.shelf-empty') as HTMLButtonElement).click());
    await typeInto(view.host.querySelector('input[aria-label="Project name"]') as HTMLInputElement, name);
    expect(button('Create').disabled).toBe(true);
    await act(async () => button('Browse…').click());
    await settle();
    expect(view.host.querySelector('.start-form-path')?.textContent).toBe('/home/a/Books');
  }

  it('creates the project with the trimmed name in the chosen folder and opens it', async () => {
    await fillForm('  Atlas ');
    expect(button('Create').disabled).toBe(false);
    await act(async () => button('Create').click());
    await settle();
    expect(shell.commands('create_project')[0].args).toEqual({ name: 'Atlas', parentDir: '/home/a/Books' });
    expect(appState.getState().projectOpen).toBe(true);
    expect(appState.getState().projectPath).toBe('/home/a/Books/Atlas/Atlas.tavlen');
  });

  it('shows the error of a failed creation and keeps the form', async () => {
    createError = 'A project named "Atlas" already exists here.';
    await fillForm('Atlas');
    await act(async () => button('Create').click());
    await settle();
    expect(view.host.querySelector('.start-form-error')?.textContent).toBe(createError);
    expect(appState.getState().projectOpen).toBe(false);
    expect(button('Create').disabled).toBe(false);
  });

  it.each([
    ['Ann', null, 'Created from template "Cosy" by Ann.'],
    ['', null, 'Created from template "Cosy".'],
    ['Ann', 'Template archive contains an unsafe file path.', null],
  ])('from a template by %j (failing with %j) opens the book with a notice', async (by, failure, notice) => {
    creator = by;
    createError = failure;
    await show();
    await act(async () => (view.host.querySelector('button.shelf-empty') as HTMLButtonElement).click());
    await act(async () => button('From Template File…').click());
    expect(view.host.querySelector('.start-form-path')?.textContent).toBe('Click Browse to choose a .tavlentemplate file');
    await act(async () => button('Browse for a template').click());
    await settle();
    await typeInto(view.host.querySelector('input[aria-label="Project name"]') as HTMLInputElement, ' Atlas ');
    expect(button('Create').disabled).toBe(true);
    await act(async () => (view.host.querySelectorAll('.start-form-row button')[1] as HTMLButtonElement).click());
    await settle();
    await act(async () => button('Create').click());
    await settle();
    expect(shell.commands('create_project_from_template')[0].args).toEqual({ zipPath: '/home/a/Books', name: 'Atlas', parentDir: '/home/a/Books' });
    expect(appState.getState().projectOpen).toBe(!failure);
    if (failure) expect(view.host.querySelector('.start-form-error')?.textContent).toBe(`Couldn't create project from template: ${failure}`);
    else expect(appState.getState().toast?.message).toBe(notice);
  });
});
