// @vitest-environment happy-dom
// The rules of the annotation popovers: index entries seeded from the selection and saved into the
// text, "Mark All"'s whole-word pattern and its marks in stored JSON, link addresses, captions
// known only as plain text, and the comment-mark operations.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor, JSONContent } from '@tiptap/core';
import { doc, makeEditor, p } from '../editor/tests/editorHarness';
import { commentRange, removeCommentMark, resolveCommentMark } from '../editor/commentMarks';
import type { JsonNode } from '../editor/search/projectWalk';
import { editIndexDraft, indexId, newIndexDraft, normaliseIndexText, saveIndexEntry, showsRange } from './indexEntry';
import { markAllInJson, markAllNotice, markAllPattern } from './markAll';
import { captionToLoad, linkHref, noteContentToLoad } from './noteText';
import { appState } from '../app/appState';
import { on } from '../app/events';
import { annotationCommands } from './commands';
import { saveComment } from './CommentPopover';
import type { Comment } from './records';

const editors: Editor[] = [];
function editorWith(content: JSONContent): Editor {
  const editor = makeEditor(content);
  editors.push(editor);
  return editor;
}
afterEach(() => editors.splice(0).forEach((editor) => editor.destroy()));

// The selection [from, to) of a phrase in a one-paragraph document (position 1 starts the text).
function phrase(text: string, part: string): [number, number] {
  const start = text.indexOf(part) + 1;
  return [start, start + part.length];
}

function inlineTypes(editor: Editor): string[] {
  const types: string[] = [];
  editor.state.doc.descendants((node) => {
    if (node.isInline) types.push(node.isText ? `text:${node.text}` : node.type.name);
    return true;
  });
  return types;
}

describe('index entries', () => {
  const text = 'Down by the old harbour wall the boats rocked gently at their moorings.   ';

  it.each([
    ['a short phrase seeds the term, with no range', 'the old harbour wall', 'the old harbour wall', false],
    ['seven words seed an empty term and a ticked range', 'the boats rocked gently at their moorings.', '', true],
    ['white space runs become one space', 'old harbour wall the', 'old harbour wall the', false],
  ])('%s', (_name, part, term, range) => {
    const editor = editorWith(doc(p(text)));
    const [from, to] = phrase(text, part);
    const draft = newIndexDraft(editor.state.doc, from, to);
    expect(draft.term).toBe(term);
    expect(draft.range).toBe(range);
    expect(showsRange(draft)).toBe(range);
    expect(draft.passage !== null).toBe(range);
  });

  it('cuts a long term to 120 characters and ends a passage before its trailing space', () => {
    const long = 'x'.repeat(130);
    const editor = editorWith(doc(p(long)));
    expect(newIndexDraft(editor.state.doc, 1, 131).term).toHaveLength(120);
    const [from] = phrase(text, 'the boats');
    const draft = newIndexDraft(editorWith(doc(p(text))).state.doc, from, text.length + 1);
    expect(draft.passage).toEqual({ from, to: text.length + 1 - 3 });
    expect(draft.insertAt).toBe(text.length - 2);
  });

  it('hides the range option once see-only is set with a cross-reference', () => {
    const editor = editorWith(doc(p(text)));
    const [from, to] = phrase(text, 'the boats rocked gently at their moorings.');
    const draft = newIndexDraft(editor.state.doc, from, to);
    expect(showsRange({ ...draft, see: 'Lighthouses', seeOnly: true })).toBe(false);
    expect(showsRange({ ...draft, see: '  ', seeOnly: true })).toBe(true);
    expect(showsRange({ ...draft, see: 'Lighthouses', seeOnly: false })).toBe(true);
  });

  it('puts an end node after a ticked passage, and editing without the box removes it', () => {
    const editor = editorWith(doc(p('Boats rocked gently at their old moorings today.')));
    const draft = newIndexDraft(editor.state.doc, 1, 49);
    saveIndexEntry(editor, { ...draft, term: '  Moorings  ' }, () => 'id-1');
    expect(inlineTypes(editor)).toEqual(['indexMark', 'text:Boats rocked gently at their old moorings today.', 'indexEnd']);
    expect(editor.state.doc.nodeAt(1)?.attrs).toMatchObject({ id: 'id-1', term: 'Moorings', seeOnly: false });
    const edit = editIndexDraft(editor.state.doc, 1, 'Moorings', '')!;
    expect(edit).toMatchObject({ hasEnd: true, range: true });
    saveIndexEntry(editor, { ...edit, range: false });
    expect(inlineTypes(editor)).toEqual(['indexMark', 'text:Boats rocked gently at their old moorings today.']);
  });

  it('adds no end node when see-only sends readers elsewhere, and a blank term removes an entry', () => {
    const editor = editorWith(doc(p('Boats rocked gently at their old moorings today.')));
    const draft = newIndexDraft(editor.state.doc, 1, 49);
    saveIndexEntry(editor, { ...draft, term: 'Moorings', see: 'Harbours', seeOnly: true });
    expect(inlineTypes(editor)).toEqual(['text:Boats rocked gently at their old moorings today.', 'indexMark']);
    expect(editor.state.doc.nodeAt(49)?.attrs).toMatchObject({ see: 'Harbours', seeOnly: true });
    saveIndexEntry(editor, { ...editIndexDraft(editor.state.doc, 49, 'Moorings', '')!, term: ' ' });
    expect(inlineTypes(editor)).toEqual(['text:Boats rocked gently at their old moorings today.']);
  });

  it.each([
    ['123e4567-e89b-12d3-a456-426614174000', '123e4567-e89b-12d3-a456-426614174000'],
    ['{abc}_d\u00e9f-1', 'abcdf-1'],
    ['a'.repeat(50), 'a'.repeat(36)],
  ])('keeps the id %s to ASCII letters, digits and hyphens', (uuid, id) => {
    expect(indexId(uuid)).toBe(id);
  });

  it('normalises white space', () => {
    expect(normaliseIndexText('  old \n\t harbour  ')).toBe('old harbour');
  });
});

