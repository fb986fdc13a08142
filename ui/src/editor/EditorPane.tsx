// The editor pane: the shown document's editor with its kept history, live content, autosave,
// cursor memory, typewriter scrolling, selection statistics and the page events it answers.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { useEffect, useMemo, useRef, useState } from 'react';
import { codexRevealMatcher } from './codexAids';
import { revealFirstMention } from './extensions/codexMentions';
import { appState, showToast, type Document } from '../app/appState';
import { createAutosave, registerFlusher, addPastedTally, type Autosave } from './autosave';
import { EDITOR_STYLE_ID, editorStyleSheet, injectStyleSheet, isRtlLanguage, orderedListStyle } from './bookStyleSheet';
import {
  aidsFromSettings,
  createDocumentEditor,
  liveContentWriter,
  openClickedLink,
  showSearchMatch,
  storePastedPictures,
  typewriterScrolling,
  type EditorSettings,
} from './documentEditor';
import { displayAddress } from './pictureAddress';
import { CHAPTER_WITH_SCENES_PLACEHOLDER, PLACEHOLDER } from './editorExtensions';
import { changeMounts, dropHistory, editorGone, evictHistories, historyEditor, mountsOf, rememberedText } from './historyCache';
import {
  clearSelectionStats,
  editorJson,
  recalledCursor,
  rememberCursor,
  updateSelectionStats,
  writeLiveContent,
} from './liveContent';
import { refreshFocusDim } from './extensions/displayAids';
import { layoutPending, mountInSteps, scrollAnchor, scrollToAnchor } from './extensions/layoutInSteps';
import { DocumentPage } from './DocumentPage';
import { EditorToolbar, type ToolbarDialogs } from './EditorToolbar';
import { InsertPictureDialog } from './PictureDialog';
import { FindBar, useFindRequests } from './search/FindBar';
import './editor.css';
import { editorStore } from './editorStore';
import { forgetCaret, noteCaret } from './caretPlace';
import { emit, on } from '../app/events';
import { afterPaint } from '../app/afterPaint';
import { listenForCommentMarks } from './commentMarks';
import { takeKeyboard } from './takeKeyboard';
import { SpellMenuHost } from '../spelling/SpellMenu';

// Document types shown without a text editor (their panels live elsewhere).
export const NO_TEXT_EDITOR = new Set(['title_page', 'part', 'toc', 'references', 'index', 'full_page_image']);

export interface EditorPaneProps {
  paneId: string;
  docId: string | null;
  settings: EditorSettings;
  // The project style (`ProjectStyleConfig`), for direction and list numbering; null until loaded.
  style?: Record<string, any> | null;
  // Dialog hooks of the toolbar (find, comments, footnotes, citations, index); see EditorToolbar.
  dialogs?: ToolbarDialogs;
  // Whether the toolbar offers citations and the index.
  citationsEnabled?: boolean;
  hasIndexPage?: boolean;
}

// Settings and pane context that the kept editors read when they act; every pane keeps them current.
let liveSettings: EditorSettings = {
  autosaveIntervalMs: 300,
  autoCapitalise: true,
  typewriterScrolling: false,
  showInvisibles: false,
  toggleShowInvisibles: () => {},
};
const placeholders = new WeakMap<Editor, () => string>();

function hasSceneChildren(docId: string): boolean {
  return appState.getState().documents.some((doc) => doc.parent_id === docId && doc.doc_type === 'scene');
}

function placeholderFor(doc: Document): string {
  return doc.doc_type === 'chapter' && hasSceneChildren(doc.id) ? CHAPTER_WITH_SCENES_PLACEHOLDER : PLACEHOLDER;
}

function findDoc(docId: string | null): Document | null {
  return (docId && appState.getState().documents.find((doc) => doc.id === docId)) || null;
}

// Builds a kept editor for a document; answers it with whether its stored text was unreadable.
function buildEditor(doc: Document): { editor: Editor; unreadable: boolean } {
  let editor: Editor | undefined;
  const made = createDocumentEditor({
    element: null,
    stored: doc.content,
    className: 'tiptap-editor',
    label: 'Manuscript editor',
    aids: {
      ...aidsFromSettings(() => liveSettings),
      placeholder: () => (editor && placeholders.get(editor)?.()) ?? PLACEHOLDER,
    },
    addPastedWords: (words, chars) => addPastedTally(doc.id, words, chars),
  });
  editor = made.editor;
  return made;
}

function scrollContainer(element: HTMLElement | null): HTMLElement | null {
  return element?.closest('.editor-scroll') ?? null;
}

