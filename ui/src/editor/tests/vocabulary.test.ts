// @vitest-environment happy-dom
// The node and mark forms the editor writes: every attribute with its default, the documents the
// back end's tests read, and the HTML forms of the clipboard and of older bodies.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { generateHTML, generateJSON, getSchema } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { vocabularyExtensions } from '../editorExtensions';
import { loadContent } from '../loadContent';

const extensions = vocabularyExtensions();
const schema = getSchema(extensions);
const fixtures = join(__dirname, '../../../../document/tests/data/editor');

function roundTrip(json: unknown): unknown {
  return schema.nodeFromJSON(json).toJSON();
}

describe('documents written by the editor', () => {
  const names = readdirSync(fixtures).filter((name) => name.endsWith('.json') && !name.endsWith('.backend.json'));

  it.each(names)('%s reads and writes back unchanged', (name) => {
    const text = readFileSync(join(fixtures, name), 'utf8');
    const node = schema.nodeFromJSON(JSON.parse(text));
    node.check();
    expect(node.toJSON()).toEqual(JSON.parse(text));
  });

  it.each([
    ['paragraph', {}, { textAlign: null, dir: null }],
    ['subheading', {}, { level: 2, dir: null }],
    ['attributionBlock', {}, { dir: null }],
    ['conversationMessage', {}, { msgType: 'received', speakerName: '' }],
    ['insetBlock', {}, { alignment: 'inset' }],
    ['orderedList', {}, { start: 1, type: null }],
    [
      'image',
      { src: 'a.png' },
      { src: 'a.png', alt: null, title: null, sizeVariant: 'xl', nativeWidth: null, nativeHeight: null, caption: '', captionContent: '' },
    ],
    ['footnoteRef', {}, { noteContent: '{"type":"doc","content":[{"type":"paragraph"}]}' }],
    ['citationRef', {}, { sourceId: '', locator: '', label: '' }],
    ['indexMark', {}, { id: '', term: '', sub: '', see: '', seeOnly: false }],
    ['indexEnd', {}, { id: '' }],
  ])('a new %s carries every attribute with its default', (type, given, expected) => {
    const nodeType = schema.nodes[type];
    expect((nodeType.create(given) as { toJSON(): { attrs: unknown } }).toJSON().attrs).toEqual(expected);
  });

  it.each([
    ['link', { href: null, linkType: 'external', docId: null }],
    ['color', { color: null }],
    ['lang', { lang: null }],
    ['comment', { commentId: null, isResolved: false }],
    ['pasted', undefined],
    ['bold', undefined],
  ])('a new %s mark is written as %j', (type, attrs) => {
    expect(schema.marks[type].create().toJSON()).toEqual(attrs ? { type, attrs } : { type });
  });

  it('writes keys in the order type, attrs, content, marks, text', () => {
    const json = roundTrip({
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'bold' }] }] }],
    }) as { content: { content: object[] }[] };
    expect(Object.keys(json.content[0])).toEqual(['type', 'attrs', 'content']);
    expect(Object.keys(json.content[0].content[0])).toEqual(['type', 'marks', 'text']);
  });
});

