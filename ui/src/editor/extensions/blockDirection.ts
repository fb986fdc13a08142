// Writing direction: the command that sets it on text blocks, and the direction containers show
// from the first letter of their text.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { DIRECTION_BLOCKS, type BlockDir } from '../schema/blockAttributes';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    blockDirection: {
      setBlockDirection: (dir: BlockDir | null) => ReturnType;
    };
  }
}

const CONTAINERS = new Set([
  'blockquote', 'verseBlock', 'writtenNote', 'conversation', 'conversationMessage', 'insetBlock',
  'bulletList', 'orderedList',
]);

const RTL_LETTER = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Nko}]/u;
const ANY_LETTER = /\p{L}/u;

// The direction of a text from its first letter, or null when it has none.
export function directionOfText(text: string): BlockDir | null {
  const match = ANY_LETTER.exec(text);
  if (!match) return null;
  return RTL_LETTER.test(match[0]) ? 'rtl' : 'ltr';
}

function containerDecorations(doc: PmNode): DecorationSet {
  const decorations: Decoration[] = [];
  doc.descendants((node, pos) => {
    if (node.isTextblock) return false;
    if (CONTAINERS.has(node.type.name)) {
      const dir = directionOfText(node.textContent);
      if (dir) decorations.push(Decoration.node(pos, pos + node.nodeSize, { dir }));
    }
    return true;
  });
  return DecorationSet.create(doc, decorations);
}

export const BlockDirection = Extension.create({
  name: 'blockDirection',
  addCommands() {
    return {
      setBlockDirection:
        (dir) =>
        ({ state, tr }) => {
          let changed = false;
          const { from, to } = state.selection;
          state.doc.nodesBetween(from, to, (node, pos) => {
            if (DIRECTION_BLOCKS.includes(node.type.name) && node.attrs.dir !== dir) {
              tr.setNodeAttribute(pos, 'dir', dir);
              changed = true;
            }
          });
          return changed;
        },
    };
  },
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('blockDirection'),
        state: {
          init: (_config, state) => containerDecorations(state.doc),
          apply: (tr, old) => (tr.docChanged ? containerDecorations(tr.doc) : old),
        },
        props: {
          decorations(state) {
            return this.getState(state);
          },
        },
      }),
    ];
  },
});
