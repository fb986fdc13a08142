// What the continuous view shows: the binder's selection in its order, or the active folder and
// everything under it in binder order, never folders or notes; the active section and the count.
import { describe, expect, it } from 'vitest';
import type { Document } from '../../../app/appState';
import { activeSectionId, continuousSections, sectionPill } from '../continuousSections';

const d = (id: string, doc_type: string, parent_id: string | null, position: number): Document =>
  ({ id, name: id.toUpperCase(), doc_type, parent_id, position }) as Document;

// Draft ── Part ── Ch1 ── S1, Note, S2 ; Folder ── S3 ; Ch2
const docs = [
  d('draft', 'system_folder', null, 0),
  d('ch2', 'chapter', 'draft', 2),
  d('part', 'part', 'draft', 0),
  d('ch1', 'chapter', 'part', 0),
  d('s2', 'scene', 'ch1', 2),
  d('s1', 'scene', 'ch1', 0),
  d('note', 'note', 'ch1', 1),
  d('folder', 'folder', 'draft', 1),
  d('s3', 'scene', 'folder', 0),
];

describe('sections of the continuous view', () => {
  it.each([
    ['the selection in selection order, folders and notes left out', ['s2', 'folder', 'note', 's1'], null, ['s2', 's1']],
    ['a chapter with nothing selected: the chapter and its scenes', [], 'ch1', ['ch1', 's1', 's2']],
    ['a part: itself and everything under it', [], 'part', ['part', 'ch1', 's1', 's2']],
    ['a folder: what is under it, not itself', [], 'folder', ['s3']],
    ['the Draft: everything in binder order', [], 'draft', ['part', 'ch1', 's1', 's2', 's3', 'ch2']],
    ['nothing selected and no folder', [], null, []],
    ['a selection wins over the active folder', ['ch2'], 'part', ['ch2']],
  ])('%s', (_name, selected, folder, expected) => {
    expect(continuousSections(docs, selected, folder).map((doc) => doc.id)).toEqual(expected);
  });

  it('makes the first section active when the chosen one is not shown', () => {
    const sections = continuousSections(docs, [], 'ch1');
    expect(activeSectionId(sections, 's2')).toBe('s2');
    expect(activeSectionId(sections, 'ch2')).toBe('ch1');
    expect(activeSectionId([], 'ch2')).toBeNull();
  });

  it.each([
    [1, 250, null, '1 section \u00b7 250 words'],
    [3, 1200, null, '3 sections \u00b7 1,200 words'],
    [3, 1200, 12, '3 sections \u00b7 12 of 1,200'],
  ])('counts %i sections', (count, total, selected, text) => {
    expect(sectionPill(count, total, selected, 'en-US')).toBe(text);
  });
});
