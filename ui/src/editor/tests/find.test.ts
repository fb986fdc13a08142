// @vitest-environment happy-dom
// Find and replace: the pattern's quote, case and whole-word rules, matching through hard breaks and
// index markers, replacing across marks with curly quotes, the decoration cap, and the project
// search's results, order, areas, cap and replacements in stored JSON and plain text.
import type { JSONContent } from '@tiptap/core';
import { describe, expect, it } from 'vitest';
import { findMatches, findPattern, matchOffsets, replaceMatches } from '../search/findText';
import {
  binderOrder,
  documentMatches,
  replaceInContent,
  replaceInPlain,
  searchProject,
  summaryText,
  type SearchDoc,
} from '../../search/projectSearch';
import { decoratedIndices, searchStateOf, setSearch, showMatch } from '../search/searchHighlight';
import { globalMatches, stepIndex, termFromSelection } from '../search/FindBar';
import { doc, makeEditor, p } from './editorHarness';

const texts = (text: string, term: string, matchCase = false, wholeWord = false) =>
  matchOffsets(text, findPattern(term, { matchCase, wholeWord })!).map(([s, e]) => text.slice(s, e));

describe('the search pattern', () => {
  it.each([
    ['straight apostrophe finds curly', "don't", 'I don\u2019t know', ['don\u2019t']],
    ['curly apostrophe finds straight', 'don\u2019t', "I don't know", ["don't"]],
    ['a lone quote finds every form', '"', '\u201cHi\u201d, "yes"', ['\u201c', '\u201d', '"', '"']],
    ['a single quote finds every form', "'", "\u2018a\u2019 'b'", ['\u2018', '\u2019', "'", "'"]],
    ['pattern characters are literal', 'a.b (c)', 'axb (c) a.b (c)', ['a.b (c)']],
    ['slashes and brackets are literal', '[1/2]', 'x [1/2] y', ['[1/2]']],
    ['case is ignored by default', 'cat', 'Cat CAT cat', ['Cat', 'CAT', 'cat']],
  ])('%s', (_name, term, text, expected) => {
    expect(texts(text, term)).toEqual(expected);
  });

  it('respects match case and whole word', () => {
    expect(texts('Cat cat', 'cat', true)).toEqual(['cat']);
    expect(texts('cat cats _cat cat_ 2cat (cat)', 'cat', false, true)).toEqual(['cat', 'cat']);
    expect(texts('\u00e9cat cat\u00e9 cat', 'cat', false, true)).toEqual(['cat']);
  });

  it('gives no pattern for an empty term', () => {
    expect(findPattern('', { matchCase: false, wholeWord: false })).toBeNull();
  });
});

const bold = (text: string): JSONContent => ({ type: 'text', text, marks: [{ type: 'bold' }] });
const text = (value: string): JSONContent => ({ type: 'text', text: value });
const para = (...content: JSONContent[]): JSONContent => ({ type: 'paragraph', content });

describe('matches in an editor document', () => {
  it('finds across a hard break with a newline and across an index marker as if absent', () => {
    const editor = makeEditor(
      doc(
        para(text('end of line'), { type: 'hardBreak' }, text('next')),
        para(text('sea'), { type: 'indexMark', attrs: { term: 'x' } }, text('side')),
      ),
    );
    const lineBreak = findMatches(editor.state.doc, findPattern('line\nnext', { matchCase: false, wholeWord: false }));
    expect(lineBreak).toHaveLength(1);
    expect(editor.state.doc.textBetween(lineBreak[0].from, lineBreak[0].to, '\n', '\n')).toBe('line\nnext');
    const marker = findMatches(editor.state.doc, findPattern('seaside', { matchCase: false, wholeWord: false }));
    expect(marker).toHaveLength(1);
    expect(editor.state.doc.textBetween(marker[0].from, marker[0].to)).toBe('seaside');
    editor.destroy();
  });

  it('replaces a word inside bold text and keeps the bold', () => {
    const editor = makeEditor(doc(para(text('a '), bold('grey cat'), text(' sat'))));
    const matches = findMatches(editor.state.doc, findPattern('grey', { matchCase: false, wholeWord: false }));
    editor.view.dispatch(replaceMatches(editor.state, matches, 'black'));
    expect(editor.getJSON().content![0].content).toEqual([text('a '), bold('black cat'), text(' sat')]);
    editor.destroy();
  });

  it('replaces across marks, curls quotes by the character before, and deletes with an empty replacement', () => {
    const editor = makeEditor(doc(para(text('say '), bold('hel'), text('lo and hello'))));
    const pattern = findPattern('hello', { matchCase: false, wholeWord: false });
    editor.view.dispatch(replaceMatches(editor.state, findMatches(editor.state.doc, pattern), '"hi"'));
    expect(editor.state.doc.textContent).toBe('say \u201chi\u201d and \u201chi\u201d');
    // The first replacement took the marks of the first text node it replaced.
    expect(editor.getJSON().content![0].content![1]).toEqual(bold('\u201chi\u201d'));
    const quoted = findPattern('"hi"', { matchCase: false, wholeWord: false });
    editor.view.dispatch(replaceMatches(editor.state, findMatches(editor.state.doc, quoted), ''));
    expect(editor.state.doc.textContent).toBe('say  and ');
    editor.destroy();
  });

  it('takes the selection as the term only when it is short, not blank and on one line', () => {
    const editor = makeEditor(doc(p('one two'), p('three')));
    const select = (from: number, to: number) => editor.commands.setTextSelection({ from, to });
    select(1, 4);
    expect(termFromSelection(editor)).toBe('one');
    select(4, 5);
    expect(termFromSelection(editor)).toBeNull();
    select(5, 12);
    expect(termFromSelection(editor)).toBeNull();
    select(2, 2);
    expect(termFromSelection(editor)).toBeNull();
    editor.destroy();
  });
});

