// Spell checking inside an editor: which words are flagged (a table of texts and their flagged
// words), how much one keystroke rechecks, the full check made in slices, the mark hidden while its
// word is typed, and where the spelling menu goes near the window's edges.
// @vitest-environment happy-dom
import type { Editor, JSONContent } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { makeEditor, p, typeText } from '../editor/tests/editorHarness';
import { settingsStore } from '../settings/settingsStore';
import { reloadSharedChecker } from './editorChecker';
import { menuPosition } from './SpellMenu';
import { checkInSlices, rebuildSpelling, spellcheckKey } from './spellcheckExtension';

let editor: Editor | null = null;

beforeAll(async () => {
  settingsStore.setState({ spellcheck_enabled: true, spellcheck_locales: ['en-us'], spellcheck_locale: 'en-us', custom_dictionary: [] });
  await reloadSharedChecker();
});

afterEach(() => {
  editor?.destroy();
  editor = null;
});

const text = (value: string, marks?: JSONContent['marks']): JSONContent => ({ type: 'text', text: value, ...(marks ? { marks } : {}) });

function flaggedIn(...blocks: JSONContent[]): string[] {
  editor = makeEditor({ type: 'doc', content: blocks });
  rebuildSpelling(editor.view);
  const { marks } = spellcheckKey.getState(editor.state)!;
  return marks.find().map((mark) => editor!.state.doc.textBetween(mark.from, mark.to));
}

describe('the words flagged', () => {
  it.each<[string, JSONContent[], string[]]>([
    ['a misspelt word', [p('The wrold is wide')], ['wrold']],
    ['an apostrophe and its curly form alike', [p("It's fine, isn\u2019t it, but itz\u2019s not")], ['itz\u2019s']],
    ['a word broken by soft hyphens', [p('writ\u00ADing is wri\u00AD\u00ADtting')], ['wri\u00AD\u00ADtting']],
    ['text under the language "none"', [{ type: 'paragraph', content: [text('wrold '), text('qwrtzxk', [{ type: 'lang', attrs: { lang: 'none' } }])] }], ['wrold']],
    ['one-letter words, and digits that part words', [p('x y z 42 b4 12th')], ['th']],
    ['Hebrew and Arabic letters', [p('שלוםם مرحباا')], []],
    ['numerals and hyphenated parts', [p('Chapter XIV, a well-knwon case')], ['knwon']],
    ['a picture between letters', [{ type: 'paragraph', content: [text('hou'), { type: 'hardBreak' }, text('se')] }], ['hou', 'se']],
  ])('%s', (_name, blocks, expected) => {
    expect(flaggedIn(...blocks)).toEqual(expected);
  });
});

it('accepts a word that is known only with its full stop when one follows', () => {
  settingsStore.setState({ custom_dictionary: ['Mssr.'] });
  expect(flaggedIn(p('Mssr. Vorn, not Mssr Vorn'))).toEqual(['Vorn', 'Mssr', 'Vorn']);
  settingsStore.setState({ custom_dictionary: [] });
});

