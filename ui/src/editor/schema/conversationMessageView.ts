// The conversation message as the editor shows it: a name field, a Received/Sent pill and the
// editable message text.
import type { NodeViewRendererProps } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { NodeView } from '@tiptap/pm/view';

export function createConversationMessageView(props: NodeViewRendererProps): NodeView {
  const { editor, getPos } = props;
  let node: PmNode = props.node;

  const dom = document.createElement('div');
  const name = document.createElement('input');
  name.type = 'text';
  name.className = 'se-conv-name-cap';
  name.placeholder = 'Add name';
  const pill = document.createElement('div');
  pill.className = 'se-conv-side-pill';
  pill.contentEditable = 'false';
  const buttons = (['received', 'sent'] as const).map((side) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'se-conv-side-btn';
    button.textContent = side === 'received' ? 'Received' : 'Sent';
    button.dataset.side = side;
    pill.appendChild(button);
    return button;
  });
  const contentDOM = document.createElement('p');
  dom.append(name, pill, contentDOM);

  const setAttr = (key: 'msgType' | 'speakerName', value: string) => {
    const pos = typeof getPos === 'function' ? getPos() : undefined;
    if (typeof pos !== 'number' || node.attrs[key] === value) return;
    editor.view.dispatch(editor.state.tr.setNodeAttribute(pos, key, value));
  };

  const render = () => {
    const msgType = String(node.attrs.msgType);
    dom.className = `se-conv-msg-wrap se-conv-msg-wrap--${msgType === 'sent' ? 'sent' : 'received'}`;
    contentDOM.className = `se-conv-${msgType}`;
    contentDOM.setAttribute('data-msg-type', msgType);
    for (const button of buttons) button.classList.toggle('active', button.dataset.side === msgType);
    if (document.activeElement !== name) name.value = String(node.attrs.speakerName ?? '');
  };
  render();

  for (const button of buttons) {
    button.addEventListener('mousedown', (event) => {
      event.preventDefault();
      setAttr('msgType', button.dataset.side as string);
    });
  }
  name.addEventListener('input', () => setAttr('speakerName', name.value.trim()));
  name.addEventListener('blur', () => setAttr('speakerName', name.value.trim()));
  name.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      editor.commands.focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      name.value = String(node.attrs.speakerName ?? '');
      editor.commands.focus();
    }
  });

  return {
    dom,
    contentDOM,
    update(next) {
      if (next.type !== node.type) return false;
      node = next;
      render();
      return true;
    },
    stopEvent(event) {
      const target = event.target as globalThis.Node | null;
      return !!target && (name.contains(target) || pill.contains(target));
    },
    ignoreMutation(mutation) {
      if (mutation.type === 'selection') return false;
      return !contentDOM.contains(mutation.target) || (mutation.type === 'attributes' && mutation.target === contentDOM);
    },
  };
}
