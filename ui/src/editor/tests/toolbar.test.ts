// @vitest-environment happy-dom
// The toolbar's rules: block styles, link addresses and which buttons move into the overflow menu.
import type { Editor } from '@tiptap/core';
import { afterEach, describe, expect, it } from 'vitest';
import { applyBlockStyle, blockLabel, fitCells, normaliseLinkAddress, readToolbarState, type BlockStyle } from '../toolbar/toolbarState';
import { blocks, caretAt, doc, makeEditor, p, type Json } from './editorHarness';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

const sub = (level: number): Json => ({ type: 'subheading', attrs: { level }, content: [{ type: 'text', text: 'Words' }] });
const quote: Json = { type: 'blockquote', content: [p('Words') as Json] };

function shape(node: Json): unknown {
  if (node.type === 'text') return node.text;
  const inner = (node.content ?? []).map(shape);
  const level = node.type === 'subheading' ? `:${node.attrs?.level}` : '';
  return { [node.type + level]: inner.length === 1 ? inner[0] : inner };
}

describe('block style menu', () => {
  it.each([
    [sub(2), 'Blockquote', { blockquote: { paragraph: 'Words' } }],
    [quote, 'Verse', { verseBlock: { paragraph: 'Words' } }],
    [sub(3), 'Subheading', { 'subheading:2': 'Words' }],
    [sub(3), 'Sub-subheading', { paragraph: 'Words' }],
    [quote, 'Normal text', { paragraph: 'Words' }],
    [p('Words') as Json, 'Conversation', { conversation: { conversationMessage: 'Words' } }],
    [p('Words') as Json, 'Attribution', { attributionBlock: 'Words' }],
  ])('%j with %s chosen gives %j', (start, style, expected) => {
    editor = makeEditor(doc(start as never, p('end')));
    caretAt(editor, start.type === 'blockquote' ? 3 : 2);
    applyBlockStyle(editor, style as BlockStyle);
    expect(shape(blocks(editor)[0])).toEqual(expected);
    expect(blockLabel(readToolbarState(editor))).toBe(style === 'Sub-subheading' ? 'Normal text' : style);
  });
});

describe('link addresses', () => {
  it.each([
    ['example.org/page', 'https://example.org/page'],
    ['  http://example.org ', 'http://example.org'],
    ['HTTPS://Example.org', 'HTTPS://Example.org'],
    ['mailto:a@b.c', 'mailto:a@b.c'],
    [' MAILTO:a@b.c?subject=Hi ', 'MAILTO:a@b.c?subject=Hi'],
    ['http:example.org', 'http:example.org'],
    ['a@b.c', 'https://a@b.c'],
    ['example.org:8080/page', 'https://example.org:8080/page'],
    ['localhost:3000', 'https://localhost:3000'],
    ['mailto.example.org', 'https://mailto.example.org'],
  ])('%j becomes %j', (typed, href) => {
    expect(normaliseLinkAddress(typed)).toBe(href);
  });
});

describe('overflow', () => {
  const widths = { lists: 30, link: 30, comment: 30, footnote: 30, citation: 30, sceneBreak: 30, picture: 30, find: 30, invisibles: 30, history: 60 };
  const present = ['lists', 'link', 'comment', 'footnote', 'sceneBreak', 'picture', 'find', 'invisibles', 'history'] as const;
  const fit = (available: number) => fitCells({ available, head: 200, gap: 4, overflowButton: 28, widths, present: [...present] });

  it('keeps everything in a wide row', () => {
    expect(fit(2000)).toEqual({ moved: [], tight: false });
  });

  it('moves history first in a narrow row, and more as it narrows', () => {
    expect(fit(520).moved).toEqual(['history']);
    expect(fit(450).moved).toEqual(['history', 'find', 'invisibles']);
  });

  it('turns tight when even every move does not fit', () => {
    expect(fit(100)).toEqual({ moved: ['history', 'find', 'invisibles', 'footnote', 'comment', 'link', 'picture', 'sceneBreak', 'lists'], tight: true });
  });
});
