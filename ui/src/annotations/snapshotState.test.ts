// @vitest-environment happy-dom
// The workspace's snapshot functions: where the view opens and how it closes, the list kept in
// step with the commands, and the restore that saves first and reports what came back.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState, type Pane } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import type { Snapshot } from './records';
import {
  closeSnapshotView,
  confirmSnapshotRestore,
  createDocSnapshot,
  deleteSnapshotById,
  openSnapshotView,
  removePane,
  renameSnapshotById,
  restoredMessage,
  safetyMessage,
  snapshotPaneFor,
  snapshotTitle,
} from './snapshotState';
import { annotationsStore } from './annotationStore';
import { resetStores } from '../testing/stores';

const pane = (id: string, activeDocId: string | null, snapshotId?: string): Pane => ({
  id,
  activeDocId,
  activeResearchItemId: null,
  ...(snapshotId ? { snapshotId } : {}),
});

const snap = (id: string, extra: Partial<Snapshot> = {}): Snapshot => ({
  id,
  document_id: 'doc',
  content: '{"type":"doc"}',
  message: '',
  created_at: '2026-03-04T05:06:07+00:00',
  title_image: '',
  ...extra,
});

let shell: FakeShell;
beforeEach(() => {
  resetStores();
  shell = installFakeShell(() => null);
});
afterEach(() => shell.remove());

describe('the pane of a snapshot', () => {
  it.each([
    ['a pane already showing a snapshot', [pane('a', 'doc'), pane('b', 'x', 's')], 1],
    ['a single pane: a new one', [pane('a', 'doc')], null],
    ['the last pane showing another document', [pane('a', 'x'), pane('b', 'doc'), pane('c', 'doc')], 0],
    ['all showing the document: the last', [pane('a', 'doc'), pane('b', 'doc')], 1],
  ] as [string, Pane[], number | null][])('%s', (_name, panes, expected) => {
    expect(snapshotPaneFor(panes, 'doc')).toBe(expected);
  });

  it('opens in a new pane with one pane, replaces in place, and closes that pane again', () => {
    appState.setState({ panes: [pane('a', 'doc')], activeViewMode: 'outliner' });
    openSnapshotView(snap('s1'));
    let state = appState.getState();
    expect(state.activeViewMode).toBe('editor');
    expect(state.panes).toHaveLength(2);
    expect(state.panes[1].snapshotId).toBe('s1');
    expect(annotationsStore.getState().snapshotView).toMatchObject({ paneId: state.panes[1].id, addedPane: true });
    expect(state.focusedPaneIndex).toBe(0);

    openSnapshotView(snap('s2'));
    state = appState.getState();
    expect(state.panes).toHaveLength(2);
    expect(state.panes[1].snapshotId).toBe('s2');

    closeSnapshotView();
    state = appState.getState();
    expect(state.panes.map((p) => p.id)).toEqual(['a']);
    expect(annotationsStore.getState().snapshotView).toBeNull();
  });

  it('gives a borrowed pane back to its document', () => {
    appState.setState({ panes: [pane('a', 'x'), pane('b', 'doc')], focusedPaneIndex: 0 });
    openSnapshotView(snap('s1'));
    expect(appState.getState().panes[0].snapshotId).toBe('s1');
    expect(appState.getState().focusedPaneIndex).toBe(1);
    removePane(0);
    expect(annotationsStore.getState().snapshotView).toBeNull();
    expect(appState.getState().panes.map((p) => p.id)).toEqual(['b']);
    removePane(0);
    expect(appState.getState().panes).toHaveLength(1);
  });
});

describe('titles and messages', () => {
  it('names an unnamed snapshot by its time', () => {
    expect(snapshotTitle(snap('s', { message: 'Draft two' }))).toBe('Draft two');
    expect(snapshotTitle(snap('s'))).toMatch(/2026/);
    expect(snapshotTitle(snap('s', { created_at: 'not a time' }))).toBe('not a time');
    expect(safetyMessage(snap('s', { message: 'X' }))).toBe('Before restoring \u201CX\u201D');
  });

  it.each([
    [false, 0, ''],
    [true, 0, ' The chapter image it had was deleted from the project, so the current one stays.'],
    [false, 1, " One picture in the text had been deleted and couldn't come back."],
    [false, 3, " 3 pictures in the text had been deleted and couldn't come back."],
  ])('restore message (image missing %s, %i pictures)', (imageMissing, pictures, tail) => {
    expect(restoredMessage('T', imageMissing, pictures)).toBe(
      'Restored \u201CT\u201D. Your previous text is kept in Versions as Before restoring \u201CT\u201D.' + tail,
    );
  });
});

