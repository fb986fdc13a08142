// Writes the editor-produced TipTap documents that the document model's tests read back.
//
// The documents go through the editor's own schema code (@tiptap/core with the starter kit and
// the interface's node and mark types with their attributes and defaults), and are stored as the
// editor stores them: JSON.stringify of the document's JSON. Beside each one this writes the
// form the back end must write after reading it: the same JSON with the keys in the order type,
// text, attrs, content, marks and empty attrs, content and marks left out.
//
// Run once after changing the documents or the schema:  npm ci && npm run generate
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Extension, Mark, Node, getSchema } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';

const out = join(dirname(fileURLToPath(import.meta.url)), '..', 'data', 'editor');

const attr = (fallback) => ({ default: fallback });

const inlineAtom = (name, attributes) =>
  Node.create({ name, group: 'inline', inline: true, atom: true, addAttributes: () => attributes });

const extensions = [
  StarterKit.configure({ heading: false, code: false, codeBlock: false, link: false }),
  Extension.create({
    name: 'blockAttributes',
    addGlobalAttributes: () => [
      { types: ['paragraph'], attributes: { textAlign: attr(null) } },
      { types: ['paragraph', 'subheading', 'attributionBlock'], attributes: { dir: attr(null) } },
    ],
  }),
  Node.create({ name: 'subheading', group: 'block', content: 'inline*', addAttributes: () => ({ level: attr(2) }) }),
  Node.create({ name: 'attributionBlock', group: 'block', content: 'inline*' }),
  Node.create({ name: 'verseBlock', group: 'block', content: 'block+' }),
  Node.create({ name: 'writtenNote', group: 'block', content: 'block+' }),
  Node.create({ name: 'insetBlock', group: 'block', content: 'block+', addAttributes: () => ({ alignment: attr('inset') }) }),
  Node.create({ name: 'conversation', group: 'block', content: 'conversationMessage+' }),
  Node.create({
    name: 'conversationMessage',
    content: 'inline*',
    addAttributes: () => ({ msgType: attr('received'), speakerName: attr('') }),
  }),
  Node.create({
    name: 'image',
    group: 'block',
    atom: true,
    addAttributes: () => ({
      src: attr(null), alt: attr(null), title: attr(null), sizeVariant: attr('xl'),
      nativeWidth: attr(null), nativeHeight: attr(null), caption: attr(''), captionContent: attr(''),
    }),
  }),
  inlineAtom('footnoteRef', {
    noteContent: attr(JSON.stringify({ type: 'doc', content: [{ type: 'paragraph' }] })),
  }),
  inlineAtom('citationRef', { sourceId: attr(''), locator: attr(''), label: attr('') }),
  inlineAtom('indexMark', { id: attr(''), term: attr(''), sub: attr(''), see: attr(''), seeOnly: attr(false) }),
  inlineAtom('indexEnd', { id: attr('') }),
  Mark.create({ name: 'link', addAttributes: () => ({ href: attr(null), linkType: attr('external'), docId: attr(null) }) }),
  Mark.create({ name: 'color', addAttributes: () => ({ color: attr(null) }) }),
  Mark.create({ name: 'lang', addAttributes: () => ({ lang: attr(null) }) }),
  Mark.create({ name: 'pasted' }),
  Mark.create({ name: 'comment', addAttributes: () => ({ commentId: attr(null), isResolved: attr(false) }) }),
  Mark.create({ name: 'annotation' }),
];

const schema = getSchema(extensions);

// --- Small builders for the documents below (what the editor would hold after typing them).
const t = (text, ...marks) => (marks.length ? { type: 'text', text, marks } : { type: 'text', text });
const m = (type, attrs) => (attrs ? { type, attrs } : { type });
const p = (...content) => (content.length ? { type: 'paragraph', content } : { type: 'paragraph' });
const node = (type, attrs, ...content) => {
  const n = { type };
  if (attrs) n.attrs = attrs;
  if (content.length) n.content = content;
  return n;
};
const doc = (...content) => ({ type: 'doc', content });
const noteDoc = (...content) => JSON.stringify(schema.nodeFromJSON(doc(...content)).toJSON());

