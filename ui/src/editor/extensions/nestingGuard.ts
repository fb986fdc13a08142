// Keeps illegal nesting out of the document: stray conversation messages become paragraphs, and
// edits that would put blocks where the book cannot print them are refused; pasted conversations
// fit where they land.
import { Extension } from '@tiptap/core';
import { Fragment, Slice, type Node as PmNode } from '@tiptap/pm/model';
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { ReplaceAroundStep } from '@tiptap/pm/transform';

const NOT_IN_PARAGRAPH = new Set([
  'horizontalRule', 'subheading', 'blockquote', 'verseBlock', 'attributionBlock', 'writtenNote',
  'conversation', 'insetBlock',
]);
const NOT_IN_ITSELF = new Set(['blockquote', 'verseBlock']);

// Whether a document holds nesting that the book does not allow.
export function hasIllegalNesting(doc: PmNode): boolean {
  let bad = false;
  doc.descendants((node, _pos, parent) => {
    if (bad) return false;
    if (parent) {
      if (parent.type.name === 'paragraph' && NOT_IN_PARAGRAPH.has(node.type.name)) bad = true;
      if (NOT_IN_ITSELF.has(node.type.name) && parent.type === node.type) bad = true;
    }
    return !node.isTextblock && !bad;
  });
  return bad;
}

function pastedOrMoved(tr: Transaction): boolean {
  const event = tr.getMeta('uiEvent');
  return event === 'paste' || event === 'drop' || tr.steps.some((step) => step instanceof ReplaceAroundStep);
}

function strayMessages(state: EditorState): Transaction | null {
  const paragraph = state.schema.nodes.paragraph;
  const tr = state.tr;
  state.doc.descendants((node, pos, parent) => {
    if (node.type.name === 'conversationMessage' && parent?.type.name !== 'conversation') {
      tr.setNodeMarkup(pos, paragraph, {});
    }
    return !node.isTextblock;
  });
  return tr.docChanged ? tr : null;
}

function ancestorIs(state: EditorState, name: string): boolean {
  const { $from } = state.selection;
  for (let depth = $from.depth; depth > 0; depth--) if ($from.node(depth).type.name === name) return true;
  return false;
}

// A pasted slice fitted to where it lands: inside a conversation its conversations give up their
// messages; outside one, a conversation of several messages at either end arrives whole.
export function fitPastedConversations(slice: Slice, insideConversation: boolean): Slice {
  const { content } = slice;
  let { openStart, openEnd } = slice;
  if (insideConversation) {
    let changed = false;
    const nodes: PmNode[] = [];
    content.forEach((node, _offset, index) => {
      if (node.type.name !== 'conversation') {
        nodes.push(node);
        return;
      }
      changed = true;
      node.content.forEach((message) => nodes.push(message));
      if (index === 0 && openStart > 0) openStart--;
      if (index === content.childCount - 1 && openEnd > 0) openEnd--;
    });
    return changed ? new Slice(Fragment.fromArray(nodes), openStart, openEnd) : slice;
  }
  const whole = (node: PmNode | null) => node?.type.name === 'conversation' && node.childCount > 1;
  if (whole(content.firstChild)) openStart = 0;
  if (whole(content.lastChild)) openEnd = 0;
  return openStart === slice.openStart && openEnd === slice.openEnd ? slice : new Slice(content, openStart, openEnd);
}

export const NestingGuard = Extension.create({
  name: 'nestingGuard',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('nestingGuard'),
        // Only new faults are refused: a stored text that already holds one stays editable.
        filterTransaction(tr) {
          return !tr.docChanged || !hasIllegalNesting(tr.doc) || hasIllegalNesting(tr.before);
        },
        appendTransaction(transactions, _old, state) {
          if (!transactions.some((tr) => tr.docChanged && pastedOrMoved(tr))) return null;
          return strayMessages(state);
        },
        props: {
          transformPasted(slice, view) {
            return fitPastedConversations(slice, ancestorIs(view.state, 'conversation'));
          },
        },
      }),
    ];
  },
});
