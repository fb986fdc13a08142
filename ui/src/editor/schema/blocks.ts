// The book's own blocks: subheadings, attributions, verse, written notes, conversations with their
// messages and inset blocks, with their HTML forms, commands and Enter and Backspace behaviour.
import { Extension, Node, mergeAttributes, type Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { createConversationMessageView } from './conversationMessageView';

export type MsgType = 'sent' | 'received';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    subheading: {
      setSubheading: (level?: number) => ReturnType;
      toggleSubheading: (level?: number) => ReturnType;
    };
    attributionBlock: {
      setAttribution: () => ReturnType;
      toggleAttribution: () => ReturnType;
    };
    verseBlock: {
      setVerse: () => ReturnType;
      toggleVerse: () => ReturnType;
    };
    writtenNote: {
      toggleWrittenNote: () => ReturnType;
    };
    conversation: {
      toggleConversation: () => ReturnType;
    };
    conversationMessage: {
      setConversationMessageType: (msgType: MsgType) => ReturnType;
    };
    insetBlock: {
      toggleAlignmentBlock: (alignment?: string) => ReturnType;
    };
  }
}

function subheadingLevel(element: HTMLElement): number {
  const raw = element.getAttribute('data-level');
  if (raw !== null) {
    const level = parseInt(raw, 10);
    return Number.isNaN(level) ? 2 : Math.min(3, Math.max(2, level));
  }
  return element.classList.contains('se-heading3') ? 3 : 2;
}

export const Subheading = Node.create({
  name: 'subheading',
  group: 'block',
  content: 'inline*',
  defining: true,
  addAttributes() {
    return {
      level: { default: 2, parseHTML: subheadingLevel, renderHTML: () => ({}) },
    };
  },
  parseHTML() {
    return [
      { tag: 'h3.se-heading3', priority: 60 },
      { tag: 'h2.se-subheading', priority: 60 },
      { tag: 'h3.se-subheading', priority: 60 },
      { tag: 'h2' },
      { tag: 'h3' },
    ];
  },
  renderHTML({ node, HTMLAttributes }) {
    return node.attrs.level === 3
      ? ['h3', mergeAttributes(HTMLAttributes, { class: 'se-heading3', 'data-level': '3' }), 0]
      : ['h2', mergeAttributes(HTMLAttributes, { class: 'se-subheading' }), 0];
  },
  addCommands() {
    return {
      setSubheading:
        (level = 2) =>
        ({ commands }) =>
          commands.setNode(this.name, { level }),
      toggleSubheading:
        (level = 2) =>
        ({ editor, commands }) =>
          editor.isActive(this.name, { level }) ? commands.setNode('paragraph') : commands.setNode(this.name, { level }),
    };
  },
});

export const AttributionBlock = Node.create({
  name: 'attributionBlock',
  group: 'block',
  content: 'inline*',
  defining: true,
  parseHTML() {
    return [{ tag: 'p.se-attribution', priority: 60 }];
  },
  renderHTML({ HTMLAttributes }) {
    return ['p', mergeAttributes(HTMLAttributes, { class: 'se-attribution' }), 0];
  },
  addCommands() {
    return {
      setAttribution:
        () =>
        ({ commands }) =>
          commands.setNode(this.name),
      toggleAttribution:
        () =>
        ({ editor, commands }) =>
          editor.isActive(this.name) ? commands.setNode('paragraph') : commands.setNode(this.name),
    };
  },
});

function wrapperNode(name: string, className: string) {
  return Node.create({
    name,
    group: 'block',
    content: 'block+',
    defining: true,
    parseHTML() {
      return [{ tag: `div.${className}` }];
    },
    renderHTML({ HTMLAttributes }) {
      return ['div', mergeAttributes(HTMLAttributes, { class: className }), 0];
    },
  });
}

export const VerseBlock = wrapperNode('verseBlock', 'se-verse').extend({
  addCommands() {
    return {
      setVerse:
        () =>
        ({ commands }) =>
          commands.wrapIn(this.name),
      toggleVerse:
        () =>
        ({ editor, commands }) =>
          editor.isActive(this.name) ? commands.lift(this.name) : commands.wrapIn(this.name),
    };
  },
});

export const WrittenNote = wrapperNode('writtenNote', 'se-written-note').extend({
  addCommands() {
    return {
      toggleWrittenNote:
        () =>
        ({ editor, commands }) =>
          editor.isActive(this.name) ? commands.lift(this.name) : commands.wrapIn(this.name),
    };
  },
});

export const Conversation = wrapperNode('conversation', 'se-conversation').extend({
  addCommands() {
    return {
      toggleConversation:
        () =>
        ({ editor, chain }) =>
          editor.isActive(this.name)
            ? chain().lift(this.name).run()
            : chain()
                .setNode('conversationMessage', { msgType: 'received', speakerName: '' })
                .wrapIn(this.name)
                .run(),
    };
  },
});

