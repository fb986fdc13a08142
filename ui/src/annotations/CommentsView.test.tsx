// @vitest-environment happy-dom
// The "All Comments" view: its load failure with "Retry", the groups by document in the order of
// their first comments, the search over texts and document names, the background reload when a
// comment is added, and opening a document.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { emit } from '../app/events';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { resetStores } from '../testing/stores';
import { allCommentsStore, initialAllComments } from './allComments';
import { CommentsView } from './CommentsView';
import type { Comment } from './records';

const comment = (id: string, doc: string, content: string, resolved = false): Comment => ({
  id,
  document_id: doc,
  anchor_id: 'global',
  content,
  author: id === 'c1' ? 'Ada' : '',
  created_at: '2026-03-04T05:06:07+00:00',
  is_resolved: resolved,
});

let shell: FakeShell;
let view: TestRoot;
let stored: Comment[];
let failing: boolean;
let opened: string[];

beforeEach(() => {
  resetStores();
  allCommentsStore.setState(initialAllComments());
  appState.setState({
    activeViewMode: 'comments',
    documents: [
      { id: 'd1', name: 'Low Water' },
      { id: 'd2', name: 'Harbour Lights' },
    ],
  });
  stored = [comment('c1', 'd2', 'Check the year'), comment('c2', 'd1', 'Too long', true), comment('c3', 'd2', 'Name the boat'), comment('c4', 'gone', 'Lost')];
  failing = false;
  opened = [];
  shell = installFakeShell((call) => {
    if (call.cmd !== 'get_all_comments') return null;
    if (failing) throw 'The project is closed.';
    return stored;
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
const texts = (css: string) => [...view.host.querySelectorAll(css)].map((e) => e.textContent);
const render = () => view.render(<CommentsView openDocument={(id) => opened.push(id)} />);

describe('All Comments', () => {
  it('groups by document in the order of their first comments, and opens a document', async () => {
    await render();
    await settle();
    expect(texts('.all-comments-doc')).toEqual(['Harbour Lights2', 'Low Water1', 'Unknown document1']);
    expect(texts('.all-comments-text')).toEqual(['Check the year', 'Name the boat', 'Too long', 'Lost']);
    expect(texts('.all-comments-author')).toEqual(['Ada']);
    const resolved = view.host.querySelector('.all-comments-card.resolved')!;
    expect(resolved.textContent).toContain('Resolved');
    expect(resolved.textContent).toContain(new Date('2026-03-04T05:06:07Z').toLocaleDateString(undefined, { month: 'short', day: 'numeric', year: 'numeric' }));
    await act(async () => view.host.querySelectorAll<HTMLElement>('.all-comments-card')[2].click());
    expect(opened).toEqual(['d1']);
    expect(appState.getState().activeViewMode).toBe('editor');
  });

  it.each([
    ['a comment text, in any case', '  BOAT ', ['Name the boat']],
    ["a document's name", 'low', ['Too long']],
    ['"Unknown document"', 'unknown', ['Lost']],
  ])('lets the search through %s', async (_name, query, shown) => {
    await render();
    await settle();
    await typeInto(view.host.querySelector('input[type=search]')!, query);
    expect(texts('.all-comments-text')).toEqual(shown);
  });

  it('says when nothing matches, and when there are no comments', async () => {
    await render();
    await settle();
    await typeInto(view.host.querySelector('input[type=search]')!, ' gulls ');
    expect(view.host.querySelector('.all-comments-body')!.textContent).toBe('No comments match "gulls".');
    stored = [];
    await act(async () => emit('comments-updated', { docId: 'd1' }));
    await settle();
    expect(view.host.querySelector('.all-comments-body')!.textContent).toBe(
      'No comments yet.Select text in the editor and add a comment via the inspector.',
    );
  });

  it('shows a failed load with Retry, and reloads in the background when a comment is added', async () => {
    failing = true;
    await render();
    await settle();
    expect(view.host.querySelector('[role=alert]')!.textContent).toContain('Failed to load comments.');
    expect(view.host.querySelector('[role=alert]')!.textContent).toContain('The project is closed.');
    failing = false;
    await act(async () => view.host.querySelector<HTMLButtonElement>('[role=alert] button')!.click());
    await settle();
    expect(texts('.all-comments-text')).toHaveLength(4);
    stored = [...stored, comment('c5', 'd1', 'New one')];
    await act(async () => emit('comments-updated', { docId: 'd1' }));
    await settle();
    expect(texts('.all-comments-text')).toContain('New one');
    expect(view.host.querySelector('.all-comments-head .annotations-badge')!.textContent).toBe('5');
  });
});
