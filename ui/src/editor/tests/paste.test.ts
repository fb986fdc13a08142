// @vitest-environment happy-dom
// Pasted-text accounting: what is marked "pasted" and counted, what is not, and the clean-up of
// pasted text.
import type { Editor } from '@tiptap/core';
import { closeHistory } from '@tiptap/pm/history';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PasteHost } from '../extensions/pasted';
import {
  COPY_RECORD_KEY,
  classifyIncoming,
  cleanHtml,
  cleanPlainText,
  droppedPictureExtension,
  isPictureFile,
  readCopyRecord,
  recordCopy,
} from '../pasteRules';
import { blocks, caretAt, doc, endOf, makeEditor, p, press, typeText, type Json } from './editorHarness';
import { installFakeShell, type FakeShell } from '../../testing/fakeShell';

let shell: FakeShell;
let host: PasteHost;
let editors: Editor[] = [];

beforeEach(() => {
  localStorage.clear();
  shell = installFakeShell((call) => {
    if (call.cmd === 'count_words') {
      const words = String(call.args.text).trim().split(/\s+/).filter(Boolean).length;
      return { words, chars: String(call.args.text).length };
    }
    return null;
  });
  host = {
    insertPicture: vi.fn(async () => {}),
    addPastedWords: vi.fn<(words: number, chars: number) => void>(),
    armPictureCheck: vi.fn(),
    notify: vi.fn(),
  };
});
afterEach(() => {
  for (const editor of editors) editor.destroy();
  editors = [];
  shell.remove();
});

function chapter(text = ''): Editor {
  const editor = makeEditor(doc(p(text)), { pasteHost: host, autoCapitalise: () => false });
  editors.push(editor);
  return editor;
}

function clipboard(text: string, html = '') {
  return {
    getData: (type: string) => (type === 'text/plain' ? text : type === 'text/html' ? html : ''),
    files: [] as File[],
    items: [] as DataTransferItem[],
  };
}

// Pastes as the web view does: the editor's paste handler first, then ProseMirror's own paste.
async function paste(editor: Editor, text: string, html = ''): Promise<void> {
  const view = editor.view;
  const event = Object.assign(new Event('paste', { cancelable: true }), { clipboardData: clipboard(text, html) });
  const handled = view.someProp('handleDOMEvents', (handlers) => handlers.paste?.(view, event as unknown as ClipboardEvent));
  if (!handled) {
    if (html) view.pasteHTML(html);
    else view.pasteText(text);
  }
  await new Promise((resolve) => setTimeout(resolve, 0));
}

function copy(editor: Editor, from: number, to: number): void {
  editor.commands.setTextSelection({ from, to });
  const view = editor.view;
  view.someProp('handleDOMEvents', (handlers) => handlers.copy?.(view, new Event('copy') as ClipboardEvent));
}

function runs(editor: Editor): [string, boolean][] {
  const out: [string, boolean][] = [];
  const walk = (node: Json) => {
    if (node.type === 'text') out.push([node.text!, !!node.marks?.some((m) => m.type === 'pasted')]);
    node.content?.forEach(walk);
  };
  blocks(editor).forEach(walk);
  return out;
}

