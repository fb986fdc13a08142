// The field editor: a small editor for the short plain-text fields (synopsis, notes and the like)
// that shows "- " and "1. " lines as lists and writes them back in the same plain form.
import { Editor, type Extensions } from '@tiptap/core';
import { Placeholder } from '@tiptap/extensions';
import StarterKit from '@tiptap/starter-kit';
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from 'react';
import { BlockDirection } from './extensions/blockDirection';
import { fieldDocToPlain, plainToFieldDoc } from './fieldText';
import { clearSearch, SearchHighlight, showMatch, type MatchRequest } from './search/searchHighlight';
import './field.css';
import { SpellMenuHost } from '../spelling/SpellMenu';
import { Spellcheck } from '../spelling/spellcheckExtension';

export interface FieldEditorProps {
  value: string;
  placeholder?: string;
  // Added to the editor's own classes.
  className?: string;
  // Told the new plain value after every edit.
  onInput: (value: string) => void;
  // The field's accessible name.
  label?: string;
  // Receives the operations the host may ask of the field.
  handle?: Ref<FieldEditorHandle>;
}

// What a host may ask of a field: show one match of a search (answers whether it exists) and take
// the search highlight away again.
export interface FieldEditorHandle {
  showMatch: (request: MatchRequest) => boolean;
  clearSearch: () => void;
}

// Paragraphs with hard breaks and the two kinds of list; no marks. Undo keeps 100 steps and
// starts a new one after half a second's pause.
export function fieldExtensions(placeholder: () => string): Extensions {
  return [
    StarterKit.configure({
      blockquote: false,
      bold: false,
      code: false,
      codeBlock: false,
      dropcursor: false,
      gapcursor: false,
      heading: false,
      horizontalRule: false,
      italic: false,
      link: false,
      listKeymap: false,
      strike: false,
      trailingNode: false,
      underline: false,
      undoRedo: { depth: 100, newGroupDelay: 500 },
    }),
    Placeholder.configure({ placeholder: () => placeholder() }),
    BlockDirection,
    SearchHighlight,
    Spellcheck,
  ];
}

// Puts a value given from outside into the editor: no update is told and no undo step is added.
export function replaceFieldValue(editor: Editor, value: string): void {
  const doc = editor.schema.nodeFromJSON(plainToFieldDoc(value));
  const { tr } = editor.state;
  tr.replaceWith(0, tr.doc.content.size, doc.content);
  tr.setMeta('addToHistory', false).setMeta('preventUpdate', true);
  editor.view.dispatch(tr);
}

export function FieldEditor(props: FieldEditorProps) {
  const mountRef = useRef<HTMLDivElement>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [inBulletList, setInBulletList] = useState(false);
  const latest = useRef(props);
  latest.current = props;
  // The value last written by this editor or put into it.
  const lastValue = useRef(props.value);

  useEffect(() => {
    const made = new Editor({
      element: mountRef.current,
      injectCSS: false,
      content: plainToFieldDoc(latest.current.value),
      extensions: fieldExtensions(() => latest.current.placeholder ?? ''),
      editorProps: {
        attributes: {
          class: ['tiptap-editor', 'sc-field', latest.current.className].filter(Boolean).join(' '),
          spellcheck: 'false',
          autocorrect: 'off',
          writingsuggestions: 'false',
          role: 'textbox',
          'aria-multiline': 'true',
          ...(latest.current.label ? { 'aria-label': latest.current.label } : {}),
        },
      },
    });
    lastValue.current = latest.current.value;
    made.on('update', () => {
      const value = fieldDocToPlain(made.getJSON());
      lastValue.current = value;
      latest.current.onInput(value);
    });
    made.on('transaction', () => setInBulletList(made.isActive('bulletList')));
    setEditor(made);
    return () => {
      setEditor(null);
      made.destroy();
    };
  }, []);

  useImperativeHandle(
    props.handle,
    () => ({
      showMatch(request) {
        if (!editor || editor.isDestroyed) return false;
        // The field has no scroll container of its own: the page scrolls the match into view.
        const shown = showMatch(editor.view, request, null);
        if (shown) editor.view.dispatch(editor.state.tr.scrollIntoView());
        return shown;
      },
      clearSearch() {
        if (editor && !editor.isDestroyed) clearSearch(editor.view);
      },
    }),
    [editor],
  );

  useEffect(() => {
    if (!editor || editor.isDestroyed || props.value === lastValue.current) return;
    lastValue.current = props.value;
    replaceFieldValue(editor, props.value);
  }, [editor, props.value]);

  return (
    <div className="sc-field-wrap">
      <div ref={mountRef} className="sc-field-mount" />
      <SpellMenuHost within={mountRef} />
      <button
        type="button"
        className={inBulletList ? 'sc-bullet-toggle on' : 'sc-bullet-toggle'}
        title="Bullet List"
        aria-label="Toggle bullet list"
        tabIndex={-1}
        onMouseDown={(event) => {
          // The caret stays in the text.
          event.preventDefault();
          editor?.chain().focus().toggleBulletList().run();
        }}
      >
        •
      </button>
    </div>
  );
}