describe('HTML read from the clipboard and older bodies', () => {
  const read = (html: string) => generateJSON(html, extensions).content;

  it.each([
    ['<h3 class="se-heading3">T</h3>', { type: 'subheading', attrs: { level: 3, dir: null } }],
    ['<h2 class="se-subheading" data-level="7">T</h2>', { type: 'subheading', attrs: { level: 3, dir: null } }],
    ['<h3>T</h3>', { type: 'subheading', attrs: { level: 2, dir: null } }],
    ['<p class="se-attribution" dir="rtl">T</p>', { type: 'attributionBlock', attrs: { dir: 'rtl' } }],
    ['<p style="text-align: center" dir="up">T</p>', { type: 'paragraph', attrs: { textAlign: 'center', dir: null } }],
    ['<p style="text-align: justify">T</p>', { type: 'paragraph', attrs: { textAlign: null, dir: null } }],
  ])('%s reads as %j', (html, expected) => {
    expect(read(html)[0]).toMatchObject(expected);
  });

  it('reads conversations, verse, notes and inset blocks', () => {
    const blocks = read(
      '<div class="se-conversation"><p class="se-conv-sent" data-speaker-name="Ann">Hi</p><p data-msg-type="received">Yo</p></div>' +
        '<div class="se-verse"><p>Line</p></div><div class="se-written-note"><p>N</p></div><div data-alignment="right"><p>I</p></div>',
    );
    expect(blocks.map((b: { type: string }) => b.type)).toEqual(['conversation', 'verseBlock', 'writtenNote', 'insetBlock']);
    expect(blocks[0].content.map((m: { attrs: unknown }) => m.attrs)).toEqual([
      { msgType: 'sent', speakerName: 'Ann' },
      { msgType: 'received', speakerName: '' },
    ]);
    expect(blocks[3].attrs).toEqual({ alignment: 'right' });
  });

  it('reads inline atoms and marks', () => {
    const [paragraph] = read(
      '<p><sup class="se-footnote-ref" data-note-content="N">†</sup>' +
        '<span class="se-citation-ref" data-source-id="s" data-locator="4" data-label="L">[L, 4]</span>' +
        '<span class="se-index-mark" data-id="i" data-term="t" data-see-only="true"></span>' +
        '<a href="https://x.org" data-link-type="external">l</a><span lang="EN-gb">e</span>' +
        '<span class="se-comment" data-comment-id="c" data-resolved>c</span><span data-pasted>p</span></p>',
    );
    const [note, citation, index, link, lang, comment, pasted] = paragraph.content;
    expect(note.attrs).toEqual({ noteContent: 'N' });
    expect(citation.attrs).toEqual({ sourceId: 's', locator: '4', label: 'L' });
    expect(index.attrs).toEqual({ id: 'i', term: 't', sub: '', see: '', seeOnly: true });
    expect(link.marks).toEqual([{ type: 'link', attrs: { href: 'https://x.org', linkType: 'external', docId: null } }]);
    expect(lang.marks).toEqual([{ type: 'lang', attrs: { lang: 'en-gb' } }]);
    expect(comment.marks).toEqual([{ type: 'comment', attrs: { commentId: 'c', isResolved: true } }]);
    expect(pasted.marks).toEqual([{ type: 'pasted' }]);
  });

  it.each([
    ['<figure class="book-figure size-s" data-nw="1200" data-nh="800" data-caption-content="C"><img src="tavlen-asset://localhost/%2Fbook%2Fimages%2F0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.png" alt="A"><figcaption> Cap </figcaption></figure>',
      { src: '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef.png', alt: 'A', sizeVariant: 's', nativeWidth: 1200, nativeHeight: 800, caption: 'Cap', captionContent: 'C' }],
    ['<img src="https://example.org/p.png" style="width: 50%">', { src: 'https://example.org/p.png', sizeVariant: 'm', nativeWidth: null, caption: '' }],
    ['<img src="tavlen-image://localhost/pic.png">', { src: 'pic.png', sizeVariant: 'xl' }],
    ['<img src="x.png" style="width: 81%">', { src: 'x.png', sizeVariant: 'xl' }],
  ])('picture %s', (html, attrs) => {
    const picture = read(html).find((node: { type: string }) => node.type === 'image');
    expect(picture.attrs).toMatchObject(attrs);
  });
});

describe('HTML written when copying', () => {
  const write = (content: unknown[]) => generateHTML({ type: 'doc', content } as never, extensions);

  it.each([
    [{ type: 'subheading', attrs: { level: 3 }, content: [{ type: 'text', text: 'T' }] }, '<h3 dir="auto" class="se-heading3" data-level="3">T</h3>'],
    [{ type: 'subheading', content: [{ type: 'text', text: 'T' }] }, '<h2 dir="auto" class="se-subheading">T</h2>'],
    [{ type: 'paragraph', attrs: { textAlign: 'right', dir: 'rtl' } }, '<p style="text-align: right;" dir="rtl"></p>'],
    [{ type: 'horizontalRule' }, '<hr class="se-scene-break">'],
    [
      { type: 'conversation', content: [{ type: 'conversationMessage', attrs: { msgType: 'sent', speakerName: 'A' } }] },
      '<div class="se-conversation"><p data-msg-type="sent" class="se-conv-sent" data-speaker-name="A"></p></div>',
    ],
    [{ type: 'insetBlock', attrs: { alignment: 'right' }, content: [{ type: 'paragraph' }] }, '<div class="se-inset se-align-right" data-alignment="right"><p dir="auto"></p></div>'],
    [
      { type: 'paragraph', content: [{ type: 'citationRef', attrs: { label: 'Smith, p. 4', locator: 'p. 4' } }, { type: 'citationRef' }] },
      '<p dir="auto"><span class="se-citation-ref" data-source-id="" data-locator="p. 4" data-label="Smith, p. 4">[Smith, p. 4]</span><span class="se-citation-ref" data-source-id="" data-locator="" data-label="">[citation]</span></p>',
    ],
    [
      { type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'lang', attrs: { lang: 'en-gb-x' } }] }, { type: 'text', text: 'y', marks: [{ type: 'lang', attrs: { lang: 'none' } }] }] },
      '<p dir="auto"><span data-lang="en-gb-x" lang="en-GB" class="se-lang">x</span><span data-lang="none" class="se-lang">y</span></p>',
    ],
    [{ type: 'image', attrs: {} }, '<figure class="book-figure size-xl"></figure>'],
  ])('%j is written as %s', (node, html) => {
    expect(write([node])).toBe(html);
  });
});

