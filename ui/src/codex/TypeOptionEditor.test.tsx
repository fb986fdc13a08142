// @vitest-environment happy-dom
// The option editor and the choice picker as the author meets them.
import { act } from 'react';
import { afterEach, beforeEach, expect, it } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { mountTestRoot, typeInto, type TestRoot } from '../testing/render';
import { ChoicePicker } from './ChoicePicker';
import { codexProject, codexStore } from './codexStore';
import { TypeOptionEditor } from './TypeOptionEditor';

let shell: FakeShell;
let root: TestRoot;

beforeEach(() => {
  let n = 0;
  shell = installFakeShell((call) =>
    call.cmd === 'create_codex_type_option' ? { id: `o${++n}`, ...call.args } : null,
  );
  codexProject.reset('open');
  root = mountTestRoot();
});

afterEach(async () => {
  await root.unmount();
  shell.remove();
});

const texts = (selector: string) => [...root.host.querySelectorAll(selector)].map((e) => e.textContent);
const click = (element: Element) => act(async () => (element as HTMLElement).click());

it('lists the built-in names, adds with Enter, recolours from the palette and removes', async () => {
  await root.render(<TypeOptionEditor kind="category" sectionId="character" onClose={() => {}} />);
  expect(texts('h2')).toEqual(['Character Roles']);
  expect(texts('.codex-option-badge')).toEqual(['Built-in', 'Built-in', 'Built-in', 'Built-in']);
  expect(root.host.querySelectorAll('[title="Built-in color"]')).toHaveLength(4);

  const input = root.host.querySelector<HTMLInputElement>('input[placeholder="Add new…"]')!;
  const add = [...root.host.querySelectorAll('button')].find((b) => b.textContent === 'Add')!;
  await typeInto(input, '  ');
  expect(add.disabled).toBe(true);
  await typeInto(input, 'Mentor');
  await act(async () => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
  expect(shell.commands('create_codex_type_option')[0].args).toEqual({ category: 'character_role', name: 'Mentor', color: '#8a7a63' });
  expect(texts('.codex-option-name')).toContain('Mentor');

  await click(root.host.querySelector('[title="Change color"]')!);
  expect(root.host.querySelector('[aria-pressed="true"]')?.getAttribute('aria-label')).toBe('#8a7a63');
  expect(root.host.querySelectorAll('.codex-option-palette button')).toHaveLength(7);
  await click(root.host.querySelector('[aria-label="#c9566b"]')!);
  expect(shell.commands('update_codex_type_option_color')[0].args).toEqual({ id: 'o1', color: '#c9566b' });
  expect(codexStore.getState().codexTypeOptions.character_role[0].color).toBe('#c9566b');

  await click([...root.host.querySelectorAll('button')].find((b) => b.textContent === 'Remove')!);
  expect(shell.commands('delete_codex_type_option')[0].args).toEqual({ id: 'o1' });
  expect(texts('.codex-option-name')).not.toContain('Mentor');
});

it('titles a custom section by its name and a dropdown field by its label, without built-ins', async () => {
  codexStore.setState({ codexSections: [{ id: 'lore', name: 'Lore', icon: 'sparkles', position: 3 }] });
  await root.render(<TypeOptionEditor kind="category" sectionId="lore" onClose={() => {}} />);
  expect(texts('h2')).toEqual(['Lore Categories']);
  await root.render(<TypeOptionEditor kind="category" sectionId="gone" onClose={() => {}} />);
  expect(texts('h2')).toEqual(['Categories']);

  let choices: string[] = [];
  await root.render(<TypeOptionEditor kind="choices" label="Eyes" choices={['blue']} onChange={(c) => (choices = c)} onClose={() => {}} />);
  expect(texts('h2')).toEqual(['Edit options: Eyes']);
  expect(root.host.querySelectorAll('.codex-option-swatch, .codex-option-badge')).toHaveLength(0);
  await typeInto(root.host.querySelector<HTMLInputElement>('input')!, ' green ');
  await click([...root.host.querySelectorAll('button')].find((b) => b.textContent === 'Add')!);
  expect(choices).toEqual(['blue', 'green']);
});

it('offers built-in names, stored names and the edit item', async () => {
  codexStore.setState({
    codexTypeOptions: {
      character_role: [],
      location_type: [{ id: 'x', category: 'location_type', name: 'Harbour', color: '#5a7a94' }],
      item_type: [],
    },
  });
  let chosen = '';
  await root.render(<ChoicePicker sectionId="location" value="" onChoose={(name) => (chosen = name)} />);
  expect(texts('.codex-choice-button')).toEqual(['Type']);
  await click(root.host.querySelector('.codex-choice-button')!);
  expect(texts('[role="option"]')).toEqual(['City', 'Building', 'Room', 'Country', 'Wilderness', 'Other', 'Harbour', '✎  Edit types…']);
  await click(root.host.querySelectorAll('[role="option"]')[6]);
  expect(chosen).toBe('Harbour');
  await click(root.host.querySelector('.codex-choice-button')!);
  await click(root.host.querySelector('.codex-choice-edit')!);
  expect(texts('h2')).toEqual(['Location Types']);
});