describe('highlighting', () => {
  it('decorates every match, then only the seen neighbourhood above 500', () => {
    const few = Array.from({ length: 10 }, (_, i) => ({ from: i * 10, to: i * 10 + 3 }));
    expect(decoratedIndices(few, 2, 'empty')).toHaveLength(10);
    const many = Array.from({ length: 2000 }, (_, i) => ({ from: i * 10, to: i * 10 + 3 }));
    expect(decoratedIndices(many, 1500, 'empty')).toEqual([1500]);
    expect(decoratedIndices(many, 1500, { from: 100, to: 150 })).toEqual([10, 11, 12, 13, 14, 15, 1500]);
    const around = decoratedIndices(many, 1000, null);
    expect(around[0]).toBe(750);
    expect(around[around.length - 1]).toBe(1250);
  });

  it('maps matches through edits and shows one requested match selected', () => {
    const editor = makeEditor(doc(p('cat and cat and cat')));
    expect(showMatch(editor.view, { term: 'cat', matchCase: false, wholeWord: false, matchIndex: 1, focus: false })).toBe(true);
    expect(editor.state.doc.textBetween(editor.state.selection.from, editor.state.selection.to)).toBe('cat');
    expect(editor.state.selection.from).toBe(9);
    expect(editor.view.dom.querySelectorAll('.search-match').length).toBe(3);
    expect(editor.view.dom.querySelectorAll('.search-match-active').length).toBe(1);
    editor.commands.insertContentAt(1, 'big ');
    const state = searchStateOf(editor.state)!;
    expect(state.stale).toBe(true);
    expect(state.matches.map((m) => editor.state.doc.textBetween(m.from, m.to))).toEqual(['cat', 'cat', 'cat']);
    expect(showMatch(editor.view, { term: 'cat', matchCase: false, wholeWord: false, matchIndex: 5, focus: false })).toBe(false);
    setSearch(editor.view, { term: '', matchCase: false, wholeWord: false, activeIndex: -1, enabled: false });
    expect(editor.view.dom.querySelectorAll('.search-match').length).toBe(0);
    editor.destroy();
  });

  it('steps through matches of several editors, wrapping from the last to the first', () => {
    const first = makeEditor(doc(p('cat')));
    const second = makeEditor(doc(p('a cat'), p('cat')));
    const pattern = findPattern('cat', { matchCase: false, wholeWord: false });
    const list = globalMatches([first, second], (e) => findMatches(e.state.doc, pattern));
    expect(list.map((m) => [m.editor === first ? 1 : 2, m.localIndex])).toEqual([[1, 0], [2, 0], [2, 1]]);
    expect(stepIndex(list, 2, true, null)).toBe(0);
    expect(stepIndex(list, 0, false, null)).toBe(2);
    // After the caret moved: the first match at or after it, the last before it going back.
    expect(stepIndex(list, 0, true, list[1].global)).toBe(1);
    expect(stepIndex(list, 0, false, list[1].global)).toBe(0);
    expect(stepIndex(list, 0, true, 10_000)).toBe(0);
    first.destroy();
    second.destroy();
  });
});

const stored = (...blocks: JSONContent[]) => JSON.stringify({ type: 'doc', content: blocks });
const docOf = (fields: Partial<SearchDoc> & { id: string }): SearchDoc => ({ name: fields.id, doc_type: 'scene', ...fields });
const options = { matchCase: false, wholeWord: false };

