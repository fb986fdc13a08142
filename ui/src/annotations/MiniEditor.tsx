// The small rich-text editor of footnotes and captions: paragraphs with bold, italic and links,
// the editor's smart quotes and dashes and (by setting) automatic capitals, and a mini toolbar
// whose "Link" opens an address row.
import { Editor, type Extensions, type JSONContent } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';
import { useEffect, useRef, useState, type MouseEvent } from 'react';
import { AutoCapitalise, SmartDashes, SmartQuotes } from '../editor/extensions/typingAidsExtensions';
import { Link } from '../editor/schema/marks';
import { settingsStore } from '../settings/settingsStore';
import { linkHref } from './noteText';
import { takeKeyboard } from '../editor/takeKeyboard';
import { SpellMenuHost } from '../spelling/SpellMenu';
import { Spellcheck } from '../spelling/spellcheckExtension';

export function miniExtensions(): Extensions {
  return [
    Spellcheck,
    StarterKit.configure({
      blockquote: false,
      bulletList: false,
      code: false,
      codeBlock: false,
      dropcursor: false,
      gapcursor: false,
      hardBreak: false,
      heading: false,
      horizontalRule: false,
      link: false,
      listItem: false,
      listKeymap: false,
      orderedList: false,
      strike: false,
      trailingNode: false,
      underline: false,
    }),
    Link,
    SmartDashes,
    SmartQuotes,
    AutoCapitalise.configure({ enabled: () => settingsStore.getState().auto_capitalise !== false }),
  ];
}

// Sets or removes the link over a range; answers nothing.
export function applyLink(editor: Editor, range: { from: number; to: number }, address: string): void {
  const href = linkHref(address);
  const chain = editor.chain().focus().setTextSelection(range);
  if (href === null) chain.unsetMark('link').run();
  else chain.setMark('link', { href, linkType: 'external', docId: null }).run();
}

export interface MiniEditorProps {
  content: JSONContent | string;
  label: string;
  // Receives the editor once it is made (null when it goes).
  onEditor: (editor: Editor | null) => void;
  // Escape in the text (with no link row open).
  onEscape: () => void;
}

const press = (run: () => void) => (event: MouseEvent) => {
  event.preventDefault();
  run();
};

export function MiniEditor(props: MiniEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [, redraw] = useState(0);
  const [linkRow, setLinkRow] = useState<{ from: number; to: number } | null>(null);
  const [address, setAddress] = useState('');
  const escape = useRef(props.onEscape);
  escape.current = props.onEscape;

  useEffect(() => {
    const made = new Editor({
      element: host.current,
      injectCSS: false,
      content: props.content,
      extensions: miniExtensions(),
      editorProps: {
        attributes: { class: 'mini-editor', autocorrect: 'off', autocapitalize: 'off', writingsuggestions: 'false', spellcheck: 'false', 'aria-label': props.label },
        handleKeyDown: (_view, event) => {
          if (event.key !== 'Escape') return false;
          escape.current();
          return true;
        },
      },
    });
    made.on('transaction', () => redraw((n) => n + 1));
    setEditor(made);
    props.onEditor(made);
    requestAnimationFrame(() => takeKeyboard(made, 'end'));
    return () => {
      props.onEditor(null);
      made.destroy();
    };
    // The content is read once: the popover makes a new editor for each draft.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const toggleLinkRow = () => {
    if (!editor) return;
    if (linkRow) return setLinkRow(null);
    const { from, to } = editor.state.selection;
    setAddress(String(editor.getAttributes('link').href ?? ''));
    setLinkRow({ from, to });
  };
  const apply = () => {
    if (editor && linkRow) applyLink(editor, linkRow, address);
    setLinkRow(null);
  };

  return (
    <div className="mini-editor-frame">
      <div className="mini-toolbar" role="toolbar">
        <button type="button" title="Bold" aria-pressed={!!editor?.isActive('bold')} onMouseDown={press(() => editor?.chain().focus().toggleBold().run())}>
          <b>B</b>
        </button>
        <button type="button" title="Italic" aria-pressed={!!editor?.isActive('italic')} onMouseDown={press(() => editor?.chain().focus().toggleItalic().run())}>
          <i>I</i>
        </button>
        <button type="button" title="Link" aria-pressed={!!editor?.isActive('link') || !!linkRow} onMouseDown={press(toggleLinkRow)}>
          Link
        </button>
      </div>
      {linkRow && (
        <div className="mini-link-row">
          <input
            autoFocus
            value={address}
            placeholder="https://example.com"
            aria-label="Link address"
            onChange={(event) => setAddress(event.target.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter') {
                event.preventDefault();
                apply();
              } else if (event.key === 'Escape') {
                event.preventDefault();
                event.stopPropagation();
                setLinkRow(null);
              }
            }}
          />
          <button type="button" onClick={apply}>
            Apply
          </button>
        </div>
      )}
      <div ref={host} className="mini-editor-host" />
      <SpellMenuHost within={host} />
    </div>
  );
}
