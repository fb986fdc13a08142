// The typing aids in the editor: "smartDashes", "smartQuotes" and "autoCapitalise".
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import {
  EM_DASH,
  RIGHT_SINGLE,
  convertEnteredText,
  elisionFixOnLeaving,
  elisionFixOnTyping,
  isLetterOrDigit,
  startsSentence,
  typedQuote,
} from '../typingAids';
import { insertTyped, typedText } from './pasted';

// The block's text before a position, leaf nodes as U+FFFC, and where that text starts.
function textBefore(state: EditorState, pos: number): { text: string; start: number } | null {
  const $pos = state.doc.resolve(pos);
  if (!$pos.parent.isTextblock || $pos.parent.type.spec.code) return null;
  return { text: $pos.parent.textBetween(0, $pos.parentOffset, undefined, '\ufffc'), start: $pos.start() };
}

function lastChar(text: string): string | null {
  return text ? Array.from(text).pop() ?? null : null;
}

// Turns an opening quote at a text offset of the block into an apostrophe, in a transaction.
function apostropheAt(state: EditorState, blockStart: number, offset: number) {
  return state.tr.insertText(RIGHT_SINGLE, blockStart + offset, blockStart + offset + 1);
}

export const SmartDashes = Extension.create({
  name: 'smartDashes',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('smartDashes'),
        props: {
          handleTextInput(view, from, to, text) {
            if (text !== '-' || view.composing) return false;
            const before = textBefore(view.state, from);
            if (!before || !before.text.endsWith('-')) return false;
            insertTyped(view, from - 1, to, EM_DASH);
            return true;
          },
        },
      }),
    ];
  },
});

export const SmartQuotes = Extension.create({
  name: 'smartQuotes',
  // Its Enter runs first (and lets Enter go on), so the elision is fixed in every kind of block.
  priority: 300,
  addKeyboardShortcuts() {
    return {
      // Leaving a word with Enter fixes an elision typed before it; Enter then goes on as usual.
      Enter: () => {
        const { state, view } = this.editor;
        const { selection } = state;
        if (!selection.empty) return false;
        const before = textBefore(state, selection.from);
        if (!before) return false;
        const at = elisionFixOnLeaving(before.text);
        if (at !== null) view.dispatch(apostropheAt(state, before.start, at));
        return false;
      },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('smartQuotes'),
        props: {
          handleTextInput(view: EditorView, from, to, text) {
            if (view.composing) return false;
            const before = textBefore(view.state, from);
            if (!before) return false;
            const chars = Array.from(text);
            if (chars.length >= 2) {
              insertTyped(view, from, to, convertEnteredText(text, lastChar(before.text)));
              return true;
            }
            const fix = elisionFixOnTyping(before.text, text);
            if (fix) {
              const tr = apostropheAt(view.state, before.start, fix.quoteAt);
              view.dispatch(typedText(view.state, from, to, fix.typed, tr));
              return true;
            }
            if (text !== '"' && text !== "'") return false;
            insertTyped(view, from, to, typedQuote(text, lastChar(before.text)));
            return true;
          },
        },
        // Moving the caret away from a word (a click, an arrow key) fixes an elision typed before it.
        appendTransaction(transactions, oldState, newState) {
          if (transactions.some((tr) => tr.docChanged)) return null;
          if (!oldState.selection.empty || oldState.selection.eq(newState.selection)) return null;
          const pos = oldState.selection.from;
          const $pos = oldState.doc.resolve(pos);
          const next = $pos.parent.textBetween($pos.parentOffset, Math.min($pos.parent.content.size, $pos.parentOffset + 2));
          const nextChar = Array.from(next)[0];
          if (nextChar && (isLetterOrDigit(nextChar) || nextChar === RIGHT_SINGLE)) return null;
          const before = textBefore(oldState, pos);
          if (!before) return null;
          const at = elisionFixOnLeaving(before.text);
          if (at === null) return null;
          return apostropheAt(newState, before.start, at);
        },
      }),
    ];
  },
});

export interface AutoCapitaliseOptions {
  // Read at each letter, so that the setting takes effect at once.
  enabled: () => boolean;
}

export const AutoCapitalise = Extension.create<AutoCapitaliseOptions>({
  name: 'autoCapitalise',
  addOptions() {
    return { enabled: () => true };
  },
  addProseMirrorPlugins() {
    const enabled = () => this.options.enabled();
    return [
      new Plugin({
        key: new PluginKey('autoCapitalise'),
        props: {
          handleTextInput(view, from, to, text) {
            if (view.composing || !enabled() || !/^\p{Ll}$/u.test(text)) return false;
            const { state } = view;
            const $to = state.doc.resolve(to);
            const after = $to.parent.textBetween($to.parentOffset, Math.min($to.parent.content.size, $to.parentOffset + 2));
            if (isLetterOrDigit(Array.from(after)[0])) return false;
            const before = textBefore(state, from);
            if (!before || !startsSentence(before.text)) return false;
            insertTyped(view, from, to, text.toUpperCase());
            return true;
          },
        },
      }),
    ];
  },
});
