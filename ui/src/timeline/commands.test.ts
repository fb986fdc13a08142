// @vitest-environment happy-dom
// The timeline's export calls: exact command names and argument keys as the back end reads them.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { timelineCommands } from './commands';

const dialogs = vi.hoisted(() => ({ save: vi.fn() }));
vi.mock('../app/bridge', async (original) => ({
  ...(await original<typeof import('../app/bridge')>()),
  saveFileDialog: dialogs.save,
}));

let shell: FakeShell;

beforeEach(() => {
  shell = installFakeShell();
  dialogs.save.mockReset();
});
afterEach(() => shell.remove());

describe('timeline exports', () => {
  it('sends the PDF page setup under "spec"', async () => {
    dialogs.save.mockResolvedValueOnce('/b/Timeline.pdf');
    expect(await timelineCommands.exportTimelinePdf(new Uint8Array([1, 2]), 'Timeline')).toBe('/b/Timeline.pdf');
    expect(shell.calls).toEqual([
      {
        cmd: 'export_timeline_pdf',
        args: { outputPath: '/b/Timeline.pdf', png: [1, 2], spec: { paper: 'fit', landscape: true, margin_mm: 10 } },
      },
    ]);
  });

  it('sends nothing when the dialog is cancelled', async () => {
    dialogs.save.mockResolvedValueOnce(null);
    expect(await timelineCommands.exportTimelinePdf(new Uint8Array([1]), 'Timeline')).toBeNull();
    expect(shell.calls).toEqual([]);
  });
});
