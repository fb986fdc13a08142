// @vitest-environment happy-dom
// The outliner's custom columns: a column added through the field dialog, values edited in the
// cells (none for parts and folders), a move, and a deletion that takes the values along.
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, type TestRoot } from '../testing/render';
import { CustomCells, CustomColumnHeaders } from './CustomColumns';
import type { CustomFieldDef } from './records';
import { annotationsStore } from './annotationStore';
import { resetStores, setFields } from '../testing/stores';

const def = (id: string, name: string, position: number, field_type = 'text', options = '[]'): CustomFieldDef => ({
  id,
  name,
  position,
  field_type,
  options,
});

let shell: FakeShell;
let view: TestRoot;

function Table() {
  return (
    <table>
      <thead>
        <tr>
          <CustomColumnHeaders />
        </tr>
      </thead>
      <tbody>
        <tr data-doc="scene">
          <CustomCells doc={{ id: 'scene', doc_type: 'scene' }} />
        </tr>
        <tr data-doc="part">
          <CustomCells doc={{ id: 'part', doc_type: 'part' }} />
        </tr>
      </tbody>
    </table>
  );
}

beforeEach(() => {
  resetStores();
  setFields({
    customFieldDefs: [def('mood', 'Mood', 0, 'dropdown', '["calm","storm"]'), def('day', 'Day', 1, 'date')] as never,
    customFieldValues: { 'scene:mood': 'calm', 'part:mood': 'storm' },
  });
  shell = installFakeShell((call) => {
    if (call.cmd === 'create_custom_field_def') return def('new', call.args.name, 2, call.args.fieldType, call.args.options);
    return null;
  });
  view = mountTestRoot();
});
afterEach(async () => {
  await view.unmount();
  shell.remove();
});

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
const button = (within: ParentNode, label: string) =>
  [...within.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === label || b.textContent === label)!;
const headers = () => [...view.host.querySelectorAll('th.outliner-custom-header .outliner-custom-name')].map((h) => h.textContent);

async function setValue(element: HTMLInputElement | HTMLSelectElement, value: string) {
  await act(async () => {
    const proto = element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(element, value);
    element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
}

describe('custom columns', () => {
  it('adds a dropdown column from the field dialog, at the end', async () => {
    await view.render(<Table />);
    await act(async () => button(view.host, 'Add custom column').click());
    const dialog = document.querySelector('[role="dialog"]')!;
    expect([...dialog.querySelectorAll('[aria-label="Field type"] button')].map((b) => b.textContent)).toEqual(['Text', 'Dropdown', 'Date']);
    await setValue(dialog.querySelector('input')!, ' Leader ');
    await act(async () => button(dialog, 'Dropdown').click());
    const option = dialog.querySelector('input[placeholder="Add option, press Enter\u2026"]') as HTMLInputElement;
    await setValue(option, 'Ana');
    await act(async () => option.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await act(async () => button(dialog, '+ Add Field').click());
    await settle();
    expect(shell.commands('create_custom_field_def')[0].args).toEqual({ name: 'Leader', fieldType: 'dropdown', options: '["Ana"]' });
    expect(headers()).toEqual(['Mood', 'Day', 'Leader']);
    expect(document.querySelector('[role="dialog"]')).toBeNull();
  });

  it('edits values in the cells of every row but parts and folders', async () => {
    await view.render(<Table />);
    const scene = view.host.querySelector('[data-doc="scene"]')!;
    expect(view.host.querySelector('[data-doc="part"]')!.querySelectorAll('select, input')).toHaveLength(0);
    const mood = scene.querySelector('select[aria-label="Mood"]') as HTMLSelectElement;
    expect([...mood.options].map((o) => o.textContent)).toEqual(['\u2014', 'calm', 'storm']);
    expect(mood.value).toBe('calm');
    await setValue(mood, 'storm');
    await setValue(scene.querySelector('input[aria-label="Day"]') as HTMLInputElement, '2026-03-04');
    expect(shell.commands('set_document_custom_field_value').map((c) => c.args)).toEqual([
      { documentId: 'scene', fieldDefId: 'mood', value: 'storm' },
      { documentId: 'scene', fieldDefId: 'day', value: '2026-03-04' },
    ]);
    expect(annotationsStore.getState().customFieldValues['scene:day']).toBe('2026-03-04');
  });

  it('moves a column and deletes one with its values', async () => {
    await view.render(<Table />);
    const first = view.host.querySelector('th[data-field-id="mood"]')!;
    expect(button(first, 'Move left')).toBeUndefined();
    await act(async () => button(first, 'Move right').click());
    expect(headers()).toEqual(['Day', 'Mood']);
    expect(shell.commands('move_custom_field_def')[0].args).toEqual({ id: 'mood', position: 2 });

    const mood = view.host.querySelector('th[data-field-id="mood"]')!;
    await act(async () => button(mood, 'Mood options').click());
    await act(async () => button(mood, 'Delete').click());
    expect(headers()).toEqual(['Day']);
    expect(annotationsStore.getState().customFieldValues).toEqual({});
    expect(shell.commands('delete_custom_field_def')[0].args).toEqual({ id: 'mood' });
  });
});