describe('loading stored text', () => {
  const load = (text: string) => loadContent(text, schema, extensions);

  it.each([
    ['', false],
    ['   ', false],
    ['{"type":"doc","content":[]}', false],
    ['not json', true],
    ['{"type":"doc","content":[{"type":"unknownBlock"}]}', true],
    ['[1,2]', true],
  ])('%j opens as one empty paragraph (unreadable: %s)', (text, unreadable) => {
    expect(load(text)).toEqual({ content: { type: 'doc', content: [{ type: 'paragraph' }] }, unreadable });
  });

  it('reads older HTML bodies', () => {
    expect(load('<p>Old <strong>body</strong></p>').content.content?.[0]).toMatchObject({
      type: 'paragraph',
      content: [{ type: 'text', text: 'Old ' }, { type: 'text', text: 'body', marks: [{ type: 'bold' }] }],
    });
  });

  it('splits a paragraph at a picture', () => {
    const text = JSON.stringify({
      type: 'doc',
      content: [{ type: 'paragraph', content: [{ type: 'text', text: 'a' }, { type: 'image', attrs: { src: 'p.png' } }, { type: 'text', text: 'b' }] }],
    });
    expect(load(text).content.content!.map((n) => n.type)).toEqual(['paragraph', 'image', 'paragraph']);
  });

  it('moves pictures out of lists to after the outermost list', () => {
    const item = (...content: unknown[]) => ({ type: 'listItem', content });
    const text = JSON.stringify({
      type: 'doc',
      content: [{
        type: 'bulletList',
        content: [
          item({ type: 'paragraph', content: [{ type: 'text', text: 'one' }] }, { type: 'bulletList', content: [item({ type: 'image', attrs: { src: 'n.png' } })] }),
          item({ type: 'image', attrs: { src: 'i.png' } }, { type: 'bulletList', content: [item({ type: 'paragraph' })] }),
        ],
      }],
    });
    const loaded = load(text).content.content!;
    expect(loaded.map((n) => n.type)).toEqual(['bulletList', 'image', 'image']);
    expect(loaded.slice(1).map((n) => n.attrs!.src)).toEqual(['n.png', 'i.png']);
    const items = loaded[0].content!;
    expect(items).toHaveLength(2);
    expect(items[0].content).toHaveLength(1);
    expect(items[1].content!.map((n) => n.type)).toEqual(['paragraph', 'bulletList']);
  });

  it.each([
    ['between two messages: to the one before', [['received', 'A'], ['name', 'Ann'], ['sent', 'B']], ['Ann', '']],
    ['leading: to the one after', [['name', 'Bob'], ['received', 'A'], ['sent', 'B']], ['Bob', '']],
    ['empty: dropped without a name', [['received', 'A'], ['name', '  '], ['sent', 'B']], ['', '']],
  ])('folds a conversation name message %s', (_label, messages, names) => {
    const text = JSON.stringify({
      type: 'doc',
      content: [{
        type: 'conversation',
        content: messages.map(([msgType, t]) => ({ type: 'conversationMessage', attrs: { msgType, speakerName: '' }, content: [{ type: 'text', text: t }] })),
      }],
    });
    const conversation = load(text).content.content![0];
    expect(conversation.content!.map((m) => m.attrs!.speakerName)).toEqual(names);
  });
});
