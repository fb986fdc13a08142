// @vitest-environment happy-dom
// The "Metadata Manager": adding with its checks, and deleting a label that documents carry.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { FieldDialog } from './FieldDialog';
import { MetadataManager } from './MetadataManager';
import { annotationsStore } from './annotationStore';
import { resetStores, setFields } from '../testing/stores';

let shell: FakeShell;
let view: TestRoot;

beforeEach(() => {
  resetStores();
  setFields({
    labels: [{ id: 'red', name: 'Red', color: '#c9566b', position: 0 }],
    statuses: [],
    documents: [
      { id: 'a', name: 'A', label_id: 'red' },
      { id: 'b', name: 'B', label_id: 'red' },
      { id: 'c', name: 'C', label_id: null },
    ],
  });
  shell = installFakeShell((call) =>
    call.cmd === 'create_label' ? { id: 'new', name: call.args.name, color: call.args.color, position: 1 } : null,
  );
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

function button(label: string): HTMLButtonElement {
  const found = [...view.host.querySelectorAll('button')].find((b) => b.textContent?.trim() === label || b.getAttribute('aria-label') === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
}

async function type(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('Metadata Manager', () => {
  it('refuses a repeated name, adds a new one and clears documents of a deleted label', async () => {
    await view.render(<MetadataManager initialTab="label" onClose={() => {}} />);
    expect(view.host.textContent).toContain('2 docs');
    const name = view.host.querySelector('input[placeholder="Label name\u2026"]') as HTMLInputElement;
    await type(name, ' red ');
    await act(async () => button('Add').click());
    expect(view.host.textContent).toContain('A label with that name already exists.');
    expect(shell.commands('create_label')).toHaveLength(0);

    await type(name, '  Flashback ');
    await act(async () => button('Add').click());
    expect(shell.commands('create_label')[0].args).toEqual({ name: 'Flashback', color: '#6b9fd4' });
    expect(annotationsStore.getState().labels.map((l) => l.name)).toEqual(['Red', 'Flashback']);

    await act(async () => button('Delete label').click());
    expect(view.host.textContent).toContain(
      '"Red" will be permanently deleted. 2 documents are currently using this label; their label will be cleared (set to none).',
    );
    await act(async () => button('Delete').click());
    expect(shell.commands('delete_label')[0].args).toEqual({ id: 'red' });
    expect(appState.getState().documents.map((d) => d.label_id)).toEqual([null, null, null]);
    expect(annotationsStore.getState().labels.map((l) => l.name)).toEqual(['Flashback']);
  });

  it('shows the statuses tab with its hint and empty list', async () => {
    await view.render(<MetadataManager initialTab="status" onClose={() => {}} />);
    expect(view.host.textContent).toContain('No statuses yet. Add one above.');
    expect(view.host.textContent).toContain('Statuses describe workflow state');
  });
});

describe('field dialog', () => {
  it('confirms a dropdown only with options, and hands back the trimmed name', async () => {
    let result: unknown = null;
    await view.render(<FieldDialog allowedTypes={['text', 'dropdown', 'date']} onConfirm={(d) => (result = d)} onCancel={() => {}} />);
    expect([...view.host.querySelectorAll('[aria-label="Field type"] button')].map((b) => b.textContent)).toEqual(['Text', 'Dropdown', 'Date']);
    await type(view.host.querySelector('input') as HTMLInputElement, '  Mood ');
    await act(async () => button('Dropdown').click());
    expect(button('+ Add Field').disabled).toBe(true);
    const option = view.host.querySelector('input[placeholder="Add option, press Enter\u2026"]') as HTMLInputElement;
    for (const text of ['calm', 'calm']) {
      await type(option, text);
      await act(async () => option.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    }
    await act(async () => button('+ Add Field').click());
    expect(result).toEqual({ name: 'Mood', type: 'dropdown', options: ['calm'] });
  });
});
