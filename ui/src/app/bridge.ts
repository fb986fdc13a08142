// The desktop shell as the page sees it: commands to the back end, events from it and between
// windows, the window's close request, native file dialogs and local-file addresses.
import type { ShellEventName, ShellEvents } from './events';

type Envelope = { ok: unknown } | { error: string };

interface ShellHandler {
  // The desktop shell answers the envelope as JSON text; a shell standing in for it in the tests
  // may answer the envelope itself.
  postMessage(message: unknown): Promise<Envelope | string>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { tavlen?: ShellHandler } };
    __TAVLEN_SHELL__?: { label: string; automation?: boolean };
    __tavlenClock?: { advance(seconds: number): void };
    __tavlenEvent?: (name: string, payload: unknown) => void;
    __tavlenCloseRequested?: () => boolean;
    __tavlenKeysUpTo?: (count: number) => void;
  }
}

function handler(): ShellHandler {
  const found = window.webkit?.messageHandlers?.tavlen;
  if (!found) throw 'Tavlen is not running inside its desktop shell.';
  return found;
}

async function send(message: Record<string, unknown>): Promise<unknown> {
  const reply = await handler().postMessage(message);
  const answer = typeof reply === 'string' ? (JSON.parse(reply) as Envelope) : reply;
  if (answer && typeof answer === 'object' && 'error' in answer) throw answer.error;
  return (answer as { ok: unknown } | undefined)?.ok ?? null;
}

// True inside the desktop shell's window (the page also loads in tests and in a browser).
export function inDesktopShell(): boolean {
  return typeof window !== 'undefined' && !!window.__TAVLEN_SHELL__;
}

// The label of this window: "main" or "popout-<document id>".
export function windowLabel(): string {
  return (typeof window !== 'undefined' && window.__TAVLEN_SHELL__?.label) || 'main';
}

// Calls a back-end command; resolves with its answer, rejects with its error text unchanged.
export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return send({ kind: 'invoke', cmd, args }) as Promise<T>;
}

type Listener = (payload: unknown) => void;
const listeners = new Map<string, Set<Listener>>();

// Listens to a back-end or window-to-window event; answers the function that stops listening.
// What another window sends is as the map says only as long as both run this page's code: a
// listener that must not fail on a stray payload still reads it with care.
export function listen<K extends ShellEventName>(name: K, listener: (payload: ShellEvents[K]) => void): () => void {
  let set = listeners.get(name);
  if (!set) listeners.set(name, (set = new Set()));
  const heard = listener as Listener;
  set.add(heard);
  return () => set.delete(heard);
}

// Delivers one event to its listeners; every event is also dispatched on the window as a
// "tavlen-event" DOM event, {name, payload}. The shell calls it with whatever it was given.
function deliver(name: string, payload: unknown): void {
  for (const listener of [...(listeners.get(name) ?? [])]) {
    try {
      listener(payload);
    } catch (error) {
      console.error(`[events] listener of ${name} failed`, error);
    }
  }
  window.dispatchEvent(new CustomEvent('tavlen-event', { detail: { name, payload } }));
}

// Delivers an event of this page as if the shell had sent it (a start-screen button choosing a
// menu item).
export function deliverEvent<K extends ShellEventName>(name: K, payload: ShellEvents[K]): void {
  deliver(name, payload);
}

// Sends an event to the window with that label, or to every other window of this process.
export function emitTo<K extends ShellEventName>(
  window: string | null,
  event: K,
  ...[payload]: ShellEvents[K] extends null ? [payload?: null] : [payload: ShellEvents[K]]
): Promise<unknown> {
  return send({ kind: 'emit', event, payload: payload ?? null, ...(window ? { to: window } : {}) });
}

// Opens (or brings forward) a floating window showing an interface path such as
// "/index.html?popout=<id>".
export function openWindow(label: string, path: string, title: string, width?: number, height?: number) {
  return send({ kind: 'open-window', label, path, title, width, height });
}

// Asks a floating window to close, as its close button does: its page's close handling runs first.
export function closeWindow(label: string): Promise<unknown> {
  return send({ kind: 'close-window', label });
}

