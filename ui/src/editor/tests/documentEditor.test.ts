// @vitest-environment happy-dom
// A document's editor as the views build it: the editing element's attributes, the extensions a
// view leaves out, an unreadable stored text, and live content written once per frame, as the
// editor's own JSON of the content.
import type { Editor } from '@tiptap/core';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createDocumentEditor, liveContentWriter, type DocumentEditorOptions } from '../documentEditor';
import { editorJson } from '../liveContent';

const stored = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Kept' }] }] });

function build(overrides: Partial<DocumentEditorOptions> = {}): { editor: Editor; unreadable: boolean } {
  const element = document.createElement('div');
  document.body.appendChild(element);
  return createDocumentEditor({
    element,
    stored,
    className: 'tiptap-editor',
    label: 'Manuscript editor',
    aids: { autoCapitalise: () => false, placeholder: () => '', toggleInvisibles: () => {} },
    addPastedWords: () => {},
    ...overrides,
  });
}

const built: Editor[] = [];
function made(overrides: Partial<DocumentEditorOptions> = {}) {
  const result = build(overrides);
  built.push(result.editor);
  return result;
}

afterEach(() => {
  for (const editor of built.splice(0)) editor.destroy();
  document.body.innerHTML = '';
});

describe('a document editor', () => {
  it.each([
    { view: 'pane', className: 'tiptap-editor', label: 'Manuscript editor', leaveOut: [], without: [] },
    { view: 'section', className: 'scriv-editor-content', label: 'Chapter One editor', leaveOut: ['characterCount'], without: ['characterCount'] },
    { view: 'floating window', className: 'tiptap-editor', label: 'Manuscript editor', leaveOut: ['characterCount', 'focusDim'], without: ['characterCount', 'focusDim'] },
  ])('is built for the $view with its class, name and extensions', ({ className, label, leaveOut, without }) => {
    const { editor, unreadable } = made({ className, label, leaveOut });
    const dom = editor.view.dom;
    expect(unreadable).toBe(false);
    expect(editor.getText()).toBe('Kept');
    expect(dom.className).toContain(className);
    expect(dom.getAttribute('aria-label')).toBe(label);
    expect(['spellcheck', 'autocorrect', 'writingsuggestions', 'role'].map((name) => dom.getAttribute(name))).toEqual(['false', 'off', 'false', 'textbox']);
    const names = editor.extensionManager.extensions.map((extension) => extension.name);
    for (const name of ['characterCount', 'focusDim']) expect(names.includes(name)).toBe(!without.includes(name));
  });

  it('reports a stored text it cannot read and shows an empty paragraph', () => {
    const { editor, unreadable } = made({ stored: '{"type":"doc",' });
    expect(unreadable).toBe(true);
    expect(editor.getJSON()).toEqual({ type: 'doc', content: [{ type: 'paragraph', attrs: { textAlign: null, dir: null } }] });
  });
});

describe('live content', () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame', 'setTimeout', 'clearTimeout'] }));
  afterEach(() => vi.useRealTimers());
  // The frame, then the task after it.
  const painted = () => {
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1);
  };

  it('is written once per frame after its paint, at once when flushed, and never from a destroyed editor', () => {
    const { editor } = made();
    const written: string[] = [];
    const live = liveContentWriter(editor, (json) => written.push(editor.isDestroyed ? 'gone' : JSON.parse(json).content[0].content[0].text));

    live.edited();
    live.edited();
    vi.advanceTimersToNextFrame();
    expect(written).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(written).toEqual(['Kept']);

    editor.commands.insertContentAt(1, 'Still ');
    live.edited();
    live.flush();
    live.flush();
    expect(written).toEqual(['Kept', 'Still Kept']);
    painted();
    expect(written).toEqual(['Kept', 'Still Kept']);

    live.edited();
    editor.destroy();
    painted();
    live.flush();
    expect(written).toEqual(['Kept', 'Still Kept']);
  });
});

describe('the content as JSON text', () => {
  it('is the editor\'s own JSON of it after edits anywhere, blocks kept from before included', () => {
    const blocks = [
      { type: 'paragraph', attrs: { textAlign: 'center', dir: null }, content: [{ type: 'text', text: 'She said \u201chi\u201d', marks: [{ type: 'bold' }] }] },
      { type: 'blockquote', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'Quoted "line"\\' }] }] },
      { type: 'bulletList', content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [{ type: 'text', text: 'One' }] }] }] },
      { type: 'horizontalRule' },
      { type: 'paragraph' },
    ];
    const { editor } = made({ stored: JSON.stringify({ type: 'doc', content: blocks }) });
    const same = () => expect(editorJson(editor)).toBe(JSON.stringify(editor.getJSON()));
    same();
    editor.commands.insertContentAt(3, 'x');
    same();
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, 'End');
    same();
    editor.commands.setContent({ type: 'doc', content: [{ type: 'paragraph' }] });
    same();
    editor.commands.clearContent();
    same();
  });
});