const documents = {
  'empty-editor-document': doc(p()),
  'paragraphs-and-marks': doc(
    p(t('Plain, '), t('bold', m('bold')), t(' and '), t('italic', m('italic')), t(', '),
      t('underlined', m('underline')), t(', '), t('struck', m('strike')), t('.')),
    node('paragraph', { textAlign: 'center', dir: 'rtl' }, t('\u00abCentred\u00bb \u2014 \u201cquoted\u201d \u2019em \u00e9\u00e8 \u{1F600}')),
    p(t('Line one'), { type: 'hardBreak' }, t('line two'), { type: 'hardBreak' }),
    p(t('A link', m('link', { href: 'https://example.org/a?b="c"&d' })), t(' and '),
      t('an inner one', m('link', { linkType: 'internal', docId: 'doc-42' }), m('bold'))),
    p(t('Red', m('color', { color: '#c00' })), t(' fran\u00e7ais', m('lang', { lang: 'fr' })),
      t(' none', m('lang', { lang: 'none' }))),
    // Subheadings keep straight quotes, so the escapes come back as they went in.
    node('subheading', null, t('Escapes: "quote" \\ back\tslash\nnew line \u0001 control \u2028')),
  ),
  'blocks': doc(
    node('subheading', null, t('A subheading')),
    node('subheading', { level: 3 }, t('A deeper one')),
    node('blockquote', null, p(t('Quoted text.')), p(t('Second paragraph.'))),
    node('attributionBlock', null, t('\u2014 Someone')),
    node('verseBlock', null, p(t('Roses are red,')), p(t('violets are blue.'))),
    node('writtenNote', null, p(t('Dear reader,')), p(t('yours.'))),
    node('insetBlock', { alignment: 'right' }, p(t('Inset.'))),
    node('conversation', null,
      node('conversationMessage', { msgType: 'sent', speakerName: 'Ann' }, t('Hi!')),
      node('conversationMessage', null, t('Hello.'))),
    node('bulletList', null,
      node('listItem', null, p(t('one')), node('bulletList', null, node('listItem', null, p(t('nested'))))),
      node('listItem', null, p(t('two')))),
    node('orderedList', { start: 3 }, node('listItem', null, p(t('three'))), node('listItem', null, p(t('four')))),
    { type: 'horizontalRule' },
    node('image', { src: 'a1b2c3.png', alt: 'Harbour', caption: 'Harbour', nativeWidth: 1200, nativeHeight: 800 }),
    node('image', {
      src: 'd4e5f6.jpg', sizeVariant: 'fpb',
      captionContent: noteDoc(p(t('Rich ', m('italic')), t('caption'))),
    }),
    p(),
  ),
  'inline-atoms': doc(
    p(t('A claim'), node('footnoteRef', { noteContent: noteDoc(p(t('The note, '), t('bold', m('bold')), t('.'))) }),
      t(' with a source '), node('citationRef', { sourceId: 'src-1', locator: 'p. 4', label: 'Smith 2020' }),
      t(' and an '), node('indexMark', { id: 'ix-1', term: 'harbour', sub: 'old', see: '', seeOnly: false }),
      t('indexed passage'), node('indexEnd', { id: 'ix-1' }), t('.')),
    p(node('footnoteRef')),
  ),
  'pasted-and-comments': doc(
    p(t('Typed '), t('pasted ', m('pasted')), t('bold pasted', m('bold'), m('pasted')), t(' typed again')),
    p(t('before '), t('pasted first', m('pasted'), m('italic')), { type: 'hardBreak' }, t('after')),
    p(t('A comment', m('comment', { commentId: 'c-1' })), t(' resolved', m('comment', { commentId: 'c-2', isResolved: true }))),
    p(t('annotated', m('annotation'))),
  ),
  'chapter-10000-words': chapter(10000),
};

// A long chapter of mixed paragraphs, as the bench and the round trip read it.
function chapter(words) {
  let seed = 12345;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const vocabulary = ('the harbour lay quiet under a grey morning and she walked along the wall ' +
    'counting boats that had not come home since \u2019em winter storms when her father said ' +
    'nothing would change the tide was late again \u201cwhere\u201d asked Mara caf\u00e9 na\u00efve').split(' ');
  const blocks = [];
  let count = 0;
  while (count < words) {
    const length = Math.min(words - count, 20 + Math.floor(random() * 100));
    const runs = [];
    let text = [];
    for (let i = 0; i < length; i++) {
      text.push(vocabulary[Math.floor(random() * vocabulary.length)]);
      const r = random();
      if (r < 0.03 || i === length - 1) {
        const body = (runs.length ? ' ' : '') + text.join(' ') + (i === length - 1 ? '.' : ' ');
        const marks = r < 0.01 ? [m('italic')] : r < 0.015 ? [m('bold')] : r < 0.02 ? [m('pasted')] : [];
        runs.push(t(body, ...marks));
        if (r < 0.005) runs.push({ type: 'footnoteRef', attrs: { noteContent: noteDoc(p(t('A note.'))) } });
        text = [];
      }
    }
    count += length;
    blocks.push(blocks.length % 40 === 39 ? { type: 'horizontalRule' } : p(...runs));
  }
  return doc(...blocks);
}

// The back end's written form: keys type, text, attrs, content, marks; empty ones left out.
function backEnd(value) {
  const o = { type: value.type };
  if (typeof value.text === 'string') o.text = value.text;
  if (value.attrs && Object.keys(value.attrs).length) o.attrs = value.attrs;
  if (value.content && value.content.length) o.content = value.content.map(backEnd);
  if (value.marks && value.marks.length) o.marks = value.marks.map((mark) => {
    const b = { type: mark.type };
    if (mark.attrs && Object.keys(mark.attrs).length) b.attrs = mark.attrs;
    return b;
  });
  return o;
}

mkdirSync(out, { recursive: true });
for (const [name, input] of Object.entries(documents)) {
  const editorNode = schema.nodeFromJSON(input);
  editorNode.check();
  const stored = editorNode.toJSON();
  writeFileSync(join(out, `${name}.json`), JSON.stringify(stored));
  const written = backEnd(stored);
  written.content = written.content ?? [];
  writeFileSync(join(out, `${name}.backend.json`), JSON.stringify(written));
}
console.log(`wrote ${Object.keys(documents).length} documents to ${out}`);
