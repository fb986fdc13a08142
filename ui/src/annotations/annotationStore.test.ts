// @vitest-environment happy-dom
// The annotation lists in the workspace store and the custom-field changes of the outliner.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import {
  addCustomField,
  customFieldValue,
  deleteCustomField,
  editCustomField,
  loadAnnotationLists,
  moveCustomField,
  setCustomFieldValue,
} from './annotationStore';
import { annotationsStore } from './annotationStore';
import { resetStores } from '../testing/stores';

let shell: FakeShell;
beforeEach(() => {
  resetStores();
  shell = installFakeShell((call) => {
    switch (call.cmd) {
      case 'get_labels':
        return [{ id: 'l', name: 'Red', color: '#c9566b', position: 0 }];
      case 'get_statuses':
        throw 'database is locked';
      case 'get_custom_field_defs':
        return [
          { id: 'a', name: 'A', position: 0, field_type: 'text', options: '[]' },
          { id: 'b', name: 'B', position: 1, field_type: 'text', options: '[]' },
          { id: 'c', name: 'C', position: 2, field_type: 'text', options: '[]' },
        ];
      case 'get_document_custom_field_values':
        return [
          { document_id: 'd1', field_def_id: 'a', value: 'x' },
          { document_id: 'd1', field_def_id: 'b', value: 'y' },
        ];
      case 'create_custom_field_def':
        return { id: 'n', name: call.args.name, position: 3, field_type: call.args.fieldType, options: call.args.options };
      default:
        return null;
    }
  });
});
afterEach(() => shell.remove());

const order = () => annotationsStore.getState().customFieldDefs.map((d) => `${d.id}@${d.position}`);

describe('annotation lists', () => {
  it('loads the lists of a project, a failed one empty', async () => {
    await loadAnnotationLists();
    expect(annotationsStore.getState().labels).toHaveLength(1);
    expect(annotationsStore.getState().statuses).toEqual([]);
    expect(customFieldValue('d1', 'b')).toBe('y');
    expect(customFieldValue('d2', 'b')).toBe('');
  });

  it('moves, edits, adds and deletes columns, store first', async () => {
    await loadAnnotationLists();
    moveCustomField('b', -1);
    expect(order()).toEqual(['b@-1', 'a@0', 'c@2']);
    expect(shell.commands('move_custom_field_def')[0].args).toEqual({ id: 'b', position: -1 });
    moveCustomField('a', 1);
    expect(order()).toEqual(['b@-1', 'c@2', 'a@3']);
    moveCustomField('a', 1);
    expect(shell.commands('move_custom_field_def')).toHaveLength(2);

    await editCustomField('c', { name: 'Mood', type: 'dropdown', options: ['calm'] });
    expect(shell.calls.slice(-2).map((c) => [c.cmd, c.args])).toEqual([
      ['rename_custom_field_def', { id: 'c', name: 'Mood' }],
      ['update_custom_field_def_type', { id: 'c', fieldType: 'dropdown', options: '["calm"]' }],
    ]);
    await addCustomField({ name: 'Day', type: 'date', options: ['ignored'] });
    expect(shell.commands('create_custom_field_def')[0].args).toEqual({ name: 'Day', fieldType: 'date', options: '[]' });
    expect(order()).toEqual(['b@-1', 'c@2', 'a@3', 'n@3']);

    setCustomFieldValue('d2', 'a', '2026-01-02');
    expect(customFieldValue('d2', 'a')).toBe('2026-01-02');
    deleteCustomField('a');
    expect(customFieldValue('d1', 'a')).toBe('');
    expect(customFieldValue('d1', 'b')).toBe('y');
    expect(order()).toEqual(['b@-1', 'c@2', 'n@3']);
  });
});