describe('Mark All', () => {
  it.each([
    ['Harbour', 'the Harbour.', true],
    ['Harbour', 'harbour', true],
    ['Harbour', "Harbour's", true],
    ['Harbour', 'Harbours', false],
    ['Harbour', 'harbourmaster', false],
    ['Harbour', 'old_harbour', false],
    ['Harbour', '2harbour', false],
    ['\u00c5rhus', 'in \u00e5rhus', true],
    ['\u00c5rhus', 'x\u00e5rhus', false],
    ["harbour's", 'harbour\u2019s wall', true],
    ['the \u201cold\u201d wall', 'the "old" wall', true],
    ['a.b', 'axb', false],
    ['  old   harbour ', 'the old harbour', true],
  ])('finds %s in %s: %s', (term, text, found) => {
    const pattern = markAllPattern(term)!;
    expect(pattern.test(text)).toBe(found);
  });

  it('has no pattern for a blank term', () => {
    expect(markAllPattern('  ')).toBeNull();
  });

  const para = (...content: JsonNode[]): JsonNode => ({ type: 'doc', content: [{ type: 'paragraph', content }] });
  const mark = (term: string, sub = '') => ({ type: 'indexMark', attrs: { id: 'old', term, sub, see: '', seeOnly: false } });

  it('marks whole words after their last character, and nothing twice', () => {
    const json = para(
      { type: 'text', text: "The Harbour and harbour's edge; Harbours, a harbourmaster and " },
      { type: 'text', text: 'HARBOUR', marks: [{ type: 'bold' }] },
    );
    let n = 0;
    expect(markAllInJson(json, 'Harbour', '', () => `m${++n}`)).toBe(3);
    const children = json.content![0].content!;
    expect(children.map((c) => (c.type === 'text' ? c.text : `[${c.attrs!.id}]`)).join('')).toBe(
      "The Harbour[m3] and harbour[m2]'s edge; Harbours, a harbourmaster and HARBOUR[m1]",
    );
    expect(children[children.length - 2].marks).toEqual([{ type: 'bold' }]);
    expect(children[1].attrs).toEqual({ id: 'm3', term: 'Harbour', sub: '', see: '', seeOnly: false });
    expect(markAllInJson(json, 'harbour', '')).toBe(0);
  });

  it.each([
    ['the same entry in another case', mark('HARBOUR'), 'Harbour', '', 0],
    ['another sub-entry', mark('Harbour', 'walls'), 'Harbour', '', 1],
    ['the same sub-entry', mark('Harbour', 'Walls'), 'Harbour', ' walls ', 0],
    ['another term', mark('Boats'), 'Harbour', '', 1],
  ])('after a mark of %s', (_name, existing, term, sub, count) => {
    const json = para({ type: 'text', text: 'the Harbour' }, existing);
    expect(markAllInJson(json, term, sub)).toBe(count);
  });

  it('counts inline nodes as one character and skips index marks inside a word', () => {
    const json = para(
      { type: 'text', text: 'Harb' },
      { type: 'indexEnd', attrs: { id: 'x' } },
      { type: 'text', text: 'our' },
      { type: 'footnoteRef', attrs: {} },
      { type: 'text', text: 'Harbour' },
    );
    expect(markAllInJson(json, 'Harbour', '', () => 'n')).toBe(2);
    expect(json.content![0].content!.map((c) => c.type)).toEqual(['text', 'indexEnd', 'text', 'indexMark', 'footnoteRef', 'text', 'indexMark']);
  });

  it.each([
    [0, 'Every \u201cHarbour\u201d is already marked'],
    [1, 'Marked 1 place for \u201cHarbour\u201d'],
    [2, 'Marked 2 places for \u201cHarbour\u201d'],
  ])('tells %i', (count, text) => {
    expect(markAllNotice('Harbour', count)).toBe(text);
  });
});

