// A floating document window: the document's title, type and picture column and an editor with a
// slim toolbar. It reads and writes no text of its own: the workspace window provides the document
// and saves every change this window sends back.
import type { Editor } from '@tiptap/core';
import { useEffect, useRef, useState } from 'react';
import { editorCommands } from '../commands';
import { statsCommands } from '../../stats/commands';
import { emitTo, keysArrived, listen, onCloseRequested, whileSavingForClose } from '../../app/bridge';
import { Toast } from '../../app/Toast';
import { settingsStore } from '../../settings/settingsStore';
import { flushLocalBursts } from '../../stats/writingSessions';
import { autosaveDelay } from '../autosave';
import { createDocumentEditor, loadStoredText, openClickedLink, storePastedPictures } from '../documentEditor';
import { PLACEHOLDER } from '../editorExtensions';
import { applyBlockStyle, blockLabel, BLOCK_STYLES, normaliseLinkAddress, PRESET_COLOURS, readToolbarState, type BlockStyle, type ToolbarState } from '../toolbar/toolbarState';
import { RemoveLinkButton } from '../toolbar/ToolbarPopovers';
import { sendFromEditor } from '../schema/inlineAtoms';
import { editorJson, selectionText } from '../liveContent';
import { InsertPictureDialog } from '../PictureDialog';
import { TitlePictureColumn } from '../TitlePictureColumn';
import { setImagesDirPath } from '../pictureAddress';
import { toggleShowInvisibles } from '../invisiblesSetting';
import { FindHost } from '../search/FindBar';
import { showMatch } from '../search/searchHighlight';
import { readProvidedDoc, titleScale, typeBadge, wordCountText, type ProvidedDoc } from './floatingDoc';
import '../editor.css';
import './floating.css';
import { statsStore } from '../../stats/statsStore';
import { loadCustomFonts, loadFonts } from '../../style/fontFaces';
import { styleCommands } from '../../style/commands';
import { emit, on, providedDocEvent } from '../../app/events';
import { ACTIONS } from '../../app/actions';
import { takeKeyboard } from '../takeKeyboard';
import { SpellMenuHost } from '../../spelling/SpellMenu';

const SAVED_SHOWN_MS = 2000;

