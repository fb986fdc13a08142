// @vitest-environment happy-dom
// The snapshot pane: the comparison with the current text, its marks, and what the head offers.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import type { Snapshot } from './records';
import { SnapshotPane, isInTrash } from './SnapshotPane';
import { setShowChanges } from './snapshotState';
import { annotationsStore } from './annotationStore';
import { resetStores } from '../testing/stores';

const text = (...paragraphs: string[]) =>
  JSON.stringify({ type: 'doc', content: paragraphs.map((p) => ({ type: 'paragraph', content: [{ type: 'text', text: p }] })) });

const snap = (content: string, title_image: string | null = ''): Snapshot => ({
  id: 's1',
  document_id: 'doc',
  content,
  message: 'First',
  created_at: '2026-03-04T05:06:07+00:00',
  title_image,
});

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  shell = installFakeShell((call) => (call.cmd === 'project_images_exist' ? call.args.filenames.map(() => true) : null));
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

async function show(s: Snapshot, current: string, picture: string | null = null) {
  appState.setState({ documents: [{ id: 'doc', name: 'Chapter One', doc_type: 'chapter', content: current, title_image_path: picture }] });
  await view.render(<SnapshotPane snap={s} />);
  await act(async () => new Promise((resolve) => setTimeout(resolve, 10)));
}

const restoreButton = () => [...view.host.querySelectorAll('button')].find((b) => b.textContent === 'Confirm restore')!;

describe('snapshot pane', () => {
  it('marks what a restore brings back and takes away when changes are shown', async () => {
    await show(snap(text('The red fox.', 'Kept.')), text('The blue fox.', 'Kept.', 'Added later.'));
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: false });
    expect(restoreButton().disabled).toBe(false);
    expect(view.host.querySelector('.snap-back')).toBeNull();

    await act(async () => setShowChanges(true));
    expect([...view.host.querySelectorAll('.snap-back')].map((e) => e.textContent)).toEqual(['red']);
    expect([...view.host.querySelectorAll('.snap-removed')].map((e) => e.textContent)).toEqual(['blue', 'Added later.']);
    expect(view.host.querySelectorAll('.snap-change-active')).toHaveLength(2); // both marks of change 0

    await act(async () => annotationsStore.setState({ snapshotChangeIndex: 1 }));
    expect(view.host.querySelector('.snap-change-active')?.textContent).toBe('Added later.');
    await act(async () => setShowChanges(false));
  });

  it('offers no restore of a snapshot equal to the current text and picture', async () => {
    await show(snap(text('Same words.')), text('Same words.'));
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: true });
    expect(restoreButton().disabled).toBe(true);
    expect(restoreButton().title).toBe('Same as your current text');
  });

  it('counts another picture as a change, and an older snapshot as the same picture', async () => {
    await show(snap(text('Same.'), ''), text('Same.'), 'cover.png');
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: false });
    await view.render(<></>);
    await show({ ...snap(text('Same.'), null), id: 's2' }, text('Same.'), 'cover.png');
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: true });
    expect(view.host.textContent).toContain('This snapshot was taken before Tavlen saved chapter images');
  });

  it('compares again after the current text changes', async () => {
    await show(snap(text('Alpha.')), text('Alpha.'));
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: true });
    await act(async () => {
      appState.setState({ documents: [{ id: 'doc', name: 'Chapter One', content: text('Beta.') }] });
      await new Promise((resolve) => setTimeout(resolve, 350));
    });
    expect(annotationsStore.getState().snapshotCompare).toEqual({ same: false });
  });

  it('tells a document inside the Trash', () => {
    const docs = [
      { id: 'trash', parent_id: null },
      { id: 'ch', parent_id: 'trash' },
      { id: 'sc', parent_id: 'ch' },
      { id: 'other', parent_id: 'draft' },
    ];
    expect(isInTrash('sc', docs, 'trash')).toBe(true);
    expect(isInTrash('other', docs, 'trash')).toBe(false);
    expect(isInTrash('sc', docs, null)).toBe(false);
  });
});