describe('note texts', () => {
  it.each([
    ['example.org', 'https://example.org'],
    ['  example.org/a b ', 'https://example.org/a b'],
    ['HTTP://Example.org', 'HTTP://Example.org'],
    ['Https://x.y', 'Https://x.y'],
    ['http:/x.y', 'http:/x.y'],
    ['ftp://x.y', 'https://ftp://x.y'],
    ['   ', null],
  ])('stores the address %s as %s', (typed, stored) => {
    expect(linkHref(typed)).toBe(stored);
  });

  it('opens a caption from its JSON, else its plain text, else empty', () => {
    const rich = { type: 'doc', content: [p('Rich')] };
    expect(captionToLoad(JSON.stringify(rich), 'Plain')).toEqual(rich);
    expect(captionToLoad('not json', '  Harbour at dusk ')).toEqual({ type: 'doc', content: [p('Harbour at dusk')] });
    expect(captionToLoad(null, '')).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
  });

  it('loads a note that is not JSON as HTML', () => {
    expect(noteContentToLoad('<p><b>Bold</b></p>')).toBe('<p><b>Bold</b></p>');
    expect(noteContentToLoad('')).toEqual({ type: 'doc', content: [{ type: 'paragraph' }] });
  });
});

describe('comment marks', () => {
  const marked = (text: string, id: string, resolved = false) => ({
    type: 'text',
    text,
    marks: [{ type: 'comment', attrs: { commentId: id, isResolved: resolved } }],
  });

  it('resolves over the whole range and keeps the cursor, then removes the mark', () => {
    const editor = editorWith(doc({ type: 'paragraph', content: [{ type: 'text', text: 'A ' }, marked('quiet', 'c1'), { type: 'text', text: ' old ' }, marked('harbour', 'c1'), marked(' wall', 'c2')] }));
    expect(commentRange(editor.state.doc, 'c1')).toEqual({ from: 3, to: 20 });
    editor.commands.setTextSelection(2);
    resolveCommentMark(editor, 'c1');
    expect(editor.state.selection.from).toBe(2);
    const resolvedAt = (pos: number) => editor.state.doc.nodeAt(pos)?.marks.find((m) => m.type.name === 'comment')?.attrs;
    expect(resolvedAt(3)).toEqual({ commentId: 'c1', isResolved: true });
    expect(resolvedAt(9)).toEqual({ commentId: 'c1', isResolved: true });
    expect(resolvedAt(21)).toEqual({ commentId: 'c2', isResolved: false });
    removeCommentMark(editor, 'c1');
    expect(commentRange(editor.state.doc, 'c1')).toBeNull();
    expect(commentRange(editor.state.doc, 'c2')).toEqual({ from: 20, to: 25 });
    removeCommentMark(editor, 'missing');
  });
});