export function FloatingWindow({ docId }: { docId: string }) {
  const mountRef = useRef<HTMLDivElement>(null);
  const [doc, setDoc] = useState<ProvidedDoc | null>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [status, setStatus] = useState('');
  const [words, setWords] = useState(0);
  const [selectionWords, setSelectionWords] = useState<number | null>(null);
  const [pictureDialog, setPictureDialog] = useState(false);
  const [findReset, setFindReset] = useState(0);
  const docRef = useRef<ProvidedDoc | null>(null);
  const editorRef = useRef<Editor | null>(null);
  // The content waiting for the editor, and the content the editor is to take instead of its own.
  const [initial, setInitial] = useState<ProvidedDoc | null>(null);

  // Sending changes to the workspace window.
  const send = useRef<{ timer: ReturnType<typeof setTimeout> | null; pastedWords: number; pastedChars: number }>({
    timer: null,
    pastedWords: 0,
    pastedChars: 0,
  });
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const sendNow = async (): Promise<void> => {
    const pending = send.current;
    if (pending.timer) clearTimeout(pending.timer);
    pending.timer = null;
    const current = editorRef.current;
    if (!current || current.isDestroyed) return;
    const update = { docId, content: editorJson(current), pastedWords: pending.pastedWords, pastedChars: pending.pastedChars };
    try {
      await emitTo('main', 'popout-update', update);
      pending.pastedWords = 0;
      pending.pastedChars = 0;
      setStatus('Saved \u2713');
      if (savedTimer.current) clearTimeout(savedTimer.current);
      savedTimer.current = setTimeout(() => setStatus(''), SAVED_SHOWN_MS);
    } catch (error) {
      // The status stays; the next edit sends the whole content again.
      console.error('[floating] sending the content failed', error);
    }
  };
  // Sends what was typed and not yet sent, the keys still on their way to the page included.
  const sendTyped = async (): Promise<void> => {
    await keysArrived();
    if (send.current.timer !== null) await sendNow();
  };

  // Start: listen for the document and the workspace's requests, then ask for the document.
  useEffect(() => {
    editorCommands.getImagesDirPath().then(setImagesDirPath, () => setImagesDirPath(null));
    // The style views' font lists: this window's page has its own.
    void loadFonts();
    void loadCustomFonts();
    statsCommands
      .getDocumentWordCounts()
      .then((counts) => {
        const entry = (counts as Record<string, [number, number]>)[docId];
        if (entry) setWords(entry[0]);
      })
      .catch(() => undefined);
    const stops = [
      listen(providedDocEvent(docId), (payload) => {
        const provided = readProvidedDoc(payload);
        if (!provided) return;
        docRef.current = provided;
        setDoc(provided);
        document.title = provided.name;
        const current = editorRef.current;
        if (current && !current.isDestroyed) {
          const loaded = loadStoredText(provided.content);
          current.chain().setMeta('addToHistory', false).setContent(loaded.content, { emitUpdate: false }).run();
        } else {
          setInitial(provided);
        }
      }),
      listen('document-counted', (payload) => {
        const { id, words: counted } = payload ?? {};
        if (id === docId && typeof counted === 'number') setWords(counted);
      }),
      listen('flush-writing-sessions', () => {
        void flushLocalBursts().finally(() => emitTo('main', 'writing-sessions-flushed', { docId }).catch(() => undefined));
      }),
      listen('sync-popout-content', () => {
        void sendTyped().finally(() => emitTo('main', 'popout-content-synced', { docId }).catch(() => undefined));
      }),
      listen(ACTIONS.find.menu, () => {
        if (document.hasFocus()) openFind(false);
      }),
      listen('popout-search-navigate', (request) => {
        const current = editorRef.current;
        if (!request || request.docId !== docId || !current || current.isDestroyed) return;
        setFindReset((n) => n + 1);
        requestAnimationFrame(() => showMatch(current.view, request));
      }),
      onCloseRequested(async () => {
        await whileSavingForClose(sendTyped);
        await flushLocalBursts();
      }),
    ];
    void emitTo('main', 'request-doc-data', { docId });
    return () => {
      stops.forEach((stop) => stop());
      void flushLocalBursts();
      if (send.current.timer) clearTimeout(send.current.timer);
      if (savedTimer.current) clearTimeout(savedTimer.current);
    };
  }, [docId]);

  // The editor, once the content is known.
  useEffect(() => {
    const element = mountRef.current;
    if (!initial || !element || editorRef.current) return;
    // The floating window keeps no character count, focus dimming or codex aids; it reads the
    // settings from the settings store, and its undo history is the editor's own, starting when the
    // window opened.
    const current = createDocumentEditor({
      element,
      stored: initial.content,
      className: 'tiptap-editor',
      label: 'Manuscript editor',
      aids: {
        autoCapitalise: () => settingsStore.getState().auto_capitalise !== false,
        placeholder: () => PLACEHOLDER,
        toggleInvisibles: toggleShowInvisibles,
        showInvisibles: () => settingsStore.getState().show_invisibles === true,
        flagWhitespaceIssues: () => settingsStore.getState().flag_whitespace_issues !== false,
      },
      leaveOut: ['characterCount', 'focusDim', 'codexMentions', 'codexAtLink'],
      addPastedWords: (words, chars) => {
        send.current.pastedWords += words;
        send.current.pastedChars += chars;
      },
    }).editor;
    editorRef.current = current;
    const onUpdate = () => {
      const pending = send.current;
      if (pending.timer) clearTimeout(pending.timer);
      setStatus('Saving\u2026');
      pending.timer = setTimeout(() => {
        pending.timer = null;
        void sendNow();
      }, autosaveDelay(Number(settingsStore.getState().autosave_interval_ms)));
      storePastedPictures(current);
    };
    let statsRequest = 0;
    const onSelection = () => {
      const { from, to, empty } = current.state.selection;
      const mine = ++statsRequest;
      const text = empty ? '' : selectionText(current.state.doc, from, to, statsStore.getState().countFootnotes);
      if (!text.trim()) {
        setSelectionWords(null);
        return;
      }
      editorCommands
        .countWords(text)
        .then((count) => mine === statsRequest && setSelectionWords(count.words))
        .catch(() => undefined);
    };
    current.on('update', onUpdate);
    current.on('selectionUpdate', onSelection);
    setEditor(current);
    takeKeyboard(current, 'end');
    return () => {
      current.off('update', onUpdate);
      current.off('selectionUpdate', onSelection);
      editorRef.current = null;
      current.destroy();
    };
  }, [initial]);

  // Links, the footnote switch and the find keys.
  useEffect(() => {
    statsCommands.getCountFootnotes().then((on) => statsStore.setState({ countFootnotes: on }));
    const onNavigate = ({ docId: target }: { docId: string }) => {
      if (typeof target === 'string') void emitTo('main', 'navigate-to-doc-main', { docId: target });
    };
    const onKey = (event: KeyboardEvent) => {
      if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      if (key === 'f' || key === 'h') {
        event.preventDefault();
        openFind(key === 'h');
      }
    };
    const stops = [on('open-url', openClickedLink), on('navigate-to-doc', onNavigate)];
    window.addEventListener('keydown', onKey, true);
    return () => {
      stops.forEach((stop) => stop());
      window.removeEventListener('keydown', onKey, true);
    };
  }, []);

  const rename = async (name: string) => {
    const trimmed = name.trim();
    const before = docRef.current;
    if (!before || !trimmed || trimmed === before.name) return;
    try {
      await editorCommands.updateDocumentName(docId, trimmed);
      const next = { ...before, name: trimmed };
      docRef.current = next;
      setDoc(next);
      document.title = trimmed;
      await emitTo('main', 'popout-rename', { docId, name: trimmed });
    } catch (error) {
      console.error('Rename failed:', error);
    }
  };

  // The workspace window keeps its own copy of the document; it hears of every change.
  const changeTitleImage = (titleImagePath: string | null) => {
    const before = docRef.current;
    if (before) {
      const next = { ...before, titleImagePath };
      docRef.current = next;
      setDoc(next);
    }
    emitTo('main', 'popout-title-image', { docId, titleImagePath }).catch((error) =>
      console.error('[floating] sending the title picture failed', error),
    );
  };

  return (
    <div className="floating-window">
      {!doc && <div className="floating-loading" role="progressbar" aria-label="Loading" />}
      {doc && (
        <header className="floating-header">
          <TitlePictureColumn
            docId={docId}
            docType={doc.docType}
            titleImagePath={doc.titleImagePath}
            onChanged={changeTitleImage}
          />
          <span className="floating-type-badge">{typeBadge(doc.docType)}</span>
          <FloatingTitle name={doc.name} onRename={rename} />
        </header>
      )}
      <FloatingToolbar
        editor={editor}
        status={status}
        words={words}
        selectionWords={selectionWords}
        onInsertImage={() => setPictureDialog(true)}
      />
      <FindHost key={findReset} editor={editor} />
      <div className="editor-scroll floating-scroll">
        <div ref={mountRef} className="editor-mount" data-doc-id={docId} />
        <SpellMenuHost within={mountRef} />
      </div>
      {pictureDialog && editor && <InsertPictureDialog editor={editor} onClose={() => setPictureDialog(false)} />}
      <Toast />
    </div>
  );
}

