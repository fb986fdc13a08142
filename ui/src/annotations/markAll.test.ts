// @vitest-environment happy-dom
// "Mark All" across the Draft: the documents it walks and skips, what it saves and announces, and
// the notice of a failure.
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { appState } from '../app/appState';
import { on } from '../app/events';
import { installFakeShell, type FakeShell } from '../testing/fakeShell';
import { resetStores } from '../testing/stores';
import { markAll } from './markAll';

const body = (text: string) => JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text }] }] });

let shell: FakeShell;
let stored: Record<string, string>;
let failSave: string | null;
let replaced: string[];
let stop: () => void;

beforeEach(() => {
  resetStores();
  stored = { held: body('Harbour from the back end') };
  failSave = null;
  replaced = [];
  stop = on('content-replaced', ({ docId }) => replaced.push(docId));
  shell = installFakeShell((call) => {
    if (call.cmd === 'get_document_content') return stored[call.args.id];
    if (call.cmd === 'update_document_content') {
      if (call.args.id === failSave) throw 'The disk is full.';
      return { words: 1, chars: 1, wordsDelta: 0, charsDelta: 0 };
    }
    return null;
  });
  const doc = (id: string, parent: string, position: number, doc_type: string, content = '') => ({ id, name: id, parent_id: parent, position, doc_type, content });
  appState.setState({
    draftId: 'draft',
    researchId: 'research',
    documents: [
      doc('draft', '', 0, 'system_folder'),
      doc('part', 'draft', 1, 'folder', body('Harbour folder')),
      doc('second', 'part', 1, 'chapter', body('A harbour')),
      doc('first', 'part', 0, 'scene', body('  the Harbour wall')),
      doc('note', 'draft', 2, 'note', body('Harbour note')),
      doc('index', 'draft', 3, 'index', body('Harbour index')),
      doc('html', 'draft', 4, 'chapter', '<p>Harbour in HTML</p>'),
      doc('broken', 'draft', 5, 'chapter', '{"type": "doc", Harbour'),
      doc('held', 'draft', 6, 'chapter'),
      doc('research', '', 1, 'system_folder'),
      doc('elsewhere', 'research', 0, 'chapter', body('Harbour research')),
    ],
  });
});
afterEach(() => {
  stop();
  shell.remove();
});

const saves = () => shell.commands('update_document_content').map((call) => [call.args.id, call.args.pastedWords, (JSON.parse(call.args.content).content[0].content as unknown[]).length]);

describe('Mark All across the Draft', () => {
  it('marks the Draft\u2019s texts in binder order and skips the rest', async () => {
    await markAll(' Harbour ', '');
    expect(saves()).toEqual([
      ['first', 0, 3],
      ['second', 0, 2],
      ['held', 0, 3],
    ]);
    expect(replaced).toEqual(['first', 'second', 'held']);
    expect(appState.getState().documents.find((d) => d.id === 'first')!.content).toBe(shell.commands('update_document_content')[0].args.content);
    expect(appState.getState().toast?.message).toBe('Marked 3 places for \u201cHarbour\u201d');
  });

  it('tells that every place is marked when nothing was added', async () => {
    await markAll('Lighthouse', '');
    expect(saves()).toEqual([]);
    expect(appState.getState().toast?.message).toBe('Every \u201cLighthouse\u201d is already marked');
  });

  it('reports a failure and keeps what was saved before it', async () => {
    failSave = 'second';
    await markAll('Harbour', '');
    expect(saves().map(([id]) => id)).toEqual(['first', 'second']);
    expect(replaced).toEqual(['first']);
    expect(appState.getState().toast?.message).toBe("Couldn't mark them all: The disk is full.");
  });
});
