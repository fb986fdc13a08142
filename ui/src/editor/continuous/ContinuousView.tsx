// The continuous view: several documents one after another in one scroll, each in an editor of its
// own (a section), with one toolbar for the active section.
import type { Editor } from '@tiptap/core';
import { useEffect, useMemo, useRef, useState } from 'react';
import { editorCommands } from '../commands';
import { appState, type Document } from '../../app/appState';
import { flushBurst } from '../../stats/writingSessions';
import { autosaveDelay, projectGeneration, recordSavedBurst, registerFlusher, trackDocumentSave } from '../autosave';
import { CONTINUOUS_STYLE_ID, editorStyleSheet, injectStyleSheet } from '../bookStyleSheet';
import {
  aidsFromSettings,
  createDocumentEditor,
  liveContentWriter,
  loadStoredText,
  openClickedLink,
  showSearchMatch,
  storePastedPictures,
  typewriterScrolling,
  type EditorSettings,
} from '../documentEditor';
import { PLACEHOLDER } from '../editorExtensions';
import { EditorToolbar } from '../EditorToolbar';
import { refreshFocusDim } from '../extensions/displayAids';
import { mountsOf } from '../historyCache';
import { clearSelectionStats, editorJson, updateSelectionStats, writeListContent } from '../liveContent';
import { InsertPictureDialog } from '../PictureDialog';
import { displayAddress } from '../pictureAddress';
import { FindBar, useFindRequests } from '../search/FindBar';
import { activeSectionId, continuousSections, sectionPill } from './continuousSections';
import './continuous.css';
import { statsStore } from '../../stats/statsStore';
import { on, type PageEvents } from '../../app/events';
import { SpellMenuHost } from '../../spelling/SpellMenu';

export interface ContinuousViewProps {
  settings: EditorSettings;
  // The project style (`ProjectStyleConfig`); null until loaded.
  style?: Record<string, any> | null;
  // Whether the toolbar offers citations (the project style's switch).
  citationsEnabled?: boolean;
  // The binder's continuous selection in selection order.
  selectedIds?: string[];
}

const NOTHING_SELECTED: string[] = [];

