// The inspector's Preview mode: its message without a document, the device menu with the nested
// choice, and the note on long nested previews.
// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { appState, PREVIEW_NESTED_KEY } from '../app/appState';
import { statsStore } from '../stats/statsStore';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import type { Doc } from '../binder/tree';
import { InspectorPreview } from './InspectorPreview';

let shell: FakeShell;
let root: TestRoot;
const docs = [
  { id: 'ch1', name: 'One', parent_id: 'draft', content: '' },
  { id: 'sc1', name: 'Scene', parent_id: 'ch1', content: '' },
] as unknown as Doc[];
const click = (el: Element) => act(async () => (el as HTMLElement).click());
const menuItems = () => [...root.host.querySelectorAll('[role=menu] button')].map((b) => b.firstChild?.textContent);

beforeEach(() => {
  shell = installFakeShell(() => '<html><body></body></html>');
  localStorage.removeItem(PREVIEW_NESTED_KEY);
  appState.setState({ documents: docs, previewNested: false });
  statsStore.setState({ docCounts: { ch1: [20000, 0], sc1: [15000, 0] } });
  root = mountTestRoot();
});

afterEach(async () => {
  await root.unmount();
  shell.remove();
});

it('asks for a document without one', async () => {
  await root.render(<InspectorPreview doc={null} />);
  expect(root.host.textContent).toBe('Select a document to preview.');
});

it('offers the nested preview for a document with something inside and notes a long one', async () => {
  await root.render(<InspectorPreview doc={docs[0]} />);
  await click(root.host.querySelector('[title="Preview device"]')!);
  expect(menuItems()).toEqual(['Kindle', 'iPhone', 'iPad', 'Print', 'With everything inside']);
  expect(root.host.textContent).not.toContain('Showing about the first');
  await click([...root.host.querySelectorAll('[role=menuitemcheckbox]')][0]);
  expect(appState.getState().previewNested).toBe(true);
  expect(localStorage.getItem(PREVIEW_NESTED_KEY)).toBe('1');
  expect(root.host.textContent).toContain(
    'Showing about the first 30,000 words, to the end of a chapter, to keep the preview quick. Export to see the rest.',
  );
  await root.render(<InspectorPreview doc={docs[1]} />);
  await click(root.host.querySelector('[title="Preview device"]')!);
  expect(menuItems()).toEqual(['Kindle', 'iPhone', 'iPad', 'Print']);
});
