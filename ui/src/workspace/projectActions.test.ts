// @vitest-environment happy-dom
// The workspace leaves a book only after the book's design and a document's synopsis wait no more:
// a change still in its delay is saved first when the window closes, before another book opens and
// before the book closes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { appState, initialAppState, type Document } from '../app/appState';
import { editMetaText } from '../binder/binderActions';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { loadProjectStyle, styleProject, watchProjectStyle } from '../style/projectStyle';
import { editStyle } from '../style/styleStore';
import { backUpNow, closeMainWindow, closeProject, openProjectSafely, PROJECT_PARTS } from './projectActions';

let shell: FakeShell;
let stopWatch: () => void;

beforeEach(async () => {
  shell = installFakeShell(({ cmd }) => {
    if (cmd === 'open_project') throw 'no such file';
    return cmd === 'get_project_style' ? { body_font: 'lora' } : null;
  });
  styleProject.reset('open');
  appState.setState({ ...initialAppState(), projectOpen: true });
  stopWatch = watchProjectStyle();
  await loadProjectStyle();
  shell.calls.length = 0;
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

afterEach(() => {
  stopWatch();
  shell.remove();
  vi.restoreAllMocks();
});

const LEAVES: [string, () => Promise<unknown>][] = [
  ['the window closes', () => closeMainWindow()],
  ['another book opens', () => openProjectSafely('/books/other.tavlen')],
  ['the book closes', () => closeProject()],
];

describe('leaving a book', () => {
  it.each(LEAVES)('saves a waiting change of the design first when %s', async (_when, leave) => {
    editStyle((c) => void (c.body_size_pt = 13));
    await leave();
    // The first command; the window's own messages (that it is saving for its close) aside.
    const [first] = shell.calls.filter((call) => call.cmd !== undefined);
    expect(first?.cmd).toBe('save_project_style');
    expect(first.args.config.body_size_pt).toBe(13);
    expect(shell.commands('save_project_style')).toHaveLength(1);
  });

  it.each(LEAVES)('saves a synopsis still in its 500 ms before the backup when %s', async (_when, leave) => {
    appState.setState({ documents: [{ id: 'd1', name: 'Quay', synopsis: '', notes: '' } as Document] });
    editMetaText('d1', { synopsis: 'The fleet returns' });
    await leave();
    const saved = shell.commands('update_document_meta');
    expect(saved.map((call) => call.args.synopsis)).toEqual(['The fleet returns']);
    const order = shell.calls.map((call) => call.cmd);
    if (order.includes('backup_project_now')) {
      expect(order.indexOf('update_document_meta')).toBeLessThan(order.indexOf('backup_project_now'));
    }
  });

  it('reads the design after the documents', () => {
    const names = PROJECT_PARTS.map((part) => part.name);
    expect(names.indexOf('style')).toBeGreaterThan(names.indexOf('binder'));
  });
});

describe('backing up now', () => {
  it('says what a backup left out of the book folder, and says complete only of a whole one', async () => {
    const link = { entry: 'research/files/shelf', reason: "it is a link, which is not followed out of the book's folder" };
    const answers: unknown[] = [null, { leftOut: [link] }, { leftOut: [link, link, link, link, link] }];
    shell.remove();
    shell = installFakeShell(({ cmd }) => (cmd === 'backup_project_now' ? answers.shift() : null));
    await backUpNow();
    expect(appState.getState().toast).toMatchObject({ message: 'Backup complete.', tone: 'success' });
    await backUpNow();
    expect(appState.getState().toast).toMatchObject({
      message: `Backup complete, but it left out "research/files/shelf" (${link.reason}). Keep what belongs to the book as ordinary files in its folder.`,
      tone: 'warning',
    });
    await backUpNow();
    expect(appState.getState().toast?.message).toContain(' and 2 more.');
    expect(appState.getState().backingUp).toBe(false);
  });
});