describe('saving a comment', () => {
  const text = 'The old harbour wall stood firm.';
  const draftFor = (editor: Editor, inline: boolean) => {
    const [from, to] = inline ? phrase(text, 'harbour wall') : [5, 5];
    return { kind: 'comment' as const, serial: 1, editor, docId: 'doc-1', place: { left: 0, top: 0 }, inline, from, to };
  };
  const commentMarks = (editor: Editor) => {
    const found: string[] = [];
    editor.state.doc.descendants((node) => {
      for (const mark of node.marks) if (mark.type.name === 'comment') found.push(`${node.text}:${mark.attrs.commentId}`);
      return true;
    });
    return found;
  };
  afterEach(() => vi.restoreAllMocks());

  it('marks the selection only once the comment is stored, and tells the views', async () => {
    const editor = editorWith(doc(p(text)));
    let answer: (value: Comment) => void = () => {};
    const create = vi.spyOn(annotationCommands, 'createComment').mockReturnValue(new Promise<Comment>((done) => (answer = done)));
    const told: unknown[] = [];
    const stop = on('comments-updated', (detail) => told.push(detail));
    const saving = saveComment(draftFor(editor, true), '  Check the year.  ');
    expect(commentMarks(editor)).toEqual([]);
    answer({} as Comment);
    await saving;
    stop();
    const [docId, anchorId, content] = create.mock.calls[0];
    expect([docId, content]).toEqual(['doc-1', 'Check the year.']);
    expect(anchorId).toMatch(/^[0-9a-f-]{36}$/);
    expect(commentMarks(editor)).toEqual([`harbour wall:${anchorId}`]);
    expect(told).toEqual([{ docId: 'doc-1' }]);
  });

  it('stores a document note with the anchor "global" and no mark', async () => {
    const editor = editorWith(doc(p(text)));
    const create = vi.spyOn(annotationCommands, 'createComment').mockResolvedValue({} as Comment);
    await saveComment(draftFor(editor, false), 'Move this scene.');
    expect(create).toHaveBeenCalledWith('doc-1', 'global', 'Move this scene.');
    expect(commentMarks(editor)).toEqual([]);
  });

  it('leaves the text unmarked and shows the error when the comment is not stored', async () => {
    const editor = editorWith(doc(p(text)));
    vi.spyOn(annotationCommands, 'createComment').mockRejectedValue(new Error('The project is read-only.'));
    await saveComment(draftFor(editor, true), 'Check the year.');
    expect(commentMarks(editor)).toEqual([]);
    expect(appState.getState().toast?.message).toBe("Couldn't add the comment: The project is read-only.");
  });

  it('sends nothing for a blank text', async () => {
    const editor = editorWith(doc(p(text)));
    const create = vi.spyOn(annotationCommands, 'createComment');
    await saveComment(draftFor(editor, true), ' \n ');
    expect(create).not.toHaveBeenCalled();
  });
});