// Opens the find bar on this window's editor; the find bar answers the request when it is present.
function openFind(replace: boolean): void {
  emit('open-find', { replace, handled: false });
}

function FloatingTitle(props: { name: string; onRename: (name: string) => void }) {
  const [editing, setEditing] = useState(false);
  const fieldRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) setTimeout(() => fieldRef.current?.select(), 10);
  }, [editing]);
  if (editing) {
    let cancelled = false;
    return (
      <input
        ref={fieldRef}
        className="floating-title-field"
        aria-label="Document title"
        defaultValue={props.name}
        onKeyDown={(event) => {
          if (event.key === 'Enter') (event.target as HTMLInputElement).blur();
          if (event.key === 'Escape') {
            cancelled = true;
            setEditing(false);
          }
        }}
        onBlur={(event) => {
          if (!cancelled) props.onRename(event.target.value);
          setEditing(false);
        }}
      />
    );
  }
  return (
    <h1
      className="floating-title"
      title="Click to rename"
      style={{ fontSize: `calc(var(--editor-size, 1.1rem) * ${titleScale(props.name)})` }}
      onClick={() => setEditing(true)}
    >
      {props.name}
    </h1>
  );
}

interface FloatingToolbarProps {
  editor: Editor | null;
  status: string;
  words: number;
  selectionWords: number | null;
  onInsertImage: () => void;
}

// Whether the book's citations are on, read from its style when the window opens.
export function useCitationsOn(): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    let live = true;
    styleCommands
      .getProjectStyle()
      .then((style) => live && setOn(style?.citations?.enabled === true))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);
  return on;
}

