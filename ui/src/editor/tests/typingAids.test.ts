// @vitest-environment happy-dom
// Typing aids: quotes, elisions, dashes and sentence capitals, as typed and as pasted text.
import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { convertQuotes, isElided, startsSentence } from '../typingAids';
import { doc, makeEditor, p, press, typeText, enterText } from './editorHarness';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function typed(text: string, options: { autoCapitalise?: boolean } = {}): string {
  editor = makeEditor(doc(p()), { autoCapitalise: () => options.autoCapitalise ?? false });
  typeText(editor, text);
  return editor.state.doc.textContent;
}

describe('typing quotes and dashes', () => {
  it.each([
    ["'em ", '\u2019em '],
    ["'tisn't ", '\u2019tisn\u2019t '],
    ["'hello'", '\u2018hello\u2019'],
    ["the '90s ", 'the \u201990s '],
    ['"word"', '\u201cword\u201d'],
    ['say "yes"', 'say \u201cyes\u201d'],
    ["rock 'n' roll", 'rock \u2019n\u2019 roll'],
    ["don't", 'don\u2019t'],
    ['(\'quoted\')', '(\u2018quoted\u2019)'],
    ['a--b', 'a\u2014b'],
    ['a---b', 'a\u2014-b'],
    ["'em\"", '\u2019em\u201d'],
  ])('typing %j gives %j', (input, expected) => {
    expect(typed(input)).toBe(expected);
  });

  it('fixes an elision when Enter leaves the word', () => {
    editor = makeEditor(doc(p()), { autoCapitalise: () => false });
    typeText(editor, "'twas");
    press(editor, 'Enter');
    expect(editor.state.doc.firstChild!.textContent).toBe('\u2019twas');
    expect(editor.state.doc.childCount).toBe(2);
  });

  it('curls quotes of text entered in one piece and turns its trailing hyphens into a dash', () => {
    editor = makeEditor(doc(p()), { autoCapitalise: () => false });
    enterText(editor, 'he said "go"--');
    expect(editor.state.doc.textContent).toBe('he said \u201cgo\u201d\u2014');
  });
});

describe('sentence capitals', () => {
  it.each([
    ['hello', 'Hello'],
    ['end. next', 'End. Next'],
    ['why? because', 'Why? Because'],
    ['wow! yes', 'Wow! Yes'],
    ['mr. smith', 'Mr. smith'],
    ['wait\u2026 and', 'Wait\u2026 and'],
    ['so... then', 'So... then'],
    ['e.g. this', 'E.g. this'],
    ['(done.) next', '(Done.) Next'],
    ['a "quoted." next', 'A "quoted." Next'],
    ['chapter 3. then', 'Chapter 3. then'],
    ['plan b. ok', 'Plan b. ok'],
  ])('typing %j gives %j', (input, expected) => {
    // Quotes typed here are curled by smart quotes; compare against the straight form.
    const text = typed(input, { autoCapitalise: true }).replace(/[\u201c\u201d]/g, '"');
    expect(text).toBe(expected);
  });

  it('never capitalises a letter typed inside a word', () => {
    editor = makeEditor(doc(p('Hello. world')), { autoCapitalise: () => true });
    // caret between "w" and "orld": the next character is a letter
    const pos = 1 + 'Hello. w'.length;
    editor.commands.setTextSelection(pos);
    typeText(editor, 'x');
    expect(editor.state.doc.textContent).toBe('Hello. wxorld');
  });

  it('does nothing with the setting off', () => {
    expect(typed('hello. world')).toBe('hello. world');
  });
});

describe('quote rules on whole texts', () => {
  it.each([
    ["'Tis the season", null, '\u2019Tis the season'],
    ['"Hi," she said.', null, '\u201cHi,\u201d she said.'],
    ["'em' is a word", null, '\u2018em\u2019 is a word'],
    ["back in '69", null, 'back in \u201969'],
    ['it"s', null, 'it\u201ds'],
    ['"x', 'a', '\u201dx'],
    ['"x', ' ', '\u201cx'],
  ])('convertQuotes(%j, %j) = %j', (text, before, expected) => {
    expect(convertQuotes(text, before)).toBe(expected);
  });

  it.each([
    ['em', true], ['EM', true], ['twas', true], ['90s', true], ['tis\u2019s', true],
    ['hello', false], ['is', false], ['9', false], ['tisn\u2019t', true],
  ])('isElided(%j) = %j', (word, expected) => {
    expect(isElided(word)).toBe(expected);
  });

  it.each([
    ['', true], ['  \u201c', true], ['Done. ', true], ['Mr. ', false], ['No. ', false], ['A. ', false],
    ['1999. ', false], ['Really?! ', true], ['end.', false], ['word ', false],
  ])('startsSentence(%j) = %j', (before, expected) => {
    expect(startsSentence(before)).toBe(expected);
  });
});