describe('the project search', () => {
  it('lists a title match, two text matches and a notes match in that order with context', () => {
    const d = docOf({ id: 'a', name: 'The harbour', notes: 'Check the harbour tides', synopsis: 'Nothing' });
    const content = stored(para(text('To the harbour.')), para(text('A '), { type: 'footnoteRef' }, text(' harbour'), { type: 'hardBreak' }, text('wall')));
    const matches = documentMatches(d, content, findPattern('harbour', options)!);
    expect(matches.map((m) => [m.field, m.index, m.before, m.text, m.after])).toEqual([
      ['title', 0, 'The ', 'harbour', ''],
      [null, 0, 'To the ', 'harbour', '.'],
      [null, 1, 'A  ', 'harbour', ' wall'],
      ['notes', 0, 'Check the ', 'harbour', ' tides'],
    ]);
  });

  it('searches HTML and unreadable content as plain text', () => {
    const pattern = findPattern('fox', options)!;
    expect(documentMatches(docOf({ id: 'h' }), '<p>The <b>fox</b></p>', pattern).map((m) => m.before)).toEqual(['The ']);
    expect(documentMatches(docOf({ id: 'u' }), 'fox {not json', pattern)).toHaveLength(1);
  });

  const tree: SearchDoc[] = [
    docOf({ id: 'draft', doc_type: 'system_folder', parent_id: null, position: 0 }),
    docOf({ id: 'research', doc_type: 'system_folder', parent_id: null, position: 1 }),
    docOf({ id: 'trash', doc_type: 'system_folder', parent_id: null, position: 2 }),
    docOf({ id: 'ch2', doc_type: 'chapter', parent_id: 'draft', position: 1, content: stored(para(text('owl two'))) }),
    docOf({ id: 'ch1', doc_type: 'chapter', parent_id: 'draft', position: 0, content: stored(para(text('owl one'))) }),
    docOf({ id: 's1', parent_id: 'ch1', position: 0, content: '' }),
    docOf({ id: 'folder', doc_type: 'folder', parent_id: 'research', position: 0, name: 'owl folder' }),
    docOf({ id: 'r1', doc_type: 'note', parent_id: 'folder', position: 0, content: stored(para(text('owl notes'))) }),
    docOf({ id: 't1', parent_id: 'trash', position: 0, content: stored(para(text('old owl'))) }),
  ];
  const roots = { draftId: 'draft', researchId: 'research', trashId: 'trash' };

  it('walks documents in binder order, skips folders, loads missing content and groups by area', async () => {
    expect(binderOrder(tree, roots).map((d) => d.id)).toEqual(['ch1', 's1', 'ch2', 'r1', 't1']);
    const loaded: string[] = [];
    const results = await searchProject('owl', options, tree, roots, async (id) => {
      loaded.push(id);
      return stored(para(text('an owl')));
    });
    expect(loaded).toEqual(['s1']);
    expect(results!.areas.map((a) => [a.id, a.label, a.collapsed, a.groups.map((g) => g.docId)])).toEqual([
      ['draft', 'Manuscript', false, ['ch1', 's1', 'ch2']],
      ['research', 'Research', false, ['r1']],
      ['trash', 'Trash', true, ['t1']],
    ]);
    expect(summaryText(results, false, null)).toBe('5 results');
    expect(summaryText(results, false, results!.areas[1].groups[0].matches[0])).toBe('4 of 5');
    // A document whose content cannot be loaded is left out.
    const failing = await searchProject('owl', options, tree, roots, () => Promise.reject(new Error('gone')));
    expect(failing!.total).toBe(4);
  });

  it('stops at 1000 matches', async () => {
    const big = docOf({ id: 'big', parent_id: 'draft', content: stored(para(text('ox '.repeat(1001)))) });
    const results = await searchProject('ox', options, [tree[0], big], roots, async () => '');
    expect(results!.total).toBe(1000);
    expect(summaryText(results, false, null)).toBe('1000+ results in 1 document');
    expect(summaryText(results, false, results!.areas[0].groups[0].matches[4])).toBe('5 of 1000+');
  });

  it('replaces one or every match in stored JSON, keeping marks and dropping emptied text nodes', () => {
    const content = stored(para(text('a '), bold('grey'), text(' cat, grey dog')), para(text('grey')));
    const pattern = findPattern('grey', options)!;
    const one = replaceInContent(content, pattern, 'black', 1);
    expect(one.replaced).toBe(1);
    expect(JSON.parse(one.content).content[0].content).toEqual([text('a '), bold('grey'), text(' cat, black dog')]);
    const deleted = replaceInContent(content, pattern, '', null);
    expect(deleted.replaced).toBe(3);
    expect(JSON.parse(deleted.content).content).toEqual([para(text('a '), text(' cat,  dog')), { type: 'paragraph', content: [] }]);
    const across = replaceInContent(stored(para(text('sea'), bold('side'))), findPattern('seaside', options)!, "'t", 0);
    expect(JSON.parse(across.content).content[0].content).toEqual([text('\u2018t')]);
  });

  it('never changes HTML content and replaces plain text literally', () => {
    const html = '<p>grey</p>';
    expect(replaceInContent(html, findPattern('grey', options)!, 'black', null)).toEqual({ content: html, replaced: 0 });
    expect(replaceInPlain('Grey and grey', findPattern('grey', options)!, '$&!', 1)).toBe('Grey and $&!');
    expect(replaceInPlain('Grey and grey', findPattern('grey', options)!, 'x', null)).toBe('x and x');
  });
});
