// The page's events, in two typed maps of every event's name to what it carries: the page's own
// events between its views and subsystems (`PageEvents`, sent with `emit` and heard with `on`),
// and the events the desktop shell delivers (`ShellEvents`: the back end's, the menu's, and those
// one window sends another, sent with the bridge's `emitTo` and heard with its `listen`).
//
// A page event goes to the document unless a target is given (an editor's element, from which it
// bubbles up to the document, or the window). A listener may answer a request by setting its
// `handled` flag, which the sender reads back.

// A request to show one match of the project search, or of a term in one field of the inspector.
export interface SearchRequest {
  term: string;
  matchCase: boolean;
  wholeWord: boolean;
}

export interface PageEvents {
  // Find and replace: open a view's find bar; clear the highlights; reveal a match inside an editor.
  'open-find': { replace: boolean; handled: boolean };
  'search-clear': undefined;
  'find-reveal': Record<string, never>;
  // The project search panel: focus its field, or open it for replacing.
  'focus-project-search': undefined;
  'open-replace': undefined;
  // A project search match to show: in a document's text, or in one of its inspector fields.
  'search-navigate': SearchRequest & { docId?: string; matchIndex: number; focus: boolean; handled: boolean };
  'search-navigate-meta': SearchRequest & { docId: string; field: string | null; index: number };
  // Every editor brings its live content into the workspace's list.
  'sync-content': undefined;
  // A document's body changed outside its editors (a replace, a snapshot restored).
  'content-replaced': { docId: string };
  // Links clicked in an editor.
  'open-url': { url: string };
  'navigate-to-doc': { docId: string };
  // Comments: a comment mark clicked, a document's comments changed, and what the comments tab
  // asks of the editors.
  'comment-clicked': { commentId: string };
  'comments-updated': { docId: string };
  'scroll-to-comment': { commentId: string };
  'resolve-comment-mark': { commentId: string };
  'remove-comment-mark': { commentId: string };
  // Inline atoms clicked in an editor, and the keys and buttons that ask for their dialogs.
  'footnote-clicked': { pos: number; noteContent: unknown };
  'citation-clicked': { pos: number; sourceId: unknown; locator: unknown };
  'index-clicked': { pos: number; term: unknown; sub: unknown };
  'caption-clicked': Record<string, unknown>;
  'insert-comment-shortcut': Record<string, never>;
  'insert-footnote-shortcut': Record<string, never>;
  'insert-index-shortcut': Record<string, never>;
  'insert-citation-shortcut': Record<string, never>;
  // A citation was inserted, changed or removed in a text.
  'citations-changed': undefined;
  // Settings changed that the editors and the spell checker read again (sent to the window).
  'invisibles-changed': undefined;
  'spellcheck-settings-changed': undefined;
  // The spell checker recorded which engine serves a locale (sent to the window).
  'spellcheck-engine-resolved': undefined;
  // A right-click on a flagged word, from the editor's element to its host: the word, its range,
  // the click's window coordinates and the replacements offered.
  'spellcheck-context': { word: string; from: number; to: number; x: number; y: number; suggestions: string[] };
  'project-background-changed': undefined;
  // The open project's picture folder changed.
  'images-dir-changed': { path: string | null };
  // The page-wide matcher of codex names was replaced (sent to the window).
  'codex-mentions-changed': undefined;
  // The timeline's event editor saved or deleted an event; the timeline views reload their events.
  'timeline-events-updated': undefined;
  // A help button asked for the guided tour of one area of the window ("inspector", "codex").
  'start-area-tour': { tour: string };
  // A view asks for the export dialog on one of its tabs (the title page's link to Metadata).
  'open-export': { tab: 'Metadata' };
}

export type PageEventName = keyof PageEvents;

// A document as the workspace window sends it to the floating window that shows it.
export interface ProvidedDocPayload {
  id: string;
  name: string;
  content: string;
  doc_type: string;
  title_image_path: string | null;
}

// What a floating window sends its workspace window with every change: the editor's content
// (TipTap JSON text in editor form) and the pasted tallies since the last update.
export interface PopoutUpdate {
  docId: string;
  content: string;
  pastedWords: number;
  pastedChars: number;
}

export interface ShellEvents {
  // The application menu's items and their accelerators ("menu:save" ...), to every window.
  [menu: `menu:${string}`]: null;
  // A backup has "started" or "finished"; a backup failed, with the error sentence.
  'backup-status': string;
  'backup-error': string;
  // A floating document window asks its workspace window for its document, which comes back
  // (and comes again whenever its content was replaced in the workspace) under the document's
  // own name.
  'request-doc-data': { docId: string };
  [provided: `provide-doc-${string}`]: ProvidedDocPayload;
  // The floating window's content, and the word count the workspace saved from it.
  'popout-update': PopoutUpdate;
  'document-counted': { id: string; words: number };
  // The workspace asks every floating window to write its pending writing bursts, and each
  // answers once it has.
  'flush-writing-sessions': null;
  'writing-sessions-flushed': { docId: string };
  // The workspace asks a floating window for the content it has not sent yet; it answers once sent.
  'sync-popout-content': null;
  'popout-content-synced': { docId: string };
  // A project-search match to show in a floating window's text.
  'popout-search-navigate': SearchRequest & { docId: string; matchIndex: number; focus: boolean };
  // A floating window renamed its document, changed its title picture, or follows a link to a
  // document the workspace is to open.
  'popout-rename': { docId: string; name: string };
  'popout-title-image': { docId: string; titleImagePath: string | null };
  'navigate-to-doc-main': { docId: string };
  // Sent by the shell to the main window when a floating window has gone.
  'floating-window-closed': { label: string };
}

export type ShellEventName = keyof ShellEvents;

// The event under which the workspace sends a floating window its document.
export function providedDocEvent(docId: string): `provide-doc-${string}` {
  return `provide-doc-${docId}`;
}

// The DOM event that carries a page event.
export function domEventName(name: PageEventName): string {
  return `tavlen:${name}`;
}

// Sends an event with its detail; the detail object reaches every listener as it is, so they can
// answer through it. Without a page (a test's timer firing after its page has gone) nothing is sent.
export function emit<K extends PageEventName>(
  name: K,
  ...[detail, target]: PageEvents[K] extends undefined ? [detail?: undefined, target?: EventTarget] : [detail: PageEvents[K], target?: EventTarget]
): void {
  const to = target ?? (typeof document === 'undefined' ? undefined : document);
  to?.dispatchEvent(new CustomEvent(domEventName(name), { bubbles: true, detail }));
}

export interface ListenOptions {
  // Where to listen: the document unless given.
  target?: EventTarget;
  // Hear the event before the listeners of the bubbling phase.
  capture?: boolean;
}

// Listens to one event; answers the function that stops listening. The DOM event comes second,
// for a listener that must stop it from reaching the others.
export function on<K extends PageEventName>(
  name: K,
  listener: (detail: PageEvents[K], event: Event) => void,
  options: ListenOptions = {},
): () => void {
  const target = options.target ?? document;
  const capture = options.capture ?? false;
  const handle = (event: Event) => listener((event as CustomEvent<PageEvents[K]>).detail, event);
  target.addEventListener(domEventName(name), handle, capture);
  return () => target.removeEventListener(domEventName(name), handle, capture);
}
