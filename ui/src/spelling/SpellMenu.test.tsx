// The spelling menu against a stand-in shell: its items, a suggestion replacing the marked word,
// and an addition to the dictionary that fails, which keeps the menu open and the word marked and
// says why.
// @vitest-environment happy-dom
import type { Editor } from '@tiptap/core';
import { act, useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { emit } from '../app/events';
import { makeEditor, p } from '../editor/tests/editorHarness';
import { settingsStore } from '../settings/settingsStore';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { reloadSharedChecker } from './editorChecker';
import { SpellMenuHost } from './SpellMenu';
import { rebuildSpelling, spellcheckKey } from './spellcheckExtension';

let shell: FakeShell;
let root: TestRoot;
let editor: Editor;

function Host({ element }: { element: HTMLElement }) {
  const within = useRef<HTMLElement>(element);
  return <SpellMenuHost within={within} />;
}

const items = () => [...document.querySelectorAll('.spell-menu [role=menuitem], .spell-menu .spell-none')].map((e) => e.textContent?.replace(/^[^\p{L}]+/u, '').trim());
const item = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('.spell-menu [role=menuitem]')].find((e) => e.textContent?.replace(/^[^\p{L}]+/u, '').trim() === text)!;

beforeEach(async () => {
  shell = installFakeShell((call) => {
    if (call.cmd === 'add_to_dictionary') throw 'Could not write /settings/config.json: No space left on device.';
    return null;
  });
  settingsStore.setState({ spellcheck_enabled: true, spellcheck_locales: ['en-us'], spellcheck_locale: 'en-us', custom_dictionary: [] });
  await reloadSharedChecker();
  editor = makeEditor({ type: 'doc', content: [p('The wrold is wide')] });
  rebuildSpelling(editor.view);
  root = mountTestRoot();
  await root.render(<Host element={editor.view.dom.parentElement!} />);
  await act(async () => emit('spellcheck-context', { word: 'wrold', from: 5, to: 10, x: 40, y: 40, suggestions: ['world', 'wold'] }, editor.view.dom));
});

afterEach(async () => {
  await root.unmount();
  editor.destroy();
  shell.remove();
});

describe('the spelling menu', () => {
  it('offers the suggestions, then adding and ignoring, and a suggestion replaces the word', async () => {
    expect(items()).toEqual(['world', 'wold', 'Add "wrold" to Dictionary', 'Ignore']);
    await act(async () => item('world').click());
    expect(editor.getText()).toBe('The world is wide');
    expect(document.querySelector('.spell-menu')).toBeNull();
  });

  it('keeps the menu open and the word marked when the dictionary cannot be saved, and says why', async () => {
    await act(async () => item('Add "wrold" to Dictionary').click());
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    expect(document.querySelector('.spell-menu')).not.toBeNull();
    expect(appState.getState().toast?.message).toContain('No space left on device');
    expect(spellcheckKey.getState(editor.state)!.marks.find().length).toBe(1);
  });
});
