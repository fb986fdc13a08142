// The invitation card's keyboard and placement rules against a stand-in shell: a card opened from
// the keyboard focuses its close button, Escape gives the focus back to the round button, and
// the card keeps clear of the notifications.
// @vitest-environment happy-dom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { world } from '../app/world';
import { WorldCard } from './WorldCard';

let shell: FakeShell;
let root: TestRoot;
let anchor: HTMLElement;

const box = (left: number, top: number, right: number, bottom: number) =>
  ({ left, top, right, bottom, width: right - left, height: bottom - top, x: left, y: top, toJSON: () => ({}) }) as DOMRect;

beforeEach(async () => {
  shell = installFakeShell(() => null);
  localStorage.clear();
  Object.assign(world, { on: true, base: 'https://s.test', community: 'https://s.test/world' });
  anchor = document.createElement('section');
  anchor.className = 'workspace-center';
  anchor.getBoundingClientRect = () => box(0, 0, window.innerWidth - 100, window.innerHeight - 50);
  document.body.appendChild(anchor);
  appState.setState({ projectOpen: true, focusMode: false, activeViewMode: 'editor', showInspector: false, toast: null });
  root = mountTestRoot();
  await root.render(<WorldCard />);
});

afterEach(async () => {
  await root.unmount();
  anchor.remove();
  shell.remove();
  Object.assign(world, { on: false, base: '', community: '' });
});

const round = () => root.host.querySelector('.world-card-round') as HTMLButtonElement;
// A click as the keyboard makes it: no pointer, detail 0.
const keyboardClick = (el: HTMLElement) => act(async () => void el.dispatchEvent(new MouseEvent('click', { bubbles: true, detail: 0 })));

describe('the invitation card', () => {
  it('sits 14 px inside its anchor and moves up over the notifications', async () => {
    expect(round().style.right).toBe('114px');
    expect(round().style.bottom).toBe('64px');
    const toast = document.createElement('div');
    toast.className = 'toast';
    toast.getBoundingClientRect = () => box(window.innerWidth - 300, window.innerHeight - 120, window.innerWidth - 20, window.innerHeight - 20);
    document.body.appendChild(toast);
    await act(async () => appState.setState({ toast: { message: 'Saved', tone: 'info', id: 1 } }));
    expect(round().style.bottom).toBe('130px');
    toast.remove();
  });

  it('moves the focus to the close button when opened from the keyboard, and back on Escape', async () => {
    await keyboardClick(round());
    const close = root.host.querySelector('.world-card button[aria-label="Close"]');
    expect(document.activeElement).toBe(close);
    await act(async () => void close!.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(root.host.querySelector('.world-card')).toBeNull();
    expect(document.activeElement).toBe(round());
  });

  it('is not there in focus mode or outside the editor', async () => {
    await act(async () => appState.setState({ focusMode: true }));
    expect(round()).toBeNull();
    await act(async () => appState.setState({ focusMode: false, activeViewMode: 'outliner' }));
    expect(round()).toBeNull();
  });
});
