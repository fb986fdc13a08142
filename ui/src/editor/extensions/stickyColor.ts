// The revision colour: while a colour is active, whatever the author changes gets that colour.
import { Extension } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    stickyColor: {
      setStickyColor: (color: string) => ReturnType;
      clearStickyColor: () => ReturnType;
    };
  }
  interface Storage {
    stickyColor: { color: string | null };
  }
}

export interface StickyColorOptions {
  // Told when a command starts or stops the colour, so that the workspace (and every editor) follows.
  onChange: (color: string | null) => void;
}

export const StickyColor = Extension.create<StickyColorOptions, { color: string | null }>({
  name: 'stickyColor',
  addOptions() {
    return { onChange: () => {} };
  },
  addStorage() {
    return { color: null };
  },
  addCommands() {
    return {
      setStickyColor:
        (color) =>
        () => {
          this.storage.color = color;
          this.options.onChange(color);
          return true;
        },
      clearStickyColor:
        () =>
        () => {
          this.storage.color = null;
          this.options.onChange(null);
          return true;
        },
    };
  },
  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: new PluginKey('stickyColor'),
        appendTransaction(transactions, oldState, newState) {
          const color = storage.color;
          if (!color || !transactions.some((tr) => tr.docChanged && !tr.getMeta('history$'))) return null;
          const start = oldState.doc.content.findDiffStart(newState.doc.content);
          const end = oldState.doc.content.findDiffEnd(newState.doc.content);
          if (start == null || !end) return null;
          const to = Math.max(start, end.b);
          const markType = newState.schema.marks.color;
          if (to <= start || !markType) return null;
          return newState.tr.addMark(start, to, markType.create({ color }));
        },
      }),
    ];
  },
});