export function EditorPane(props: EditorPaneProps) {
  const { paneId, docId, settings, style } = props;
  liveSettings = settings;
  const mountRef = useRef<HTMLDivElement>(null);
  // Set when something else placed the caret in the shown document (an entry's first mention), so
  // that the remembered caret waiting for the first frame does not pull it back.
  const caretPlaced = useRef(false);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [rebuild, setRebuild] = useState(0);
  const [pictureDialog, setPictureDialog] = useState(false);
  const docType = findDoc(docId)?.doc_type;
  const showsText = !!docId && !!findDoc(docId) && !NO_TEXT_EDITOR.has(String(docType ?? ''));
  const settingsRef = useRef(settings);
  settingsRef.current = settings;

  useEffect(() => {
    const doc = findDoc(docId);
    const element = mountRef.current;
    if (!doc || !element || NO_TEXT_EDITOR.has(String(doc.doc_type ?? ''))) return;
    const id = doc.id;
    const stored = typeof doc.content === 'string' ? doc.content : '';

    let unreadable = false;
    let built = false;
    let editorForDoc = historyEditor(id, stored, () => {
      const made = buildEditor(doc);
      unreadable = made.unreadable;
      built = true;
      return made.editor;
    });
    // Another pane shows this document already: this pane gets an editor of its own.
    let transient = false;
    if (mountsOf(id) > 0) {
      const made = buildEditor(doc);
      editorForDoc = made.editor;
      unreadable = made.unreadable;
      built = true;
      transient = true;
    }
    const current = editorForDoc;
    placeholders.set(current, () => placeholderFor(findDoc(id) ?? doc));
    // Built away from the page and put in place before anything measures it, so that a long
    // document is first laid out in steps (its view's first state update reads the layout).
    const holder = document.createElement('div');
    const memory = recalledCursor(paneId, id);
    mountInSteps(current, holder, memory ? { caret: memory.from, topBlock: memory.anchor?.block } : undefined);
    element.appendChild(current.view.dom);
    if (!transient) changeMounts(id, 1);
    const keep = new Set(appState.getState().panes.map((pane) => pane.activeDocId).filter((d): d is string => !!d));
    evictHistories(keep);

    current.commands.command(() => {
      const color = editorStore.getState().stickyColor;
      if (color) current.storage.stickyColor.color = color;
      return true;
    });
    // Normalisation changed the text: the workspace gets it once the document has painted (the
    // whole text of a long chapter need not hold its first frame). An unreadable text is never
    // replaced this way; only the author's edits may overwrite it.
    let lastWritten = rememberedText(id) ?? stored;
    const cancelNormalised =
      built && !unreadable
        ? afterPaint(() => {
            if (editorGone(current)) return;
            const json = editorJson(current);
            if (json !== stored) {
              writeLiveContent(id, json);
              lastWritten = json;
            }
          })
        : null;

    // Cursor and scroll.
    caretPlaced.current = false;
    const scroller = scrollContainer(element);
    // Once the author has clicked or typed, the caret is theirs: a remembered one that waits for
    // the first frame must not pull it back (typing would land at the old place).
    let authorActed = false;
    const typewriter = typewriterScrolling(current, {
      scroller: () => scroller,
      enabled: () => settingsRef.current.typewriterScrolling,
      onPointerDown: () => (authorActed = true),
    });
    const frames = new Set<number>();
    const frame = (run: () => void) => {
      const handle = requestAnimationFrame(() => {
        frames.delete(handle);
        run();
      });
      frames.add(handle);
    };
    const placeCaret = () => {
      if (!memory || editorGone(current)) return;
      const pos = Math.min(memory.from, current.state.doc.content.size);
      try {
        current.view.dispatch(current.state.tr.setSelection(TextSelection.near(current.state.doc.resolve(pos))));
      } catch {
        // a position that no longer fits leaves the caret where it is
      }
    };
    placeCaret();
    // A document just added takes the keyboard at once when this is the focused pane, unless the
    // author has meanwhile put it in a field (the page's title, say): on a busy machine the text
    // can come after the author has clicked the title to rename it, and taking the keyboard then
    // would send the rest of the new name into the text.
    const workspace = appState.getState();
    if (editorStore.getState().keyboardFor === id && workspace.panes[workspace.focusedPaneIndex]?.id === paneId) {
      editorStore.setState({ keyboardFor: null });
      if (!document.activeElement?.matches('input, textarea, select')) takeKeyboard(current);
    }
    frame(() => {
      if (caretPlaced.current) return;
      if (!authorActed) placeCaret();
      if (!memory || !scroller || editorGone(current)) return;
      if (memory.anchor && layoutPending(current.view)) scrollToAnchor(current.view, scroller, memory.anchor);
      else scroller.scrollTop = memory.scrollTop;
    });

    // Autosave of this pane.
    const autosave: Autosave = createAutosave({
      docId: () => id,
      content: () => (editorGone(current) ? null : editorJson(current)),
      intervalMs: () => settingsRef.current.autosaveIntervalMs,
    });

    const live = liveContentWriter(current, (json) => {
      lastWritten = json;
      writeLiveContent(id, json);
    });
    const onUpdate = () => {
      authorActed = true;
      live.edited();
      autosave.edited(true);
      storePastedPictures(current);
    };

    let statsPending = false;
    const onSelection = () => {
      if (!statsPending) {
        statsPending = true;
        frame(() => {
          statsPending = false;
          if (editorGone(current)) return;
          updateSelectionStats(current);
          noteCaret(id, current.state.doc, current.state.selection.head);
        });
      }
      typewriter.follow();
    };
    current.on('update', onUpdate);
    current.on('selectionUpdate', onSelection);

    // Content changed from elsewhere (a snapshot restore, a project-wide replace).
    const unsubscribe = appState.subscribe((state, previous) => {
      if (state.documents === previous.documents || editorGone(current)) return;
      const text = state.documents.find((d) => d.id === id)?.content;
      if (typeof text !== 'string' || !text || text === lastWritten) return;
      const json = editorJson(current);
      if (text === json) return;
      console.warn('[editor-resync] same-doc content mismatch \u2014 forcing rebuild', id, text.length, json.length);
      dropHistory(id);
      setRebuild((n) => n + 1);
    });
    const onReplaced = ({ docId: replaced }: { docId: string }) => {
      if (replaced !== id) return;
      dropHistory(id);
      setRebuild((n) => n + 1);
    };
    const onSync = live.flush;
    const onNavigate = ({ docId: target }: { docId: string }) => {
      const state = appState.getState();
      if (state.panes[state.focusedPaneIndex]?.id !== paneId) return;
      const found = state.documents.find((d) => d.id === target);
      if (!found) {
        showToast('Document not found. It may have been deleted.');
        return;
      }
      // A document shown in a floating window is edited there only.
      if (state.poppedOutDocIds.has(target)) {
        showToast(`"${found.name}" is already open in a floating window. Close it there first.`);
        return;
      }
      appState.setState({ panes: state.panes.map((pane) => (pane.id === paneId ? { ...pane, activeDocId: target } : pane)) });
    };
    const stops = [
      on('content-replaced', onReplaced),
      on('sync-content', onSync),
      on('open-url', openClickedLink),
      on('navigate-to-doc', onNavigate),
      listenForCommentMarks(current, () => scroller),
    ];
    const unregister = registerFlusher(async () => {
      onSync();
      await autosave.leave();
    });

    setEditor(current);

    return () => {
      // Leaving the document: its live content is written and a pending save goes at once.
      cancelNormalised?.();
      onSync();
      void autosave.leave();
      autosave.dispose();
      unregister();
      rememberCursor(paneId, id, {
        from: current.state.selection.from,
        to: current.state.selection.to,
        scrollTop: scroller?.scrollTop ?? 0,
        anchor: editorGone(current) ? null : scrollAnchor(current.view, scroller),
      });
      for (const handle of frames) cancelAnimationFrame(handle);
      unsubscribe();
      stops.forEach((stop) => stop());
      typewriter.stop();
      current.off('update', onUpdate);
      current.off('selectionUpdate', onSelection);
      clearSelectionStats();
      forgetCaret(id);
      setEditor(null);
      if (transient) {
        current.destroy();
      } else {
        current.unmount();
        changeMounts(id, -1);
      }
    };
  }, [docId, paneId, rebuild, showsText]);

  // Find: the bar closes when another document shows; the page's find requests reach the pane
  // that is focused and visible; the project search shows its matches here.
  const { find, request: requestFind, close: closeFind } = useFindRequests(
    () => {
      const state = appState.getState();
      const visible = (mountRef.current?.getClientRects().length ?? 0) > 0;
      return !!editor && visible && state.panes[state.focusedPaneIndex]?.id === paneId && !editor.isDestroyed;
    },
    [editor, docId, paneId],
    () => (editor ? [editor] : []),
  );
  useEffect(() => closeFind(), [docId]);
  useEffect(() => {
    if (!editor) return;
    return on('search-navigate', (detail) => showSearchMatch(detail, editor, docId, () => scrollContainer(mountRef.current)));
  }, [editor, docId]);
  const findEditors = useMemo(() => (editor ? [editor] : []), [editor]);
  const dialogs = {
    ...props.dialogs,
    find: { open: !!find, onOpen: () => requestFind(false) },
  };

  // The revision colour follows the workspace.
  useEffect(
    () =>
      editorStore.subscribe((state, previous) => {
        if (state.stickyColor !== previous.stickyColor && editor && !editor.isDestroyed) {
          editor.storage.stickyColor.color = state.stickyColor;
        }
      }),
    [editor],
  );

  // Direction of the book and its list numbering.
  const language = style?.book_metadata?.language;
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    try {
      editor.view.dom.setAttribute('dir', isRtlLanguage(language) ? 'rtl' : 'auto');
    } catch {
      // not mounted
    }
  }, [editor, language]);
  useEffect(() => {
    document.documentElement.style.setProperty('--book-list-style', orderedListStyle(style ?? {}));
    injectStyleSheet(EDITOR_STYLE_ID, editorStyleSheet(style ?? {}, '.tiptap-editor', displayAddress));
  }, [style]);

  // The display aids follow their settings and the focus mode.
  useEffect(() => {
    emit('invisibles-changed', undefined, window);
  }, [settings.showInvisibles, settings.flagWhitespaceIssues, editor]);
  const focusMode = appState((s) => s.focusMode);
  useEffect(() => {
    if (editor && !editorGone(editor)) refreshFocusDim(editor.view);
  }, [focusMode, settings.focusDimming, editor]);

  // An entry's first mention asked for in this document: selected once the editor shows it and the
  // codex's names are ready, tried at each frame from then on for up to 20 frames and 5 seconds. A
  // busy machine may take long to get there: until then nothing counts, for up to a minute.
  const reveal = appState((s) => s.codexRevealRequest);
  useEffect(() => {
    if (!reveal || !editor || reveal.docId !== docId) return;
    let tries = 0;
    let frame = 0;
    let giveUpAt = Date.now() + 60_000;
    let ready = false;
    const attempt = () => {
      const matcher = codexRevealMatcher();
      const shown = !editorGone(editor) && (mountRef.current?.getClientRects().length ?? 0) > 0;
      if (shown && matcher && !ready) {
        ready = true;
        giveUpAt = Date.now() + 5000;
      }
      if (shown && matcher && revealFirstMention(editor.view, matcher, reveal.entryId)) {
        caretPlaced.current = true;
        appState.setState({ codexRevealRequest: null });
        return;
      }
      if (ready) tries++;
      if (tries < 20 && Date.now() < giveUpAt) frame = requestAnimationFrame(attempt);
      else appState.setState({ codexRevealRequest: null });
    };
    const timer = setTimeout(attempt, 80);
    return () => {
      clearTimeout(timer);
      cancelAnimationFrame(frame);
    };
  }, [reveal, editor, docId]);

  // Typewriter scrolling classes.
  useEffect(() => {
    const on = settings.typewriterScrolling && !!editor;
    document.body.classList.toggle('typewriter', on);
    scrollContainer(mountRef.current)?.classList.toggle('typewriter-scroll', on);
  }, [settings.typewriterScrolling, editor]);

  return (
    <div className="editor-pane" data-tour="editor">
      <EditorToolbar
        editor={editor}
        disabled={!showsText}
        dialogs={dialogs}
        citationsEnabled={props.citationsEnabled ?? false}
        hasIndexPage={props.hasIndexPage ?? false}
        showInvisibles={settings.showInvisibles}
        onToggleInvisibles={settings.toggleShowInvisibles}
        onInsertImage={() => setPictureDialog(true)}
      />
      {find && editor && (
        <FindBar
          key={docId ?? ''}
          editors={findEditors}
          activeEditor={editor}
          replace={find.replace}
          focusRequest={find.request}
          onClose={closeFind}
        />
      )}
      <div className="editor-scroll">
        <DocumentPage docId={docId} />
        <div ref={mountRef} className="editor-mount" data-doc-id={docId ?? undefined} />
        <SpellMenuHost within={mountRef} />
      </div>
      {pictureDialog && editor && <InsertPictureDialog editor={editor} onClose={() => setPictureDialog(false)} />}
    </div>
  );
}