describe('keeping the marks current', () => {
  it('rechecks only the block a keystroke touched', () => {
    const blocks = Array.from({ length: 40 }, (_, i) => p(`Paragraph ${i} with sevral words in it.`));
    editor = makeEditor({ type: 'doc', content: blocks });
    rebuildSpelling(editor.view);
    expect(spellcheckKey.getState(editor.state)!.checkedBlocks).toBe(40);
    const inTwentieth = editor.state.doc.child(19);
    let at = 0;
    editor.state.doc.forEach((_node, offset, index) => index === 19 && (at = offset + inTwentieth.nodeSize - 1));
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));
    typeText(editor, 'x');
    expect(spellcheckKey.getState(editor.state)!.checkedBlocks).toBe(1);
    expect(spellcheckKey.getState(editor.state)!.marks.find().length).toBe(40);
  });

  it('judges again in a full recheck only the blocks changed since the last, until the word lists change', () => {
    const blocks = Array.from({ length: 40 }, (_, i) => p(`Paragraph ${i} with sevral words in it.`));
    editor = makeEditor({ type: 'doc', content: blocks });
    rebuildSpelling(editor.view);
    editor.view.dispatch(editor.state.tr.insertText('Anothr ', 1));
    const shown = () => spellcheckKey.getState(editor!.state)!.marks.find().map((mark) => editor!.state.doc.textBetween(mark.from, mark.to));
    rebuildSpelling(editor.view);
    expect(spellcheckKey.getState(editor.state)!.checkedBlocks).toBe(0);
    expect(shown()).toEqual(['Anothr', ...Array(40).fill('sevral')]);

    settingsStore.setState({ custom_dictionary: ['sevral'] });
    rebuildSpelling(editor.view);
    expect(spellcheckKey.getState(editor.state)!.checkedBlocks).toBe(40);
    expect(shown()).toEqual(['Anothr']);
    settingsStore.setState({ custom_dictionary: [] });
    rebuildSpelling(editor.view);
    expect(shown()).toHaveLength(41);
  });

  it('gives in slices the marks of a check made at once, those near the caret first, while the text changes', async () => {
    const words = ['sevral', 'wrold', 'harbour', 'knwon', 'quiet'];
    const blocks = Array.from({ length: 500 }, (_, i) => p(`Line ${i} of the ${words[i % 5]} text, ${words[(i * 3) % 5]} and more.`));
    const shown = (ed: Editor) => spellcheckKey.getState(ed.state)!.marks.find().map((mark) => `${mark.from}:${ed.state.doc.textBetween(mark.from, mark.to)}`);
    editor = makeEditor({ type: 'doc', content: blocks });
    const size = editor.state.doc.content.size;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, size - 2)));
    // The editor's own first check, then a word list changed, so that every block is judged anew.
    await vi.waitFor(() => expect(spellcheckKey.getState(editor!.state)!.marks.find().length).toBe(800));
    settingsStore.setState({ custom_dictionary: ['harbour'] });
    const stretches: { from: number; to: number }[] = [];
    const dispatch = editor.view.dispatch.bind(editor.view);
    editor.view.dispatch = (tr) => {
      const meta = tr.getMeta(spellcheckKey);
      if (meta) stretches.push(meta === 'rebuild' ? { from: 0, to: size } : meta);
      dispatch(tr);
    };
    void checkInSlices(editor.view, 0);
    // Typed into a block far from the caret between two slices, before the check reaches it.
    await new Promise((resolve) => setTimeout(resolve, 0));
    editor.view.dispatch(editor.state.tr.insertText('Anothr ', 3));
    const other = makeEditor(editor.getJSON());
    rebuildSpelling(other.view);
    const whole = shown(other);
    other.destroy();
    expect(whole.length).toBe(601);
    // A later check (the one after typing stops) may take over from this one, as in the window.
    await vi.waitFor(() => expect(shown(editor!)).toEqual(whole), { timeout: 20000 });
    expect(stretches[0].from).toBeGreaterThan(0);
    expect(stretches[0].to).toBe(editor.state.doc.content.size);
    expect(stretches[stretches.length - 1]).toEqual({ from: 0, to: size });
    settingsStore.setState({ custom_dictionary: [] });
  });

  it('shows no mark on the word being typed until the caret leaves it', () => {
    editor = makeEditor({ type: 'doc', content: [p('The')] });
    rebuildSpelling(editor.view);
    editor.commands.focus('end');
    typeText(editor, ' wrold');
    const shown = () => editor!.view.dom.querySelectorAll('.spell-error').length;
    expect(spellcheckKey.getState(editor.state)!.marks.find().length).toBe(1);
    expect(shown()).toBe(0);
    typeText(editor, ' is');
    expect(shown()).toBe(1);
  });
});

describe('the spelling menu', () => {
  it.each([
    [100, 100, { left: 100, top: 100 }],
    [1190, 100, { left: 1200 - 200 - 8, top: 100 }],
    [2, 790, { left: 8, top: 800 - 150 - 8 }],
  ])('opened at %i, %i stays 8 px inside the window', (x, y, place) => {
    expect(menuPosition(x, y, 200, 150, 1200, 800)).toEqual(place);
  });
});