function FloatingToolbar(props: FloatingToolbarProps) {
  const { editor } = props;
  const [state, setState] = useState<ToolbarState | null>(null);
  const citationsOn = useCitationsOn();
  const [popover, setPopover] = useState<'colour' | 'link' | null>(null);
  useEffect(() => {
    if (!editor) return;
    const read = () => !editor.isDestroyed && setState(readToolbarState(editor));
    read();
    editor.on('transaction', read);
    return () => {
      editor.off('transaction', read);
    };
  }, [editor]);
  const off = !editor;
  const run = (action: (e: Editor) => unknown) => () => {
    if (editor && !editor.isDestroyed) action(editor);
  };
  const button = (title: string, label: React.ReactNode, action: (e: Editor) => unknown, active = false) => (
    <button type="button" title={title} aria-label={title} aria-pressed={active} disabled={off} onMouseDown={(e) => e.preventDefault()} onClick={run(action)}>
      {label}
    </button>
  );
  return (
    <div className="floating-toolbar" role="toolbar" aria-label="Formatting">
      <select
        aria-label="Block style"
        disabled={off}
        value={state ? blockLabel(state) : 'Normal text'}
        onChange={(event) => editor && applyBlockStyle(editor, event.target.value as BlockStyle)}
      >
        {BLOCK_STYLES.map((style) => (
          <option key={style}>{style}</option>
        ))}
      </select>
      {button('Bold', <b>B</b>, (e) => e.chain().focus().toggleBold().run(), state?.bold)}
      {button('Italic', <i>I</i>, (e) => e.chain().focus().toggleItalic().run(), state?.italic)}
      {button('Underline', <u>U</u>, (e) => e.chain().focus().toggleUnderline().run(), state?.underline)}
      {button('Strikethrough', <s>S</s>, (e) => e.chain().focus().toggleStrike().run(), state?.strike)}
      <span className="floating-popover-anchor">
        {button('Text Color', 'A', () => setPopover(popover === 'colour' ? null : 'colour'))}
        {popover === 'colour' && editor && (
          <div className="tb-popover" data-editor-popover>
            {PRESET_COLOURS.map((colour) => (
              <button
                key={colour}
                type="button"
                aria-label={colour}
                style={{ background: colour }}
                onClick={() => {
                  editor.chain().focus().setMark('color', { color: colour }).run();
                  setPopover(null);
                }}
              />
            ))}
            <button
              type="button"
              onClick={() => {
                editor.chain().focus().unsetMark('color').run();
                setPopover(null);
              }}
            >
              Remove color
            </button>
          </div>
        )}
      </span>
      {button('Bullet List', '\u2022', (e) => e.chain().focus().toggleBulletList().run())}
      {button('Numbered List', '1.', (e) => e.chain().focus().toggleOrderedList().run())}
      {button('Scene Break', '\u2042', (e) => e.chain().focus().setHorizontalRule().run())}
      {button('Insert Image', '\u{1f5bc}', () => props.onInsertImage())}
      <span className="floating-popover-anchor">
        {button('Insert Link', '\u{1f517}', () => setPopover(popover === 'link' ? null : 'link'))}
        {popover === 'link' && editor && <ExternalLink editor={editor} close={() => setPopover(null)} />}
      </span>
      {/* The window's popover host answers this request, as for the editor pane. */}
      {button('Insert Footnote / Endnote', '\u2020', (e) => sendFromEditor(e.view, 'insert-footnote-shortcut', {}))}
      {citationsOn && button('Insert Citation', '[\u2009]', (e) => sendFromEditor(e.view, 'insert-citation-shortcut', {}))}
      {button('Find', '\u{1f50d}', () => openFind(false))}
      {button('Undo', '\u21b6', (e) => e.commands.undo())}
      {button('Redo', '\u21b7', (e) => e.commands.redo())}
      {state?.pictureSelected &&
        (['s', 'm', 'l', 'xl'] as const).map((size) =>
          button(size.toUpperCase(), size.toUpperCase(), (e) => e.commands.updateAttributes('image', { sizeVariant: size }), state.sizeVariant === size),
        )}
      <span className="floating-status" aria-live="polite">
        {props.status}
      </span>
      <span className="floating-words">{wordCountText(props.selectionWords, props.words)}</span>
    </div>
  );
}

// The link form of the floating window: external addresses only.
function ExternalLink(props: { editor: Editor; close: () => void }) {
  const { editor, close } = props;
  const existing = editor.isActive('link') ? editor.getAttributes('link') : null;
  const [address, setAddress] = useState<string>(existing?.href ?? '');
  const range = useRef({ from: editor.state.selection.from, to: editor.state.selection.to });
  useEffect(() => {
    if (existing) {
      editor.commands.extendMarkRange('link');
      range.current = { from: editor.state.selection.from, to: editor.state.selection.to };
    }
  }, []);
  const apply = () => {
    if (!address.trim()) return;
    const { from, to } = range.current;
    editor.chain().setTextSelection({ from, to }).setMark('link', { href: normaliseLinkAddress(address), linkType: 'external', docId: null }).run();
    close();
  };
  return (
    <div className="tb-popover tb-link" data-editor-popover>
      <div className="tb-link-title">{existing ? 'Edit Link' : 'Insert Link'}</div>
      <input
        autoFocus
        aria-label="Address"
        value={address}
        onChange={(event) => setAddress(event.target.value)}
        onKeyDown={(event) => event.key === 'Enter' && apply()}
      />
      {existing && <RemoveLinkButton editor={editor} range={range} close={close} />}
      <button type="button" disabled={!address.trim()} onClick={apply}>
        {existing ? 'Update' : 'Insert'}
      </button>
    </div>
  );
}
