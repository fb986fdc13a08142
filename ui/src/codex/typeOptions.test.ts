// @vitest-environment happy-dom
// Type options through a recording command layer: the palette in turn per category, what adding
// refuses, the colour of an entry's chip, and a failed command shown and undone by a reload.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { codexProject, codexStore, refreshCodex } from './codexStore';
import type { CodexTypeOption } from './records';
import { addTypeOption, entryChoice, readdUsedCategory, recolorTypeOption, removeTypeOption } from './typeOptions';

let shell: FakeShell;
let stored: CodexTypeOption[];
let failCreate: string | null;

beforeEach(() => {
  stored = [];
  failCreate = null;
  let n = 0;
  shell = installFakeShell((call) => {
    switch (call.cmd) {
      case 'get_codex_type_options':
        return stored;
      case 'create_codex_type_option': {
        if (failCreate) throw failCreate;
        const option = { id: `o${++n}`, category: call.args.category, name: call.args.name, color: call.args.color };
        stored.push(option);
        return option;
      }
      case 'get_codex_entries':
      case 'get_codex_sections':
      case 'get_codex_templates':
      case 'get_codex_template_sections':
      case 'get_codex_template_fields':
      case 'get_codex_entry_sections':
      case 'get_codex_entry_fields':
        return [];
      default:
        return null;
    }
  });
  codexProject.reset('open');
  appState.setState({ toast: null });
});

afterEach(() => shell.remove());

const names = (category: string) => (codexStore.getState().codexTypeOptions[category] ?? []).map((o) => `${o.name} ${o.color}`);