export function ContinuousView(props: ContinuousViewProps) {
  const documents = appState((s) => s.documents);
  const activeFolderId = appState((s) => s.activeFolderId);
  const chosen = appState((s) => s.scriveningsActiveDocId);
  const focusMode = appState((s) => s.focusMode);
  const selectionStats = statsStore((s) => s.selectionStats);
  const docCounts = statsStore((s) => s.docCounts);
  const selected = props.selectedIds ?? NOTHING_SELECTED;
  const sections = useMemo(() => continuousSections(documents, selected, activeFolderId), [documents, selected, activeFolderId]);
  const sectionKey = sections.map((doc) => doc.id).join(',');
  const activeId = activeSectionId(sections, chosen);
  const [editors, setEditors] = useState<Record<string, Editor>>({});
  const [collapsed, setCollapsed] = useState<Set<string>>(new Set());
  const [loaded, setLoaded] = useState<Set<string>>(new Set());
  const [menuOpen, setMenuOpen] = useState(false);
  const [pictureDialog, setPictureDialog] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<HTMLDivElement>(null);
  // The sections' editors in order, for the find bar (a new list only when sections or editors change).
  const findEditors = useMemo(
    () => sectionKey.split(',').map((id) => editors[id]).filter((editor): editor is Editor => !!editor),
    [sectionKey, editors],
  );

  // Find: the view answers the page's find requests while it is visible; with the bar closed, a
  // clear request takes every section's highlight away.
  const hasEditors = findEditors.length > 0;
  const findEditorsRef = useRef(findEditors);
  findEditorsRef.current = findEditors;
  const { find, request: requestFind, close: closeFind } = useFindRequests(
    () => hasEditors && (viewRef.current?.getClientRects().length ?? 0) > 0,
    [hasEditors],
    () => findEditorsRef.current,
  );

  // Each section's content is read from the back end once before its editor is made; a failed
  // read is tried again when the list of sections changes.
  useEffect(() => {
    let stopped = false;
    for (const doc of sections) {
      if (loaded.has(doc.id)) continue;
      if (mountsOf(doc.id) > 0) {
        setLoaded((old) => new Set(old).add(doc.id));
        continue;
      }
      editorCommands
        .getDocumentContent(doc.id)
        .then((content) => {
          if (stopped) return;
          const current = appState.getState().documents.find((d) => d.id === doc.id);
          if (current && !current.content && content) writeListContent(doc.id, content);
          setLoaded((old) => new Set(old).add(doc.id));
        })
        .catch((error) => console.error('[continuous] reading a section failed', error));
    }
    return () => {
      stopped = true;
    };
  }, [sectionKey]);

  // The book's look for the sections' editors.
  useEffect(() => {
    injectStyleSheet(CONTINUOUS_STYLE_ID, editorStyleSheet(props.style ?? {}, '.scriv-editor-content', displayAddress));
  }, [props.style]);

  // Leaving the view clears the selection statistics.
  useEffect(() => () => clearSelectionStats(), []);

  // A link clicked in a section opens in the system's browser: the editor pane, which opens them
  // otherwise, is not shown beside this view. One listener for all sections.
  useEffect(() => {
    return on('open-url', openClickedLink);
  }, []);

  // A click outside the section menu closes it.
  useEffect(() => {
    if (!menuOpen) return;
    const away = (event: PointerEvent) => {
      if (!menuRef.current?.contains(event.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('pointerdown', away);
    return () => document.removeEventListener('pointerdown', away);
  }, [menuOpen]);

  const expand = (id: string) =>
    setCollapsed((old) => {
      if (!old.has(id)) return old;
      const next = new Set(old);
      next.delete(id);
      return next;
    });

  const jumpTo = (id: string) => {
    appState.setState({ scriveningsActiveDocId: id });
    setMenuOpen(false);
    document.getElementById(`scriv-sec-${id}`)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  };

  const toolbarEditor = (activeId && editors[activeId]) || sections.map((doc) => editors[doc.id]).find(Boolean) || null;
  const totalWords = sections.reduce((sum, doc) => sum + (docCounts[doc.id]?.[0] ?? 0), 0);

  return (
    <div className="continuous-view" ref={viewRef}>
      <SpellMenuHost within={viewRef} />
      {!focusMode && (
        <header className="scriv-header">
          <h2>Continuous View</h2>
          <button type="button" className="scriv-close" title="Close Continuous View" aria-label="Close Continuous View" onClick={() => appState.setState({ activeViewMode: 'editor' })}>
            {'\u2715'}
          </button>
          {sections.length > 0 && (
            <span className="scriv-pill">{sectionPill(sections.length, totalWords, selectionStats?.words ?? null)}</span>
          )}
          {sections.length > 0 && (
            <div className="scriv-jump" ref={menuRef}>
              <button type="button" title="Jump to section" aria-expanded={menuOpen} onClick={() => setMenuOpen((open) => !open)}>
                Jump to
              </button>
              {menuOpen && (
                <ul className="scriv-jump-menu" role="menu">
                  {sections.map((doc) => (
                    <li key={doc.id}>
                      <button type="button" role="menuitem" aria-current={doc.id === activeId} className={doc.id === activeId ? 'active' : ''} onClick={() => jumpTo(doc.id)}>
                        {doc.doc_type === 'chapter' ? '\u2630' : '\u2261'} {doc.name}
                      </button>
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
        </header>
      )}
      <EditorToolbar
        editor={toolbarEditor}
        disabled={!toolbarEditor}
        citationsEnabled={props.citationsEnabled ?? false}
        hasIndexPage={false}
        showInvisibles={props.settings.showInvisibles}
        onToggleInvisibles={props.settings.toggleShowInvisibles}
        onInsertImage={() => setPictureDialog(true)}
        dialogs={{
          find: { open: !!find, onOpen: () => requestFind(false) },
        }}
      />
      {find && hasEditors && (
        <FindBar
          editors={findEditors}
          activeEditor={toolbarEditor}
          label="Find in Continuous View"
          replace={find.replace}
          focusRequest={find.request}
          onClose={closeFind}
        />
      )}
      {pictureDialog && toolbarEditor && <InsertPictureDialog editor={toolbarEditor} picture={{ captionFromName: false }} onClose={() => setPictureDialog(false)} />}
      <div className="scriv-scroll">
        {sections.length === 0 ? (
          <div className="scriv-empty">
            <div className="scriv-empty-mark">{'\u2261\u2261\u2261'}</div>
            <p>Select multiple documents in the Binder to view them as one continuous scroll.</p>
            <p className="scriv-hint">Ctrl/Cmd+click to add · Shift+click for a range</p>
          </div>
        ) : (
          sections.map((doc, index) => (
            <section key={doc.id} id={`scriv-sec-${doc.id}`} className="scriv-section" data-doc-id={doc.id}>
              <div className="scriv-section-title">
                <button
                  type="button"
                  className="scriv-collapse"
                  title={collapsed.has(doc.id) ? 'Expand' : 'Collapse'}
                  aria-label={collapsed.has(doc.id) ? 'Expand' : 'Collapse'}
                  onClick={() =>
                    setCollapsed((old) => {
                      const next = new Set(old);
                      if (next.has(doc.id)) next.delete(doc.id);
                      else next.add(doc.id);
                      return next;
                    })
                  }
                >
                  {collapsed.has(doc.id) ? '\u25b8' : '\u25be'}
                </button>
                <span className={doc.doc_type === 'scene' ? 'scriv-section-name unselectable' : 'scriv-section-name'}>{doc.name}</span>
                <span className="scriv-section-words">{(docCounts[doc.id]?.[0] ?? 0).toLocaleString()}w</span>
              </div>
              {loaded.has(doc.id) ? (
                <SectionEditor
                  doc={doc}
                  active={doc.id === activeId}
                  hidden={collapsed.has(doc.id)}
                  settings={props.settings}
                  onExpand={() => expand(doc.id)}
                  onEditor={(editor) =>
                    setEditors((old) => {
                      const next = { ...old };
                      if (editor) next[doc.id] = editor;
                      else delete next[doc.id];
                      return next;
                    })
                  }
                />
              ) : (
                <div className="scriv-section-loading">{doc.name}</div>
              )}
              {index < sections.length - 1 && <hr className="scriv-separator" />}
            </section>
          ))
        )}
      </div>
    </div>
  );
}

interface SectionEditorProps {
  doc: Document;
  active: boolean;
  hidden: boolean;
  settings: EditorSettings;
  onExpand: () => void;
  onEditor: (editor: Editor | null) => void;
}

// One section's editor: its live content, its own autosave and pasted tally, and focus that makes
// its document the active section.
function SectionEditor(props: SectionEditorProps) {
  const { doc } = props;
  const id = doc.id;
  const mountRef = useRef<HTMLDivElement>(null);
  const activeRef = useRef(props.active);
  activeRef.current = props.active;
  const settingsRef = useRef(props.settings);
  settingsRef.current = props.settings;
  const onExpandRef = useRef(props.onExpand);
  onExpandRef.current = props.onExpand;
  const editorRef = useRef<Editor | null>(null);

  useEffect(() => {
    const element = mountRef.current;
    if (!element) return;
    const stored = appState.getState().documents.find((d) => d.id === id)?.content;
    const tally = { words: 0, chars: 0 };
    // The section keeps no character count; its pictures go in without a caption.
    const current = createDocumentEditor({
      element,
      stored: typeof stored === 'string' ? stored : '',
      className: 'scriv-editor-content',
      label: `${doc.name} editor`,
      aids: {
        ...aidsFromSettings(() => settingsRef.current),
        placeholder: () => PLACEHOLDER,
        focusActive: () => activeRef.current,
      },
      leaveOut: ['characterCount'],
      addPastedWords: (words, chars) => {
        tally.words += words;
        tally.chars += chars;
      },
      picture: { captionFromName: false },
    }).editor;
    editorRef.current = current;
    let lastWritten = typeof stored === 'string' ? stored : '';

    const live = liveContentWriter(current, (json) => {
      lastWritten = json;
      writeListContent(id, json);
    });

    // The section's autosave.
    let saveTimer: ReturnType<typeof setTimeout> | null = null;
    let saveGeneration = projectGeneration();
    const save = async () => {
      if (saveTimer) clearTimeout(saveTimer);
      saveTimer = null;
      if (saveGeneration !== projectGeneration() || current.isDestroyed) return;
      const content = editorJson(current);
      const sent = { ...tally };
      tally.words = 0;
      tally.chars = 0;
      // A failure is among the window's failing saves, retried with the text the section wrote.
      const saved = await trackDocumentSave(id, async () => {
        const result = await editorCommands.updateDocumentContent(id, content, sent.words);
        if (result.wordsDelta || result.charsDelta) recordSavedBurst(id, result, sent.words, sent.chars);
      });
      if (!saved) console.error('[section] save failed', id);
    };
    const onUpdate = () => {
      live.edited();
      if (saveTimer) clearTimeout(saveTimer);
      saveGeneration = projectGeneration();
      saveTimer = setTimeout(() => void save(), autosaveDelay(settingsRef.current.autosaveIntervalMs));
      statsStore.setState({ lastEditTimestamp: Date.now() });
      storePastedPictures(current);
    };

    // Focus makes this the active section; the selection statistics follow the focused section.
    const typewriter = typewriterScrolling(current, {
      scroller: () => element.closest('.scriv-scroll'),
      enabled: () => settingsRef.current.typewriterScrolling,
    });
    const onFocus = () => {
      if (appState.getState().scriveningsActiveDocId !== id) appState.setState({ scriveningsActiveDocId: id });
    };
    const onSelection = () => {
      if (!current.isFocused) return;
      updateSelectionStats(current);
      typewriter.follow();
    };
    current.on('update', onUpdate);
    current.on('focus', onFocus);
    current.on('selectionUpdate', onSelection);

    // The stored text changed elsewhere (a restore, a replace): the section takes it.
    const retake = (text: string) => {
      const next = loadStoredText(text);
      current.commands.setContent(next.content, { emitUpdate: false });
      lastWritten = text;
    };
    const unsubscribe = appState.subscribe((state, previous) => {
      if (state.documents === previous.documents || current.isDestroyed) return;
      const text = state.documents.find((d) => d.id === id)?.content;
      if (typeof text !== 'string' || !text || text === lastWritten || text === editorJson(current)) return;
      retake(text);
    });
    const onReplaced = ({ docId }: { docId: string }) => {
      if (docId !== id) return;
      const text = appState.getState().documents.find((d) => d.id === id)?.content;
      if (typeof text === 'string' && text) retake(text);
    };
    const onSync = live.flush;
    const onReveal = () => onExpandRef.current();
    const onNavigate = (detail: PageEvents['search-navigate']) =>
      showSearchMatch(detail, current, id, () => element.closest<HTMLElement>('.scriv-scroll'), () => onExpandRef.current());
    const stops = [
      on('content-replaced', onReplaced),
      on('sync-content', onSync),
      on('search-navigate', onNavigate),
      on('find-reveal', onReveal, { target: element }),
    ];
    const unregister = registerFlusher(async () => {
      onSync();
      if (saveTimer) await save();
    });
    props.onEditor(current);

    return () => {
      // The section goes: its live content is written and a pending save goes at once, so nothing
      // typed is lost; then its writing burst is recorded.
      onSync();
      const pendingSave = saveTimer ? save() : Promise.resolve();
      void pendingSave.then(() => flushBurst(id));
      unregister();
      unsubscribe();
      stops.forEach((stop) => stop());
      typewriter.stop();
      current.off('update', onUpdate);
      current.off('focus', onFocus);
      current.off('selectionUpdate', onSelection);
      props.onEditor(null);
      editorRef.current = null;
      // The save above has read the content already.
      current.destroy();
    };
  }, [id]);

  // Focus dimming follows the active section, the focus mode and its setting.
  const focusMode = appState((s) => s.focusMode);
  useEffect(() => {
    const editor = editorRef.current;
    if (editor && !editor.isDestroyed) refreshFocusDim(editor.view);
  }, [props.active, focusMode, props.settings.focusDimming]);

  return <div ref={mountRef} className="scriv-section-editor" hidden={props.hidden} />;
}
