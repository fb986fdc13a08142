// @vitest-environment happy-dom
// The repair report's texts, and the offer's keys.
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { leaveQuestion } from '../editor/leaveWhileFailing';
import { installFakeShell } from '../testing/fakeShell';
import { mountTestRoot } from '../testing/render';
import { forgetRepair, offerRepair } from './projectActions';
import { RepairDialog, recoveryDetail, reportSummary } from './RepairDialog';

describe('repair report', () => {
  it('counts the rebuilt documents', () => {
    expect(reportSummary(1)).toContain('1 document needed deeper reconstruction.');
    expect(reportSummary(3)).toContain('3 documents needed deeper reconstruction.');
  });

  it('says when documents came back from a backup', () => {
    const text = reportSummary(2, 'Book_2024-03-05_10-00-00');
    expect(text).toContain('were restored from the backup Book_2024-03-05_10-00-00.');
    expect(text).toContain('2 documents were rebuilt or restored');
  });

  it('tells where each rebuilt document came from', () => {
    const doc = (source: never) => ({ id: 'd', name: 'D', source });
    expect(recoveryDetail(doc({ kind: 'Backup', detail: '2024-03-05' } as never))).toBe(
      'Restored from an automatic backup dated 2024-03-05',
    );
    expect(recoveryDetail(doc({ kind: 'PartialRepair' } as never))).toBe(
      'Content is intact, though some details had to be reconstructed',
    );
    expect(recoveryDetail(doc({ kind: 'Unrecoverable' } as never))).toBe(
      'Content could not be recovered, so it is kept as a placeholder',
    );
    expect(recoveryDetail(doc({ kind: 'Snapshot', detail: '2024-03-05T10:00:00Z' } as never))).toMatch(
      /^Restored from a snapshot saved on .*2024/,
    );
  });
});

describe('the repair offer', () => {
  it.each([
    ['starts the repair on Enter', false, 1],
    ['leaves Enter to the question before leaving when that stands above it', true, 0],
  ])('%s', async (_name, asking, repairs) => {
    const shell = installFakeShell(() => new Promise(() => {}));
    const root = mountTestRoot();
    try {
      offerRepair('/books/Letters/Letters.tavlen', () => {});
      if (asking) leaveQuestion.setState({ question: { kind: 'quit', retrying: false, answer: () => {} } });
      await root.render(<RepairDialog />);
      await act(async () => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter' })));
      expect(shell.commands('repair_and_open_project')).toHaveLength(repairs);
    } finally {
      leaveQuestion.setState({ question: null });
      forgetRepair();
      await root.unmount();
      shell.remove();
    }
  });
});
