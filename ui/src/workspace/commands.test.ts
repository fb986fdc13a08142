// The command modules over a stand-in for the shell's message handler: the save queue, fallbacks,
// refusals passed on unchanged, and the tracked project path.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { binderCommands } from '../binder/commands';
import { editorCommands, onDocumentSaved } from '../editor/commands';
import { settingsCommands } from '../settings/commands';
import { callCommand, whenFileDamaged } from '../app/commands';
import { getCurrentFilePath, snapshotName, workspaceCommands } from './commands';

type Call = { cmd: string; args: Record<string, unknown> };
let calls: Call[];
let answer: (call: Call) => Promise<unknown>;

beforeEach(() => {
  calls = [];
  answer = async () => ({ ok: null });
  (globalThis as Record<string, unknown>).window = {
    webkit: {
      messageHandlers: {
        tavlen: {
          postMessage: (message: { cmd: string; args: Record<string, unknown> }) => {
            const call = { cmd: message.cmd, args: message.args };
            calls.push(call);
            return answer(call);
          },
        },
      },
    },
  };
});
afterEach(() => {
  delete (globalThis as Record<string, unknown>).window;
});

function deferred() {
  let resolve!: (v: unknown) => void;
  const promise = new Promise((r) => (resolve = r));
  return { promise, resolve };
}

describe('the save queue', () => {
  it('sends saves of one document one after another, the next even when one fails', async () => {
    const first = deferred();
    answer = (call) =>
      call.args.content === 'a' ? first.promise.then(() => ({ error: 'disk full' })) : Promise.resolve({ ok: { wordsDelta: 1, charsDelta: 2 } });
    const a = editorCommands.updateDocumentContent('doc', 'a');
    const b = editorCommands.updateDocumentContent('doc', 'b', 3);
    const other = editorCommands.updateDocumentContent('other', 'c');
    await other;
    await Promise.resolve();
    expect(calls.map((c) => c.args.content)).toEqual(['a', 'c']);
    first.resolve(null);
    await expect(a).rejects.toBe('disk full');
    await expect(b).resolves.toEqual({ wordsDelta: 1, charsDelta: 2 });
    expect(calls.map((c) => c.args)).toEqual([
      { id: 'doc', content: 'a', pastedWords: 0 },
      { id: 'other', content: 'c', pastedWords: 0 },
      { id: 'doc', content: 'b', pastedWords: 3 },
    ]);
  });

  it('tells every listener after a save, even when one throws', async () => {
    answer = async () => ({ ok: { wordsDelta: 5, charsDelta: 9 } });
    const heard: string[] = [];
    const stopA = onDocumentSaved(() => {
      throw new Error('broken listener');
    });
    const stopB = onDocumentSaved((id, result) => heard.push(`${id}:${result.wordsDelta}`));
    await editorCommands.updateDocumentContent('doc', 'x');
    stopA();
    stopB();
    await editorCommands.updateDocumentContent('doc', 'y');
    expect(heard).toEqual(['doc:5']);
  });
});

describe('answers', () => {
  it('passes error texts on unchanged, or answers the fallback where one is given', async () => {
    answer = async () => ({ error: 'No project open' });
    await expect(settingsCommands.getEffectiveBackupDir()).rejects.toBe('No project open');
    await expect(workspaceCommands.getProjectMode()).resolves.toBe('fiction');
    await expect(workspaceCommands.getProjectTitle()).resolves.toBeNull();
    await expect(binderCommands.setLastOpenDocId('d')).resolves.toBeUndefined();
  });

  it('tracks the open project file', async () => {
    answer = async () => ({ ok: { status: 'wal_recoverable', path: '/b/Book.tavlen' } });
    await workspaceCommands.closeProject();
    await workspaceCommands.openProject('/b');
    expect(getCurrentFilePath()).toBeNull();
    answer = async () => ({ ok: { status: 'ok', dbPath: '/b/Book.tavlen' } });
    await workspaceCommands.openProject('/b');
    expect(getCurrentFilePath()).toBe('/b/Book.tavlen');
    answer = async () => ({ ok: null });
    expect(await workspaceCommands.getCurrentFile()).toBeNull();
    expect(getCurrentFilePath()).toBe('/b/Book.tavlen');
    await workspaceCommands.newProject();
    expect(getCurrentFilePath()).toBeNull();
  });
});

describe('a damaged file', () => {
  it('is reported when a command meets the damaged-file sentence', async () => {
    let heard = 0;
    whenFileDamaged(() => (heard += 1));
    answer = async () => ({ error: 'No project open' });
    await expect(callCommand('get_all_documents')).rejects.toBe('No project open');
    expect(heard).toBe(0);
    answer = async () => ({ error: 'database disk image is malformed' });
    await expect(callCommand('get_all_documents')).rejects.toBe('database disk image is malformed');
    expect(heard).toBe(1);
    whenFileDamaged(null);
  });
});

describe('snapshotName', () => {
  it('puts the time stamp before the extension', () => {
    const now = new Date(2024, 2, 5, 9, 7);
    expect(snapshotName('/b/My Book.tavlen', now)).toBe('My Book_snapshot_20240305_0907.tavlen');
    expect(snapshotName('/b/old.db', now)).toBe('old_snapshot_20240305_0907.db');
    expect(snapshotName('/b/odd.file', now)).toBe('odd.file');
    expect(snapshotName(null, now)).toBe('snapshot_20240305_0907.tavlen');
  });
});