// Removes this window at once; its close handling has run.
export function destroyWindow(): Promise<unknown> {
  return send({ kind: 'destroy' });
}

// What a window's close handling answers: false keeps the window open (the author chose to wait),
// anything else lets it go.
type CloseHandler = () => Promise<boolean | void> | boolean | void;
let closeHandler: CloseHandler | null = null;

// Runs `handler` when the user (or Quit) asks this window to close; the window goes when the
// handler has finished, whether it succeeded or not, unless it answered false.
export function onCloseRequested(handler: CloseHandler): () => void {
  closeHandler = handler;
  return () => {
    if (closeHandler === handler) closeHandler = null;
  };
}

let closing = false;

function closeRequested(): boolean {
  if (!closeHandler) return false;
  if (!closing) {
    closing = true;
    const run = closeHandler;
    Promise.resolve()
      .then(run)
      .then(
        (answer) => answer !== false,
        (error) => {
          console.error('[close] close handling failed', error);
          return true;
        },
      )
      .then((go) => {
        if (go) return destroyWindow();
        closing = false;
      });
  }
  return true;
}

// Runs `save`, the close handling's bringing in and saving of what was typed, while telling the
// shell so: a Quit under way does not end the process before it has finished, however long the
// window is behind.
export async function whileSavingForClose<T>(save: () => Promise<T>): Promise<T> {
  await send({ kind: 'close-saving', saving: true }).catch(() => undefined);
  try {
    return await save();
  } finally {
    await send({ kind: 'close-saving', saving: false }).catch(() => undefined);
  }
}