describe('adding options', () => {
  it('gives each category the palette in turn, from its own count', async () => {
    for (const name of ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']) await addTypeOption('item_type', name);
    await addTypeOption('custom_category:lore', 'first');
    expect(names('item_type').at(6)).toBe('g #b06840');
    expect(names('item_type').at(7)).toBe('h #8a7a63');
    expect(names('custom_category:lore')).toEqual(['first #8a7a63']);
  });

  it('trims, and refuses empty, stored and built-in names exactly', async () => {
    const cases: [string, string, boolean][] = [
      ['character_role', ' Protagonist ', false],
      ['character_role', 'protagonist', true],
      ['character_role', '   ', false],
      ['character_role', ' Mentor ', true],
      ['character_role', 'Mentor', false],
      ['custom_category:x', 'Protagonist', true],
    ];
    for (const [category, typed, adds] of cases) {
      const before = shell.commands('create_codex_type_option').length;
      await addTypeOption(category, typed);
      expect(shell.commands('create_codex_type_option').length - before, `${category} ${typed}`).toBe(adds ? 1 : 0);
    }
    expect(names('character_role')).toEqual(['protagonist #8a7a63', 'Mentor #d4a853']);
  });

  it('keeps the lists of two custom sections apart, each with its own colours', async () => {
    await addTypeOption('custom_category:a', 'one');
    await addTypeOption('custom_category:b', 'zero');
    await addTypeOption('custom_category:b', 'Mage');
    await addTypeOption('custom_category:a', 'Mage');
    expect(names('custom_category:a')).toEqual(['one #8a7a63', 'Mage #d4a853']);
    expect(names('custom_category:b')).toEqual(['zero #8a7a63', 'Mage #d4a853']);
    await recolorTypeOption('custom_category:a', 'Mage', '#5a7a94');
    const options = codexStore.getState().codexTypeOptions;
    expect(entryChoice({ entry_type: 'a', fields: '{"category":"Mage"}' }, options)?.color).toBe('#5a7a94');
    expect(entryChoice({ entry_type: 'b', fields: '{"category":"Mage"}' }, options)?.color).toBe('#d4a853');
  });

  it('shows a failed create and reloads the stored list', async () => {
    stored.push({ id: 'kept', category: 'item_type', name: 'Rune', color: '#8a7a63' });
    failCreate = 'FOREIGN KEY constraint failed';
    expect(await addTypeOption('item_type', 'Orb')).toBeNull();
    expect(appState.getState().toast?.message).toBe('FOREIGN KEY constraint failed');
    expect(names('item_type')).toEqual(['Rune #8a7a63']);
  });
});

describe('the colour of an entry choice', () => {
  it('comes from the built-in name, else the first stored option, else nothing', () => {
    const options: Record<string, CodexTypeOption[]> = {
      character_role: [
        { id: '1', category: 'character_role', name: 'Mentor', color: '#5a7a94' },
        { id: '2', category: 'character_role', name: 'Mentor', color: '#c9566b' },
        { id: '3', category: 'character_role', name: 'Ghost', color: null },
        { id: '4', category: 'character_role', name: 'Minor', color: '#000000' },
      ],
      'custom_category:custom': [{ id: '5', category: 'custom_category:custom', name: 'Minor', color: '#b06840' }],
    };
    const cases: [string, string, string | null, string | null][] = [
      ['character', '{"role":"Antagonist"}', '#b45050', '#b4505033'],
      ['character', '{"role":"Minor"}', '#8a7a63', '#8a7a6333'],
      ['character', '{"role":"Mentor"}', '#5a7a94', '#5a7a9433'],
      ['character', '{"role":"Ghost"}', null, null],
      ['character', '{"role":"Removed"}', null, null],
      ['custom', '{"category":"Minor"}', '#b06840', '#b0684033'],
      ['location', '{"loc_type":"Room"}', '#b06840', '#b0684033'],
      ['item', '{"item_type":"Relic"}', '#d4a853', '#d4a85333'],
    ];
    for (const [section, fields, color, background] of cases) {
      expect(entryChoice({ entry_type: section, fields }, options), fields).toEqual({
        text: JSON.parse(fields)[Object.keys(JSON.parse(fields))[0]],
        color,
        background,
      });
    }
    expect(entryChoice({ entry_type: 'character', fields: '{"role":""}' }, options)).toBeNull();
    expect(entryChoice({ entry_type: 'character', fields: 'not json' }, options)).toBeNull();
  });

  it('re-adds a used category of a custom section, never a built-in section', async () => {
    await readdUsedCategory({ entry_type: 'lore', fields: '{"category":" Guild "}' });
    await readdUsedCategory({ entry_type: 'lore', fields: '{"category":"Guild"}' });
    await readdUsedCategory({ entry_type: 'character', fields: '{"category":"Guild"}' });
    expect(names('custom_category:lore')).toEqual(['Guild #8a7a63']);
    expect(shell.commands('create_codex_type_option')).toHaveLength(1);
    await removeTypeOption('custom_category:lore', 'Guild');
    expect(shell.commands('delete_codex_type_option')[0].args).toEqual({ id: 'o1' });
  });
});

describe('the codex store', () => {
  it('leaves [] where a list command fails and always holds the built-in categories', async () => {
    shell.answer = (call) => {
      if (call.cmd === 'get_codex_entries') throw 'no such table: codex_entries';
      if (call.cmd === 'get_codex_type_options') return [{ id: 'x', category: 'custom_category:c', name: 'N', color: null }];
      return [];
    };
    codexStore.setState({ codexEntries: [{ id: 'old' } as never] });
    await refreshCodex();
    const state = codexStore.getState();
    expect(state.codexEntries).toEqual([]);
    expect(Object.keys(state.codexTypeOptions)).toEqual(['character_role', 'location_type', 'item_type', 'custom_category:c']);
  });

  it('drops the answer for a project already left', async () => {
    let release: (value: unknown) => void = () => {};
    shell.answer = (call) =>
      call.cmd === 'get_codex_sections'
        ? new Promise((resolve) => (release = () => resolve([{ id: 's', name: 'S', icon: '', position: 0 }])))
        : [];
    const loading = refreshCodex();
    codexProject.reset('close');
    release(null);
    await loading;
    expect(codexStore.getState().codexSections).toEqual([]);
  });
});
