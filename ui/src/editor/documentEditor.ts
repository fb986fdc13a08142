// A document's editor as every view builds it (the editor pane, the continuous view's sections and
// floating windows), and the wiring those views share: live content at most once per frame, pasted
// pictures stored after the edit, typewriter scrolling, links opened and search matches shown.
import { Editor, getSchema } from '@tiptap/core';
import { editorCommands } from './commands';
import { appState, showToast } from '../app/appState';
import { editorExtensions, vocabularyExtensions, type EditorExtensionOptions } from './editorExtensions';
import type { FocusDimMode } from './extensions/displayAids';
import type { PasteHost } from './extensions/pasted';
import { editorGone } from './historyCache';
import { editorJson } from './liveContent';
import { loadContent, type LoadedContent } from './loadContent';
import { insertPictureByName, uploadForeignPictures, type InsertPictureOptions } from './pictureInsert';
import { clearSearch, showMatch } from './search/searchHighlight';
import { editorStore } from './editorStore';
import type { PageEvents } from '../app/events';
import { afterPaint } from '../app/afterPaint';

// The settings the editor reads; the host passes them from the settings store.
export interface EditorSettings {
  autosaveIntervalMs: number;
  autoCapitalise: boolean;
  typewriterScrolling: boolean;
  showInvisibles: boolean;
  toggleShowInvisibles: () => void;
  // "flag_whitespace_issues" (on unless false) and "focus_dimming" (applied in focus mode only).
  flagWhitespaceIssues?: boolean;
  focusDimming?: FocusDimMode;
}

const vocabulary = vocabularyExtensions();
const vocabularySchema = getSchema(vocabulary);

// A stored text read as the editor's content (see loadContent).
export function loadStoredText(text: string | null | undefined): LoadedContent {
  return loadContent(text, vocabularySchema, vocabulary);
}

// The extensions' reading of the editor settings, each read at the moment it is needed.
export function aidsFromSettings(
  settings: () => EditorSettings,
): Pick<EditorExtensionOptions, 'autoCapitalise' | 'toggleInvisibles' | 'showInvisibles' | 'flagWhitespaceIssues' | 'focusDimming'> {
  return {
    autoCapitalise: () => settings().autoCapitalise,
    toggleInvisibles: () => settings().toggleShowInvisibles(),
    showInvisibles: () => settings().showInvisibles,
    flagWhitespaceIssues: () => settings().flagWhitespaceIssues !== false,
    focusDimming: () => (appState.getState().focusMode ? (settings().focusDimming ?? 'off') : 'off'),
  };
}

export interface DocumentEditorOptions {
  // The element the editor mounts in at once; null for a kept editor that its pane mounts.
  element: HTMLElement | null;
  // The document's stored text.
  stored: string | null | undefined;
  // The editing element's class (the scope of its style sheet) and accessible name.
  className: string;
  label: string;
  // What the extensions read (settings, placeholder, focus); the paste host and the revision
  // colour are the same in every view.
  aids: Omit<EditorExtensionOptions, 'pasteHost' | 'onStickyColor'>;
  // Extensions this view does without, by name.
  leaveOut?: string[];
  // Counts the words and characters pasted from outside until the next save.
  addPastedWords: (words: number, chars: number) => void;
  // How a pasted or dropped picture goes in (the continuous view's sections leave its caption empty).
  picture?: InsertPictureOptions;
}

// Editors whose last paste or drop brought pictures from outside; the next update stores them.
const armedPictureCheck = new WeakSet<Editor>();

// Builds a document's editor; answers it with whether the stored text was unreadable.
export function createDocumentEditor(options: DocumentEditorOptions): { editor: Editor; unreadable: boolean } {
  const loaded = loadStoredText(options.stored);
  const leaveOut = new Set(options.leaveOut ?? []);
  let editor: Editor;
  const host: PasteHost = {
    insertPicture: (name, displayName) => insertPictureByName(editor, name, displayName, options.picture),
    addPastedWords: options.addPastedWords,
    armPictureCheck: () => armedPictureCheck.add(editor),
    notify: (message) => showToast(message),
  };
  editor = new Editor({
    element: options.element,
    injectCSS: false,
    content: loaded.content,
    extensions: editorExtensions({
      ...options.aids,
      pasteHost: host,
      onStickyColor: (color) => editorStore.setState({ stickyColor: color }),
    }).filter((extension) => !leaveOut.has(extension.name)),
    editorProps: {
      attributes: {
        class: options.className,
        spellcheck: 'false',
        autocorrect: 'off',
        writingsuggestions: 'false',
        role: 'textbox',
        'aria-multiline': 'true',
        'aria-label': options.label,
      },
    },
  });
  return { editor, unreadable: loaded.unreadable };
}