describe('the list and the restore', () => {
  it('puts a new snapshot first and keeps renames and deletions in step', async () => {
    appState.setState({ documents: [{ id: 'doc', name: 'D', content: 'TEXT' }], panes: [pane('a', 'doc')] });
    annotationsStore.setState({ snapshots: [snap('old')] as never });
    shell.answer = (call) => (call.cmd === 'create_snapshot' ? snap('new', { message: call.args.message }) : null);
    await createDocSnapshot('Named');
    expect(shell.commands('create_snapshot')[0].args).toEqual({ documentId: 'doc', content: 'TEXT', message: 'Named' });
    expect((annotationsStore.getState().snapshots as never as Snapshot[]).map((s) => s.id)).toEqual(['new', 'old']);

    openSnapshotView(snap('old'));
    await renameSnapshotById('old', 'Renamed');
    expect((annotationsStore.getState().snapshotView?.snap as never as Snapshot).message).toBe('Renamed');
    await deleteSnapshotById('old');
    expect(annotationsStore.getState().snapshotView).toBeNull();
    expect((annotationsStore.getState().snapshots as never as Snapshot[]).map((s) => s.id)).toEqual(['new']);
  });

  it('restores safely, fetches the text and settles the picture in the store', async () => {
    const cases = [
      { title_image: '', image_restored: true, picture: null, missing: false },
      { title_image: 'then.png', image_restored: true, picture: 'then.png', missing: false },
      { title_image: 'then.png', image_restored: false, picture: 'now.png', missing: true },
      { title_image: null, image_restored: false, picture: 'now.png', missing: false },
    ];
    for (const c of cases) {
      resetStores();
      appState.setState({
        documents: [{ id: 'doc', name: 'D', content: 'NOW', title_image_path: 'now.png' }],
        panes: [pane('a', 'doc')],
      });
      expect(await confirmSnapshotRestore()).toBeNull();
      openSnapshotView(snap('s1', { message: 'First', title_image: c.title_image }));
      shell.calls.length = 0;
      shell.answer = (call) =>
        call.cmd === 'restore_snapshot_safely'
          ? { document_id: 'doc', safety: snap('safe'), image_restored: c.image_restored }
          : call.cmd === 'get_document_content'
            ? 'THEN'
            : call.cmd === 'get_snapshots'
              ? [snap('safe'), snap('s1')]
              : null;
      const outcome = await confirmSnapshotRestore();
      expect(outcome).toEqual({ imageRestored: c.image_restored, imageMissing: c.missing });
      // Beside them, the counts the window shows are read again for the restored text.
      const asked = shell.calls.map((call) => call.cmd);
      const counts = new Set(['get_document_word_counts', 'get_project_stats']);
      expect(asked.filter((cmd) => !counts.has(cmd))).toEqual(['restore_snapshot_safely', 'get_document_content', 'get_snapshots']);
      expect(asked).toContain('get_document_word_counts');
      expect(shell.calls[0].args).toEqual({ snapshotId: 's1', safetyMessage: 'Before restoring \u201CFirst\u201D' });
      const doc = appState.getState().documents[0];
      expect(doc.content).toBe('THEN');
      expect(doc.title_image_path).toBe(c.picture);
      expect(annotationsStore.getState().snapshotView).toBeNull();
      expect(appState.getState().panes).toHaveLength(1);
    }
  });

  it('leaves the view open when the restore fails', async () => {
    appState.setState({ documents: [{ id: 'doc', name: 'D' }], panes: [pane('a', 'doc')] });
    openSnapshotView(snap('s1'));
    shell.answer = () => {
      throw 'Query returned no rows';
    };
    await expect(confirmSnapshotRestore()).rejects.toBe('Query returned no rows');
    expect(annotationsStore.getState().snapshotView).not.toBeNull();
  });
});