export const ConversationMessage = Node.create({
  name: 'conversationMessage',
  group: 'block',
  content: 'inline*',
  defining: true,
  addAttributes() {
    return {
      msgType: {
        default: 'received',
        parseHTML: (element: HTMLElement) =>
          element.getAttribute('data-msg-type') ?? (element.classList.contains('se-conv-sent') ? 'sent' : 'received'),
        renderHTML: () => ({}),
      },
      speakerName: {
        default: '',
        parseHTML: (element: HTMLElement) => element.getAttribute('data-speaker-name') ?? '',
        renderHTML: () => ({}),
      },
    };
  },
  parseHTML() {
    return [
      { tag: 'p[data-msg-type]', priority: 60 },
      { tag: 'p.se-conv-sent', priority: 60 },
      { tag: 'p.se-conv-received', priority: 60 },
    ];
  },
  renderHTML({ node, HTMLAttributes }) {
    const attrs: Record<string, string> = {
      'data-msg-type': node.attrs.msgType,
      class: `se-conv-${node.attrs.msgType}`,
    };
    if (node.attrs.speakerName) attrs['data-speaker-name'] = node.attrs.speakerName;
    return ['p', mergeAttributes(HTMLAttributes, attrs), 0];
  },
  addCommands() {
    return {
      setConversationMessageType:
        (msgType) =>
        ({ commands }) =>
          commands.updateAttributes(this.name, { msgType }),
    };
  },
  addNodeView() {
    return (props) => createConversationMessageView(props);
  },
});

export const InsetBlock = wrapperNode('insetBlock', 'se-inset').extend({
  addAttributes() {
    return {
      alignment: {
        default: 'inset',
        parseHTML: (element: HTMLElement) => element.getAttribute('data-alignment') ?? 'inset',
        renderHTML: () => ({}),
      },
    };
  },
  parseHTML() {
    return [{ tag: 'div.se-inset' }, { tag: 'div[data-alignment]' }];
  },
  renderHTML({ node, HTMLAttributes }) {
    return [
      'div',
      mergeAttributes(HTMLAttributes, {
        class: `se-inset se-align-${node.attrs.alignment}`,
        'data-alignment': node.attrs.alignment,
      }),
      0,
    ];
  },
  addCommands() {
    return {
      toggleAlignmentBlock:
        (alignment = 'inset') =>
        ({ editor, commands }) =>
          editor.isActive(this.name) ? commands.lift(this.name) : commands.wrapIn(this.name, { alignment }),
    };
  },
});

function hasText(node: PmNode): boolean {
  return node.content.size > 0;
}

// Lifts the caret's block out of its container; a conversation message becomes a paragraph.
function liftOut(editor: Editor, container: string): boolean {
  const { $from } = editor.state.selection;
  const wasMessage = $from.parent.type.name === 'conversationMessage';
  const chain = editor.chain().lift(container);
  if (wasMessage) chain.setNode('paragraph');
  return chain.run();
}

// Enter and Backspace inside the book's blocks; runs ahead of the list keys.
export const BlockKeys = Extension.create({
  name: 'blockKeys',
  priority: 200,
  addKeyboardShortcuts() {
    return {
      Enter: () => {
        const editor = this.editor;
        const { selection } = editor.state;
        const { $from, empty } = selection;
        const block = $from.parent;
        if (!block.isTextblock || !empty) return false;
        const container = $from.depth > 1 ? $from.node(-1).type.name : null;
        const name = block.type.name;

        if (name === 'conversationMessage' && hasText(block)) {
          const msgType = block.attrs.msgType;
          return editor.commands.command(({ tr }) => {
            tr.split($from.pos, 1, [{ type: block.type, attrs: { msgType, speakerName: '' } }]);
            tr.scrollIntoView();
            return true;
          });
        }
        if (container === 'conversation' && !hasText(block)) return liftOut(editor, 'conversation');
        if (name === 'subheading' || name === 'attributionBlock') {
          return editor
            .chain()
            .splitBlock()
            .command(({ tr, state }) => {
              const { $from: $new } = tr.selection;
              if ($new.parent.type.name !== 'paragraph') tr.setBlockType($new.pos, $new.pos, state.schema.nodes.paragraph);
              return true;
            })
            .run();
        }
        if (container === 'verseBlock') {
          if (!hasText(block)) return editor.commands.lift('verseBlock');
          const before = $from.nodeBefore;
          if (before && before.type.name === 'hardBreak') {
            return editor.commands.command(({ tr }) => {
              tr.delete($from.pos - before.nodeSize, $from.pos);
              tr.split(tr.mapping.map($from.pos));
              tr.scrollIntoView();
              return true;
            });
          }
          return editor.commands.setHardBreak();
        }
        if ((container === 'writtenNote' || container === 'insetBlock') && !hasText(block)) {
          return editor.commands.lift(container);
        }
        return false;
      },
      Backspace: () => {
        const { $from, empty } = this.editor.state.selection;
        const block = $from.parent;
        if (empty && block.type.name === 'subheading' && block.content.size === 0 && $from.parentOffset === 0) {
          return this.editor.commands.setNode('paragraph');
        }
        return false;
      },
    };
  },
});

