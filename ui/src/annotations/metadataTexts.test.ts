// The "Metadata Manager"'s checks and texts for labels and statuses.
import { describe, expect, it } from 'vitest';
import { deleteText, newNameError, usageBadge, usageCount, usageTooltip } from './metadataTexts';

const tags = [{ id: 'r', name: 'Red', color: '#c9566b', position: 0 }];

describe('Metadata Manager texts', () => {
  it.each([
    ['label', '   ', 'Label name cannot be empty.'],
    ['status', '', 'Status name cannot be empty.'],
    ['label', ' red ', 'A label with that name already exists.'],
    ['status', 'RED', 'A status with that name already exists.'],
    ['label', 'Green', null],
  ] as const)('%s named "%s"', (kind, name, expected) => {
    expect(newNameError(kind, name, tags)).toBe(expected);
  });

  it('counts and names the documents that use a row', () => {
    const docs = [{ label_id: 'r' }, { label_id: 'r', status_id: 's' }, { label_id: null }];
    expect(usageCount('label', 'r', docs)).toBe(2);
    expect(usageCount('status', 's', docs)).toBe(1);
    expect([0, 1, 2].map(usageBadge)).toEqual([null, '1 doc', '2 docs']);
    expect(usageTooltip('label', 1)).toBe('Used by 1 document');
    expect(usageTooltip('label', 4)).toBe('Used by 4 documents');
    expect(usageTooltip('status', 4)).toBeUndefined();
  });

  it.each([
    ['label', 0, '"Red" will be permanently deleted.'],
    [
      'label',
      1,
      '"Red" will be permanently deleted. 1 document is currently using this label; their label will be cleared (set to none).',
    ],
    [
      'status',
      3,
      '"Red" will be permanently deleted. 3 documents are currently using this status; their status will be cleared (set to none).',
    ],
  ] as const)('delete text of a %s used %i times', (kind, count, expected) => {
    expect(deleteText(kind, 'Red', count)).toBe(expected);
  });
});
