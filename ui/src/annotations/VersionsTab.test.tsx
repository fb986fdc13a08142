// @vitest-environment happy-dom
// The "Versions" tab: the active document's snapshots with their word counts, naming a new one,
// and opening one in the view.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import type { Snapshot } from './records';
import { VersionsTab } from './VersionsTab';
import { annotationsStore } from './annotationStore';
import { resetStores } from '../testing/stores';

const snap = (id: string, message: string): Snapshot => ({
  id,
  document_id: 'doc',
  content: `{"n":"${id}"}`,
  message,
  created_at: '2026-03-04T05:06:07+00:00',
  title_image: '',
});

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  appState.setState({
    documents: [{ id: 'doc', name: 'D', content: 'NOW' }],
    panes: [{ id: 'p', activeDocId: 'doc', activeResearchItemId: null }],
  });
  shell = installFakeShell((call) => {
    if (call.cmd === 'get_snapshots') return [snap('b', 'Second'), snap('a', '')];
    if (call.cmd === 'count_documents') return call.args.contents.map((_: string, i: number) => 1200 + i);
    if (call.cmd === 'create_snapshot') return snap('c', call.args.message);
    return null;
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 30)));

describe('Versions tab', () => {
  it('lists the snapshots with their counts and opens one in the view', async () => {
    await view.render(<VersionsTab />);
    await settle();
    expect(shell.commands('get_snapshots')[0].args).toEqual({ documentId: 'doc' });
    const rows = [...view.host.querySelectorAll('.versions-row')];
    expect(rows).toHaveLength(2);
    expect(rows[0].textContent).toContain('Second');
    expect(rows[0].textContent).toContain((1200).toLocaleString() + ' words');
    expect(view.host.textContent).not.toContain('Show changes');

    await act(async () => (rows[1].firstChild as HTMLElement).click());
    expect((annotationsStore.getState().snapshotView?.snap as never as Snapshot).id).toBe('a');
    expect(view.host.textContent).toContain('Show changes');
    // The open row offers no "Restore" of its own.
    expect(view.host.querySelectorAll('.versions-row')[1].textContent).not.toContain('Restore');
  });

  it('takes a snapshot with the trimmed name from the name row', async () => {
    await view.render(<VersionsTab />);
    await settle();
    const newButton = [...view.host.querySelectorAll('button')].find((b) => b.title === 'New Snapshot')!;
    await act(async () => newButton.click());
    const input = view.host.querySelector('input[placeholder="Snapshot name\u2026"]') as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, '  Before the rewrite ');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await settle();
    expect(shell.commands('create_snapshot')[0].args).toEqual({ documentId: 'doc', content: 'NOW', message: 'Before the rewrite' });
    expect(view.host.querySelectorAll('.versions-row')[0].textContent).toContain('Before the rewrite');
  });
});