describe('pasting', () => {
  it('marks text from another program as pasted and counts its words', async () => {
    const editor = chapter('Typed ');
    caretAt(editor, endOf(editor, 'Typed'));
    await paste(editor, 'three pasted words');
    expect(runs(editor)).toEqual([['Typed ', false], ['three pasted words', true]]);
    expect(host.addPastedWords).toHaveBeenCalledWith(3, 18);
  });

  it('neither marks nor counts typed text copied from another chapter, even with other white space', async () => {
    const one = chapter();
    typeText(one, 'written by hand');
    copy(one, 1, endOf(one, 'hand'));
    const two = chapter();
    await paste(two, 'written  by\nhand');
    expect(runs(two).every(([, pasted]) => !pasted)).toBe(true);
    expect(host.addPastedWords).not.toHaveBeenCalled();
  });

  it('marks pasted text copied from another chapter again, without counting it twice', async () => {
    const one = chapter();
    await paste(one, 'from the web');
    expect(host.addPastedWords).toHaveBeenCalledTimes(1);
    copy(one, 1, endOf(one, 'web'));
    const two = chapter();
    await paste(two, 'from the web');
    expect(runs(two)).toEqual([['from the web', true]]);
    expect(host.addPastedWords).toHaveBeenCalledTimes(1);
  });

  it('treats a copy that mixes typed and pasted text as typed', async () => {
    const one = chapter('typed ');
    caretAt(one, endOf(one, 'typed'));
    await paste(one, 'pasted');
    copy(one, 1, endOf(one, 'pasted'));
    expect(readCopyRecord()).toEqual({ text: 'typedpasted', pasted: false });
    const two = chapter();
    await paste(two, 'typed pasted');
    expect(runs(two)).toEqual([['typed pasted', false]]);
  });

  it('typing inside a pasted run gives unmarked text and splits the run', async () => {
    const editor = chapter();
    await paste(editor, 'abcd');
    caretAt(editor, 3);
    typeText(editor, 'X');
    expect(runs(editor)).toEqual([['ab', true], ['X', false], ['cd', true]]);
  });

  it('undoing a deletion of pasted text brings it back with its mark', async () => {
    const editor = chapter();
    await paste(editor, 'keep me');
    // A pause between the paste and the deletion: two undo steps.
    editor.view.dispatch(closeHistory(editor.state.tr));
    editor.commands.deleteRange({ from: 1, to: endOf(editor, 'me') });
    expect(runs(editor)).toEqual([]);
    press(editor, 'Mod-z');
    expect(runs(editor)).toEqual([['keep me', true]]);
  });

  it('cleans pasted plain text and curls its quotes, except inside verse', async () => {
    const editor = chapter();
    await paste(editor, 'a  line\twith "tabs"');
    expect(editor.state.doc.textContent).toBe('a line with \u201ctabs\u201d');
    const verse = makeEditor(doc({ type: 'verseBlock', content: [p('x')] }, p()), { pasteHost: host });
    editors.push(verse);
    caretAt(verse, endOf(verse, 'x'));
    await paste(verse, 'a  line\twith "tabs"');
    expect(verse.state.doc.firstChild!.textContent).toBe('xa  line\twith "tabs"');
  });

  it('falls back to the system clipboard, one paragraph per line', async () => {
    shell.answer = (call) => {
      if (call.cmd === 'paste_clipboard_image') throw 'The clipboard holds no picture.';
      if (call.cmd === 'paste_clipboard_text') return 'one\r\ntwo\rthree';
      if (call.cmd === 'count_words') return { words: 3, chars: 13 };
      return null;
    };
    const editor = chapter();
    await paste(editor, '', '');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(blocks(editor).map((b) => b.content?.[0]?.text)).toEqual(['one', 'two', 'three']);
    expect(runs(editor).every(([, pasted]) => pasted)).toBe(true);
  });
});

describe('paste rules', () => {
  it.each([
    [null, 'anything', 'outside'],
    [JSON.stringify({ text: 'helloworld', pasted: false }), 'hello world', 'typed'],
    [JSON.stringify({ text: 'helloworld', pasted: true }), 'hello\nworld', 'pasted'],
    [JSON.stringify({ text: 'helloworld', pasted: false }), 'hello there', 'outside'],
    [JSON.stringify({ text: '', pasted: true }), 'x', 'outside'],
    ['hello', 'hello', 'typed'],
  ])('copy record %s and incoming %j: %s', (record, incoming, expected) => {
    if (record !== null) localStorage.setItem(COPY_RECORD_KEY, record);
    expect(classifyIncoming(incoming, '')).toBe(expected);
  });

  it('records a copy without its white space', () => {
    recordCopy(' a b\nc ', true);
    expect(localStorage.getItem(COPY_RECORD_KEY)).toBe('{"text":"abc","pasted":true}');
  });

  it.each([
    ['a  b', 'a b'],
    ['a\tb', 'a b'],
    ['a \t\u00a0b', 'a b'],
    ['a\n\nb', 'a\n\nb'],
  ])('plain text %j is cleaned to %j', (input, expected) => {
    expect(cleanPlainText(input)).toBe(expected);
  });

  it('cleans the text between HTML tags and leaves the tags alone', () => {
    expect(cleanHtml('<p class="a  b">x&nbsp;&NBSP; y</p>')).toBe('<p class="a  b">x y</p>');
  });

  it.each([
    [{ name: 'photo.PNG', type: '' }, true, 'png'],
    [{ name: 'scan.tiff', type: '' }, true, 'tiff'],
    [{ name: 'clip', type: 'image/jpeg' }, true, 'jpg'],
    [{ name: 'vector', type: 'image/svg+xml' }, true, 'svg'],
    [{ name: 'notes.txt', type: 'text/plain' }, false, 'txt'],
  ])('dropped file %j: picture %s, stored as %s', (file, picture, extension) => {
    expect(isPictureFile(file)).toBe(picture);
    expect(droppedPictureExtension(file)).toBe(extension);
  });
});
