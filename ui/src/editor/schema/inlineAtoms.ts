// Inline atoms of the text: footnote references, citations and index markers, with the events
// their clicks send and the removal of passage ends whose marker is gone.
import { Node, mergeAttributes, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { ReplaceAroundStep, ReplaceStep } from '@tiptap/pm/transform';
import type { EditorView } from '@tiptap/pm/view';
import { emit, type PageEventName, type PageEvents } from '../../app/events';

// The body of a new footnote: the editor's empty document.
export const EMPTY_NOTE = JSON.stringify({ type: 'doc', content: [{ type: 'paragraph' }] });

// Sends one of the editor's page events from the editor element; it bubbles to the page.
export function sendFromEditor<K extends PageEventName>(view: EditorView, name: K, detail: PageEvents[K]): void {
  emit<PageEventName>(name, detail as never, view.dom);
}

export type DialogEvent = 'insert-comment-shortcut' | 'insert-footnote-shortcut' | 'insert-index-shortcut' | 'insert-citation-shortcut';

// A key that asks the page for one of its dialogs by sending the dialog's page event.
export function dialogKey(editor: Editor, key: string, name: DialogEvent): Record<string, () => boolean> {
  return {
    [key]: () => {
      sendFromEditor(editor.view, name, {});
      return true;
    },
  };
}

// What every node here is: a leaf of the text that the author selects and deletes as a whole.
const INLINE_ATOM = { group: 'inline', inline: true, atom: true, selectable: true } as const;

function clickPlugin(name: string, onClick: (view: EditorView, node: PmNode, pos: number) => void) {
  return new Plugin({
    key: new PluginKey(`${name}Click`),
    props: {
      handleClickOn(view, _pos, node, nodePos, _event, direct) {
        if (!direct || node.type.name !== name) return false;
        onClick(view, node, nodePos);
        return true;
      },
    },
  });
}

function dataAttr(name: string, fallback: unknown = '') {
  return {
    default: fallback,
    parseHTML: (element: HTMLElement) => element.getAttribute(name) ?? fallback,
    renderHTML: () => ({}),
  };
}

export const FootnoteRef = Node.create({
  name: 'footnoteRef',
  ...INLINE_ATOM,
  addAttributes() {
    return { noteContent: dataAttr('data-note-content', EMPTY_NOTE) };
  },
  parseHTML() {
    return [{ tag: 'sup.se-footnote-ref' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'sup',
      mergeAttributes(HTMLAttributes, { class: 'se-footnote-ref', 'data-note-content': node.attrs.noteContent }),
      '\u2020',
    ];
  },
  renderText() {
    return ' ';
  },
  addProseMirrorPlugins() {
    return [
      clickPlugin(this.name, (view, node, pos) =>
        sendFromEditor(view, 'footnote-clicked', { pos, noteContent: node.attrs.noteContent }),
      ),
    ];
  },
});

// "[label, locator]" as the citation shows in the text.
export function citationText(label: string, locator: string): string {
  const shown = label || 'citation';
  if (!locator || shown.endsWith(`, ${locator}`)) return `[${shown}]`;
  return `[${shown}, ${locator}]`;
}

export const CitationRef = Node.create({
  name: 'citationRef',
  ...INLINE_ATOM,
  addAttributes() {
    return {
      sourceId: dataAttr('data-source-id'),
      locator: dataAttr('data-locator'),
      label: dataAttr('data-label'),
    };
  },
  parseHTML() {
    return [{ tag: 'span.se-citation-ref' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'span',
      mergeAttributes(HTMLAttributes, {
        class: 'se-citation-ref',
        'data-source-id': node.attrs.sourceId,
        'data-locator': node.attrs.locator,
        'data-label': node.attrs.label,
      }),
      citationText(node.attrs.label, node.attrs.locator),
    ];
  },
  renderText({ node }) {
    return citationText(node.attrs.label, node.attrs.locator);
  },
  addKeyboardShortcuts() {
    return dialogKey(this.editor, 'Mod-Shift-k', 'insert-citation-shortcut');
  },
  addProseMirrorPlugins() {
    return [
      clickPlugin(this.name, (view, node, pos) =>
        sendFromEditor(view, 'citation-clicked', { pos, sourceId: node.attrs.sourceId, locator: node.attrs.locator }),
      ),
    ];
  },
});

function indexTitle(attrs: Record<string, string>): string {
  let title = `Index: ${attrs.term}`;
  if (attrs.sub) title += ` \u203a ${attrs.sub}`;
  if (attrs.see) title += ` (see ${attrs.see})`;
  return title;
}

function findIndexMark(doc: PmNode, id: string): { node: PmNode; pos: number } | null {
  let found: { node: PmNode; pos: number } | null = null;
  doc.descendants((node, pos) => {
    if (found) return false;
    if (node.type.name === 'indexMark' && node.attrs.id === id) found = { node, pos };
    return !node.isInline;
  });
  return found;
}

// Whether some step of the transaction replaced a range that was not empty.
function removedContent(tr: Transaction): boolean {
  return tr.steps.some((step) => {
    if (step instanceof ReplaceStep || step instanceof ReplaceAroundStep) {
      const { from, to } = step as unknown as { from: number; to: number };
      return from < to;
    }
    return false;
  });
}

export const IndexMark = Node.create({
  name: 'indexMark',
  ...INLINE_ATOM,
  addAttributes() {
    return {
      id: dataAttr('data-id'),
      term: dataAttr('data-term'),
      sub: dataAttr('data-sub'),
      see: dataAttr('data-see'),
      seeOnly: {
        default: false,
        parseHTML: (element: HTMLElement) => element.getAttribute('data-see-only') === 'true',
        renderHTML: () => ({}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'span.se-index-mark' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    const attrs: Record<string, string> = {
      class: 'se-index-mark',
      contenteditable: 'false',
      title: indexTitle(node.attrs as Record<string, string>),
      'data-id': node.attrs.id,
      'data-term': node.attrs.term,
      'data-sub': node.attrs.sub,
    };
    if (node.attrs.see) attrs['data-see'] = node.attrs.see;
    if (node.attrs.seeOnly) attrs['data-see-only'] = 'true';
    return ['span', mergeAttributes(HTMLAttributes, attrs)];
  },
  renderText() {
    return '';
  },
  addKeyboardShortcuts() {
    return dialogKey(this.editor, 'Alt-Shift-x', 'insert-index-shortcut');
  },
  addProseMirrorPlugins() {
    return [
      clickPlugin(this.name, (view, node, pos) =>
        sendFromEditor(view, 'index-clicked', { pos, term: node.attrs.term, sub: node.attrs.sub }),
      ),
      clickPlugin('indexEnd', (view, node) => {
        const mark = findIndexMark(view.state.doc, node.attrs.id);
        if (mark) sendFromEditor(view, 'index-clicked', { pos: mark.pos, term: mark.node.attrs.term, sub: mark.node.attrs.sub });
      }),
      new Plugin({
        key: new PluginKey('indexEndCleanup'),
        appendTransaction(transactions, _old, state) {
          const relevant = transactions.some(
            (tr) =>
              tr.docChanged && tr.getMeta('addToHistory') !== false && !tr.getMeta('history$') && removedContent(tr),
          );
          if (!relevant) return null;
          const markIds = new Set<string>();
          const ends: { pos: number; size: number; id: string }[] = [];
          state.doc.descendants((node, pos) => {
            if (node.type.name === 'indexMark') markIds.add(node.attrs.id);
            else if (node.type.name === 'indexEnd') ends.push({ pos, size: node.nodeSize, id: node.attrs.id });
            return true;
          });
          const orphans = ends.filter((end) => !markIds.has(end.id));
          if (!orphans.length) return null;
          const tr = state.tr;
          for (const end of orphans.reverse()) tr.delete(end.pos, end.pos + end.size);
          return tr;
        },
      }),
    ];
  },
});

export const IndexEnd = Node.create({
  name: 'indexEnd',
  ...INLINE_ATOM,
  addAttributes() {
    return { id: dataAttr('data-id') };
  },
  parseHTML() {
    return [{ tag: 'span.se-index-end' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'span',
      mergeAttributes(HTMLAttributes, {
        class: 'se-index-end',
        contenteditable: 'false',
        title: 'End of an indexed passage',
        'data-id': node.attrs.id,
      }),
    ];
  },
  renderText() {
    return '';
  },
});