// After each update: pictures that the last paste or drop brought from outside are stored in the
// project.
export function storePastedPictures(editor: Editor): void {
  if (armedPictureCheck.delete(editor)) void uploadForeignPictures(editor, (message) => showToast(message));
}

export interface LiveContentWriter {
  // After an edit: the content is written once the page has painted it.
  edited: () => void;
  // A write still waiting happens now (before a save, a switch or a search).
  flush: () => void;
}

// Writes the editor's content back to the workspace at most once per frame, after the frame: the
// whole chapter's text and what the workspace does with it never stand between a key and its paint.
export function liveContentWriter(editor: Editor, write: (json: string) => void): LiveContentWriter {
  let cancel: (() => void) | null = null;
  const writeNow = () => {
    cancel?.();
    cancel = null;
    if (editorGone(editor)) return;
    write(editorJson(editor));
  };
  return {
    edited: () => {
      if (cancel === null) cancel = afterPaint(writeNow);
    },
    flush: () => {
      if (cancel !== null) writeNow();
    },
  };
}

export interface TypewriterOptions {
  // The element that scrolls the editor, read at each selection change.
  scroller: () => Element | null;
  // Whether typewriter scrolling is on (the setting "typewriter_scrolling").
  enabled: () => boolean;
  // Told when the author presses a pointer anywhere in the page.
  onPointerDown?: () => void;
}

// Typewriter scrolling: after a selection change the caret goes back to 45% of the scroller's
// height when it has strayed more than 22% of it, for an empty selection once the editor has had
// the focus, and never while a pointer is held (the author is selecting).
export function typewriterScrolling(editor: Editor, options: TypewriterOptions): { follow: () => void; stop: () => void } {
  let focused = false;
  let pointerDown = false;
  const onFocus = () => (focused = true);
  const onPointerDown = () => {
    pointerDown = true;
    options.onPointerDown?.();
  };
  const onPointerUp = () => (pointerDown = false);
  window.addEventListener('pointerdown', onPointerDown, true);
  window.addEventListener('pointerup', onPointerUp, true);
  editor.on('focus', onFocus);
  return {
    follow() {
      const scroller = options.scroller();
      const { selection } = editor.state;
      if (!options.enabled() || !focused || !selection.empty || pointerDown || !scroller) return;
      try {
        const caretTop = editor.view.coordsAtPos(selection.from).top;
        const box = scroller.getBoundingClientRect();
        const diff = caretTop - box.top - 0.45 * box.height;
        if (Math.abs(diff) >= 0.22 * box.height) scroller.scrollTop += diff;
      } catch {
        // no layout to measure
      }
    },
    stop() {
      window.removeEventListener('pointerdown', onPointerDown, true);
      window.removeEventListener('pointerup', onPointerUp, true);
      editor.off('focus', onFocus);
    },
  };
}

// A link's address clicked in an editor ("open-url") opens in the system's browser; one the back
// end refuses says why.
export function openClickedLink({ url }: PageEvents['open-url']): void {
  if (typeof url !== 'string') return;
  editorCommands.openExternalUrl(url).catch((error) => {
    console.error('Opening the address failed:', error);
    showToast(String(error), 'error');
  });
}

// The project search's request to show a match ("search-navigate"): the editor of that document
// shows it and claims the request, after `reveal` has made it visible; any other clears its
// highlight.
export function showSearchMatch(
  detail: PageEvents['search-navigate'] | undefined,
  editor: Editor,
  docId: string | null,
  scroller: () => HTMLElement | null,
  reveal?: () => void,
): void {
  if (!detail || editor.isDestroyed) return;
  if (detail.docId !== docId) {
    clearSearch(editor.view);
    return;
  }
  reveal?.();
  if (showMatch(editor.view, detail, scroller())) detail.handled = true;
}
