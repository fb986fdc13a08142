// @vitest-environment happy-dom
// The inspector's "Comments" tab: the two groups, resolving and deleting (with the requests to the
// editor for inline comments), an edit to an empty text, and the page events that bring the tab
// forward and reload the list.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { CommentsTab, useInspectorComments } from './CommentsTab';
import { documentComments } from './commentsState';
import type { Comment } from './records';
import { resetStores } from '../testing/stores';
import { emit, on } from '../app/events';

const comment = (id: string, anchor: string, content: string, resolved = false): Comment => ({
  id,
  document_id: 'doc',
  anchor_id: anchor,
  content,
  author: 'Ada',
  created_at: '2026-03-04T05:06:07+00:00',
  is_resolved: resolved,
});

let shell: FakeShell;
let view: TestRoot;
let stored: Comment[];
let shown: number;
const editorRequests: string[] = [];
const requests = ['resolve-comment-mark', 'remove-comment-mark', 'scroll-to-comment'] as const;
let stopRequests: (() => void)[] = [];

function Host({ docId }: { docId: string | null }) {
  const count = useInspectorComments(docId, () => (shown += 1));
  return (
    <>
      <span data-count={count} />
      <CommentsTab />
    </>
  );
}

beforeEach(() => {
  resetStores();
  documentComments.setState({ docId: null, comments: [], highlighted: null });
  stored = [comment('c1', 'global', 'Whole scene'), comment('c2', 'a-2', 'Why here?'), comment('c3', 'a-3', 'Done', true)];
  shown = 0;
  editorRequests.length = 0;
  stopRequests = requests.map((name) => on(name, ({ commentId }) => editorRequests.push(`${name} ${commentId}`)));
  shell = installFakeShell((call) => {
    if (call.cmd === 'get_document_comments') return call.args.docId === 'doc' ? stored : [];
    return null;
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  stopRequests.forEach((stop) => stop());
  shell.remove();
});

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
const rowOf = (id: string) => view.host.querySelector(`[data-comment-id="${id}"]`) as HTMLElement;
const buttonIn = (row: Element, text: string) => [...row.querySelectorAll('button')].find((b) => b.textContent === text);

describe('Comments tab', () => {
  it('groups the comments, and resolves and deletes them with the mark in the text', async () => {
    await view.render(<Host docId="doc" />);
    await settle();
    expect(view.host.querySelector('[data-count]')!.getAttribute('data-count')).toBe('3');
    const groups = [...view.host.querySelectorAll('.comments-group')].map((g) => [g.querySelector('h4')!.textContent, g.querySelectorAll('li').length]);
    expect(groups).toEqual([
      ['document notes', 1],
      ['Inline', 2],
    ]);
    expect(buttonIn(rowOf('c3'), 'Resolve')).toBeUndefined();

    await act(async () => buttonIn(rowOf('c2'), 'Resolve')!.click());
    await act(async () => buttonIn(rowOf('c1'), 'Resolve')!.click());
    await act(async () => buttonIn(rowOf('c3'), 'Delete')!.click());
    await act(async () => buttonIn(rowOf('c1'), 'Delete')!.click());
    expect(shell.calls.filter((c) => c.cmd !== 'get_document_comments')).toEqual([
      { cmd: 'resolve_comment', args: { id: 'c2' } },
      { cmd: 'resolve_comment', args: { id: 'c1' } },
      { cmd: 'delete_comment', args: { id: 'c3' } },
      { cmd: 'delete_comment', args: { id: 'c1' } },
    ]);
    // A comment on the whole document has no mark to settle.
    expect(editorRequests).toEqual(['resolve-comment-mark a-2', 'remove-comment-mark a-3']);
    expect(buttonIn(rowOf('c2'), 'Resolve')).toBeUndefined();
    expect(view.host.querySelectorAll('li')).toHaveLength(1);

    // A click on an inline comment asks the editor to show its mark.
    await act(async () => rowOf('c2').querySelector<HTMLElement>('.comment-text')!.click());
    expect(editorRequests.at(-1)).toBe('scroll-to-comment a-2');
    expect(rowOf('c2').classList.contains('highlighted')).toBe(true);
  });

  it('does not send an edit to an empty text, and sends a trimmed one', async () => {
    await view.render(<Host docId="doc" />);
    await settle();
    await act(async () => buttonIn(rowOf('c2'), 'Edit')!.click());
    const input = rowOf('c2').querySelector('input') as HTMLInputElement;
    const type = (text: string) =>
      act(async () => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, text);
        input.dispatchEvent(new Event('input', { bubbles: true }));
      });
    const enter = () => act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await type('   ');
    await enter();
    expect(shell.commands('update_comment')).toEqual([]);
    await type('  Because of the storm ');
    await enter();
    await settle();
    expect(shell.commands('update_comment')[0].args).toEqual({ id: 'c2', content: 'Because of the storm' });
    expect(rowOf('c2').textContent).toContain('Because of the storm');
  });

  it('reloads on "comments-updated" for its document and comes forward on a clicked mark', async () => {
    await view.render(<Host docId="doc" />);
    await settle();
    stored = [...stored, comment('c4', 'global', 'New one')];
    await act(async () => void emit('comments-updated', { docId: 'other' }));
    await settle();
    expect(view.host.querySelectorAll('li')).toHaveLength(3);
    await act(async () => void emit('comments-updated', { docId: 'doc' }));
    await settle();
    expect(view.host.querySelectorAll('li')).toHaveLength(4);

    appState.setState({ inspectorSection: 'preview' });
    await act(async () => void emit('comment-clicked', { commentId: 'a-2' }));
    expect(appState.getState().inspectorSection).toBe('meta');
    expect(shown).toBe(3);
    expect(rowOf('c2').classList.contains('highlighted')).toBe(true);

    // Another document: its list replaces the first one.
    await view.render(<Host docId="empty" />);
    await settle();
    expect(view.host.textContent).toContain('No comments yet');
  });
});