// Tells the shell that this window asks the author before it closes: a Quit under way waits for
// the answer rather than ending the process after its usual time.
export function holdQuit(): Promise<unknown> {
  return send({ kind: 'close-held' });
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

// The kinds of choice the system's dialogs remember apart: each dialog starts in the folder where
// the last one of its kind ended (else the user's Documents folder, else home).
export type ChooserKind =
  | 'book-folder' // where a new book goes
  | 'book' // a book to open
  | 'book-copy' // a copy of the open book's database
  | 'template' // a project template
  | 'theme' // interface theme files
  | 'word-list' // the personal dictionary's word lists
  | 'picture' // pictures for the text and the window background
  | 'research-file' // files imported into Research
  | 'backup-folder' // where backups go
  | 'reference-library' // reference files imported into the citation sources
  | 'csl-style' // citation style files
  | 'style-preset' // saved design presets, exported and imported
  | 'font' // font files for the author's own fonts
  | 'manuscript' // a manuscript file to import (DOCX, EPUB, a zipped Scrivener project)
  | 'markdown-folder' // a folder of Markdown files to import
  | 'export'; // where an exported book goes

// The system's dialog for one file to open; the chosen path, or null when cancelled.
export function openFileDialog(options: { chooser: ChooserKind; title?: string; filters?: FileFilter[] }) {
  return send(dialogMessage('open', options)) as Promise<string | null>;
}

// The system's dialog for one or more files to open; the chosen paths, none when cancelled.
export async function openFilesDialog(options: { chooser: ChooserKind; title?: string; filters?: FileFilter[] }): Promise<string[]> {
  const chosen = await send(dialogMessage('open', { ...options, multiple: true }));
  return Array.isArray(chosen) ? chosen.filter((p): p is string => typeof p === 'string') : [];
}

// The system's dialog for one folder; the chosen path, or null when cancelled.
export function openFolderDialog(options: { chooser: ChooserKind; title?: string }) {
  return send(dialogMessage('folder', options)) as Promise<string | null>;
}

// The system's save dialog proposing `defaultName` (in `defaultFolder` when given); the chosen
// path, or null when cancelled.
export function saveFileDialog(options: {
  chooser: ChooserKind;
  title?: string;
  defaultName?: string;
  defaultFolder?: string;
  filters?: FileFilter[];
}) {
  return send(dialogMessage('save', options)) as Promise<string | null>;
}

// The shell's message for a dialog; the kind of choice travels as "chooser", since "kind" names
// the message itself.
function dialogMessage(mode: 'open' | 'folder' | 'save', { chooser, ...rest }: { chooser: ChooserKind } & Record<string, unknown>) {
  return { ...rest, kind: 'dialog', mode, chooser };
}

// The address through which the page may load a local file inside the granted folders.
export function convertFileSrc(path: string): string {
  return `tavlen-asset://localhost/${encodeURIComponent(path)}`;
}

// --- Keys on their way. The window hands its page one key event at a time, each after the page
// has dealt with the one before, so keys typed just before a close, a quit or a save may still wait
// in the window while the page starts saving. The window counts the key events it has handed over;
// the page counts those that have reached it.
let keysReceived = 0;
// Keys the window counted that never reach this page's listeners (typed before it listened, or into
// a frame of another origin), learnt when the window has none left for the page.
let keysAside = 0;
let keyWaiters: (() => void)[] = [];
// A wait with no key for this long asks the window whether keys are still on their way.
const KEY_QUIET_MS = 3000;

function keyReceived(): void {
  keysReceived += 1;
  const waiting = keyWaiters;
  keyWaiters = [];
  waiting.forEach((wake) => wake());
}

function nextKey(ms: number): Promise<boolean> {
  return new Promise((done) => {
    const timer = setTimeout(() => done(false), ms);
    keyWaiters.push(() => {
      clearTimeout(timer);
      done(true);
    });
  });
}

// Resolves once the page has `count` of the keys the window handed to it, with how many it went on
// without. It waits as long as it takes: a window far behind on a busy machine brings its keys in
// slowly but brings them all. After a quiet while it asks the window a question: the web view hands
// its page one key at a time, the next once the page has dealt with the one before, and the
// window's answer travels behind the next key it still holds for the page. An answer with no key
// before it means that the window holds none, so those still missing went elsewhere and are not
// coming.
async function keysUpTo(count: number): Promise<number> {
  while (keysReceived < count - keysAside) {
    if (await nextKey(KEY_QUIET_MS)) continue;
    const before = keysReceived;
    await send({ kind: 'keys-forwarded' }).catch(() => null);
    if (keysReceived !== before) continue;
    const missing = count - keysAside - keysReceived;
    keysAside = count - keysReceived;
    return missing;
  }
  return 0;
}

// Resolves once every key that the window had handed to this page when called has reached it, so
// that what was typed is in the editors, however long they take. Whatever leaves what is being edited (another document, entry or event) waits for this first.
export async function keysArrived(): Promise<void> {
  if (!inDesktopShell()) return;
  const forwarded = await send({ kind: 'keys-forwarded' }).catch(() => null);
  if (typeof forwarded !== 'number') return;
  await keysUpTo(forwarded);
}

// The window holds a pointer press made while keys were on their way until the page has them.
function keysAwaited(count: number): void {
  void keysUpTo(count).then((missing) => send({ kind: 'keys-reached', count, missing }).catch(() => undefined));
}

// A menu item chosen (by its keys, say) after keys typed into the page acts once those keys are
// in: the window runs the menu at once, while the keys may still be on their way. Menu events keep
// their order among themselves.
let menuEvents: Promise<void> = Promise.resolve();

function deliverFromShell(name: string, payload: unknown): void {
  if (!name.startsWith('menu:')) {
    deliver(name, payload);
    return;
  }
  menuEvents = menuEvents.then(keysArrived).then(() => deliver(name, payload));
}

// Connects the page to the shell; called once at start.
export function installBridge(): void {
  window.__tavlenEvent = deliverFromShell;
  window.__tavlenCloseRequested = closeRequested;
  if (!inDesktopShell()) return;
  window.__tavlenKeysUpTo = keysAwaited;
  window.addEventListener('keydown', keyReceived, true);
  window.addEventListener('keyup', keyReceived, true);
  void send({ kind: 'keys-forwarded' })
    .then((forwarded) => {
      if (typeof forwarded === 'number') keysAside = forwarded - keysReceived;
    })
    .catch(() => undefined);
}

// Sets the web view's zoom factor (1 = 100 %).
export function setWebViewZoom(factor: number): Promise<unknown> {
  return send({ kind: 'zoom', factor });
}

// Tells the window's menu whether a book is open: the items that act on one are disabled without.
export function tellMenuBookOpen(open: boolean): Promise<unknown> {
  return send({ kind: 'book-open', open });
}
