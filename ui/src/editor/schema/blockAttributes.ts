// Paragraph alignment ("textAlign") and writing direction ("dir") of the text blocks, with the
// alignment commands and keys.
import { Extension } from '@tiptap/core';

export type TextAlign = 'left' | 'center' | 'right';
export type BlockDir = 'ltr' | 'rtl';

const ALIGNMENTS: TextAlign[] = ['left', 'center', 'right'];

// The blocks that carry a direction of their own.
export const DIRECTION_BLOCKS = ['paragraph', 'subheading', 'attributionBlock'];

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    textAlign: {
      setTextAlign: (alignment: TextAlign) => ReturnType;
      unsetTextAlign: () => ReturnType;
    };
  }
}

export function readDir(element: HTMLElement): BlockDir | null {
  const dir = element.getAttribute('dir');
  return dir === 'rtl' || dir === 'ltr' ? dir : null;
}

export const BlockDirectionAttribute = Extension.create({
  name: 'blockDirectionAttribute',
  addGlobalAttributes() {
    return [
      {
        types: DIRECTION_BLOCKS,
        attributes: {
          dir: {
            default: null,
            parseHTML: readDir,
            renderHTML: (attrs: Record<string, unknown>) => ({ dir: attrs.dir ?? 'auto' }),
          },
        },
      },
    ];
  },
});

export const TextAlignment = Extension.create({
  name: 'textAlign',
  addGlobalAttributes() {
    return [
      {
        types: ['paragraph'],
        attributes: {
          textAlign: {
            default: null,
            parseHTML: (element: HTMLElement) => {
              const value = element.style.textAlign;
              return (ALIGNMENTS as string[]).includes(value) ? value : null;
            },
            renderHTML: (attrs: Record<string, unknown>) =>
              attrs.textAlign ? { style: `text-align: ${attrs.textAlign}` } : {},
          },
        },
      },
    ];
  },
  addCommands() {
    return {
      setTextAlign:
        (alignment) =>
        ({ commands }) =>
          ALIGNMENTS.includes(alignment) && commands.updateAttributes('paragraph', { textAlign: alignment }),
      unsetTextAlign:
        () =>
        ({ commands }) =>
          commands.resetAttributes('paragraph', 'textAlign'),
    };
  },
  addKeyboardShortcuts() {
    return {
      'Mod-Shift-l': () => this.editor.commands.setTextAlign('left'),
      'Mod-Shift-e': () => this.editor.commands.setTextAlign('center'),
      'Mod-Shift-r': () => this.editor.commands.setTextAlign('right'),
    };
  },
});
