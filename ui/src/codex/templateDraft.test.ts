// The template manager's "Update": the commands it sends for a draft, through a recording layer.
import { describe, expect, it } from 'vitest';
import type { CodexTemplateField, CodexTemplateSection } from './records';
import {
  addDraftField,
  addDraftSection,
  applyTemplateDraft,
  changeField,
  fieldUsers,
  loadTemplateDraft,
  moveDraftField,
  removeDraftField,
  removeDraftSection,
  sectionUsers,
  setSectionTitle,
  type TemplateCommands,
  type TemplateDraft,
} from './templateDraft';

const section = (id: string, title: string, position: number): CodexTemplateSection => ({ id, template_id: 't', title, position });
const field = (id: string, sectionId: string, label: string, position: number): CodexTemplateField => ({
  id,
  template_id: 't',
  label,
  field_type: 'text',
  options: '[]',
  position,
  section_id: sectionId,
});
const stored = {
  codexTemplateSections: [section('s1', 'Looks', 0), section('s2', 'Story', 1), section('x', 'Other template', 0)],
  codexTemplateFields: [field('a', 's1', 'Hair', 0), field('b', 's1', 'Eyes', 1), field('c', 's1', 'Height', 2), field('d', 's2', 'Arc', 0)],
};
stored.codexTemplateSections[2].template_id = 'other';

// Runs "Update" and answers the commands sent, one line each.
async function sent(draft: TemplateDraft): Promise<string[]> {
  const calls: string[] = [];
  let made = 0;
  const record =
    (name: string, answer?: () => { id: string }) =>
    async (...args: unknown[]) => {
      calls.push(`${name} ${args.map((a) => JSON.stringify(a)).join(' ')}`);
      return answer?.();
    };
  const api = {
    deleteCodexTemplateField: record('delete_field'),
    deleteCodexTemplateSection: record('delete_section'),
    createCodexTemplateSection: record('create_section', () => ({ id: `made${++made}` })),
    renameCodexTemplateSection: record('rename_section'),
    createCodexTemplateField: record('create_field', () => ({ id: `made${++made}` })),
    updateCodexTemplateField: record('update_field'),
    moveCodexTemplateSection: record('move_section'),
    moveCodexTemplateField: record('move_field'),
  } as unknown as TemplateCommands;
  await applyTemplateDraft(draft, stored, api);
  return calls;
}

const base = () => loadTemplateDraft('t', stored);

describe('what "Update" sends', () => {
  it.each([
    ['nothing for an unchanged draft', () => base(), []],
    ['nothing for a section renamed to the same text', () => setSectionTitle(base(), 's1', 'Looks'), []],
    ['a rename for a new title', () => setSectionTitle(base(), 's1', 'Face'), ['rename_section "s1" "Face"']],
    ['only a move for a field moved', () => moveDraftField(base(), 'c', -1), ['move_field "c" 0.5']],
    [
      'nothing for a section added, given a field and removed again',
      () => {
        const d = addDraftField(addDraftSection(base(), 'n1'), 'n1', 'n2');
        return removeDraftSection(d, 'n1');
      },
      [],
    ],
    [
      'a new section and its field, the field in the answered section',
      () => changeField(addDraftField(addDraftSection(base(), 'n1'), 'n1', 'n2'), 'n2', { label: 'Leader' }),
      ['create_section "t" "" 2', 'create_field "t" "Leader" "text" 0 "made1" "[]"'],
    ],
    [
      'deletions first, fields before sections',
      () => removeDraftSection(removeDraftField(base(), 'a'), 's2'),
      ['delete_field "a"', 'delete_section "s2"'],
    ],
    [
      'a changed type sent with label and options',
      () => changeField(base(), 'd', { field_type: 'dropdown', options: '["x"]' }),
      ['update_field "d" "Arc" "dropdown" "[\\"x\\"]"'],
    ],
  ] as const)('%s', async (_name, make, expected) => expect(await sent(make())).toEqual(expected));

  it('gives a field moved up between two others their mean', () => {
    expect(moveDraftField(base(), 'c', -1).fields.find((f) => f.id === 'c')?.position).toBe(0.5);
    expect(moveDraftField(base(), 'a', -1).fields.find((f) => f.id === 'a')?.position).toBe(0);
    expect(moveDraftField(base(), 'b', 1).fields.find((f) => f.id === 'b')?.position).toBe(3);
  });
});

describe('who uses a stored part', () => {
  const entrySections = [
    { id: 'e1s', entry_id: 'e1', title: '', position: 0, template_section_id: 's1' },
    { id: 'e2s', entry_id: 'e2', title: '', position: 0, template_section_id: 's1' },
  ];
  const entryFields = [
    { id: 'f1', section_id: 'e1s', label: '', field_type: 'text', options: '[]', position: 0, template_field_id: 'a' },
    { id: 'f2', section_id: 'e2s', label: '', field_type: 'text', options: '[]', position: 0, template_field_id: 'b' },
  ];
  it('counts entries', () => {
    expect([sectionUsers('s1', entrySections), sectionUsers('s2', entrySections)]).toEqual([2, 0]);
    expect([fieldUsers('a', entrySections, entryFields), fieldUsers('c', entrySections, entryFields)]).toEqual([1, 0]);
  });
});
