// How every dialog holds the keyboard: it takes the focus when it opens, keeps Tab among its own
// controls and the focus inside it (a system file dialog closing, or a field behind it asking for
// the focus, never puts the keys behind it), closes on Escape, and gives the focus back when it
// closes: to where it was, or, when that is gone, to the text the author last typed in. Whenever
// the focused element leaves the page the focus goes the same way, so that no key falls into
// nothing.
import { useLayoutEffect, useRef, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[contenteditable="true"]',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

interface OpenDialog {
  element: () => HTMLElement | null;
  escape: () => (() => void) | undefined;
  // The element of the dialog that last had the focus.
  last: HTMLElement | null;
}

// The dialogs open now, the last opened on top: only the top one answers the keys.
const open: OpenDialog[] = [];
let lastText: HTMLElement | null = null;
let lastFocused: Element | null = null;
// Set when an action asked for the keys to go home once the page shows where (see keysHomeSoon).
let homeWanted = false;

// Under X, Shift+Tab arrives as ISO_Left_Tab, whose key is "Unidentified": Tab is told by its code.
export function isTabKey(event: KeyboardEvent): boolean {
  return event.key === 'Tab' || event.code === 'Tab';
}

function isText(element: Element): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable) return true;
  if (element instanceof HTMLTextAreaElement) return !element.readOnly;
  return element instanceof HTMLInputElement && /^(text|search|email|url|number|)$/.test(element.type) && !element.readOnly;
}

function shown(element: HTMLElement): boolean {
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
}

// An element that can no longer hold the keys: taken off the page, hidden, or disabled (a button
// that says "Saving…" while its work is under way).
function cannotHoldKeys(element: Element): boolean {
  if (!element.isConnected) return true;
  return element instanceof HTMLElement && (!shown(element) || (element as HTMLButtonElement).disabled === true);
}

export function focusableIn(root: HTMLElement): HTMLElement[] {
  return Array.from(root.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.tabIndex >= 0 && shown(el));
}

function onKeyDown(event: KeyboardEvent): void {
  const top = open[open.length - 1];
  const dialog = top?.element();
  if (!top || !dialog || event.defaultPrevented) return;
  if (event.key === 'Escape') {
    const close = top.escape();
    if (!close) return;
    event.preventDefault();
    event.stopPropagation();
    close();
  } else if (isTabKey(event) && !event.ctrlKey && !event.altKey && !event.metaKey) {
    const stops = focusableIn(dialog);
    const at = document.activeElement;
    event.preventDefault();
    if (stops.length === 0) return dialog.focus();
    const index = stops.indexOf(at as HTMLElement);
    const next = index < 0 ? (event.shiftKey ? stops.length - 1 : 0) : (index + (event.shiftKey ? -1 : 1) + stops.length) % stops.length;
    stops[next].focus();
  }
}

// Whether a dialog holds the keyboard now: what the menu's keys would open behind it waits.
export function dialogOpen(): boolean {
  return open.some((entry) => entry.element()?.isConnected);
}

// Whether the focus on `target` lies behind the top dialog: in the window's own page and outside
// the dialog (menus, popovers and pickers drawn above the page, as a dialog's own lists are, are
// not behind it).
function behind(dialog: HTMLElement, target: Element): boolean {
  if (dialog.contains(target)) return false;
  const page = document.getElementById('root');
  return !!page?.contains(target) && !target.closest('[role="dialog"], [role="menu"], [role="listbox"], [data-editor-popover]');
}

// The manuscript's text of the window, when it shows one.
function manuscriptText(): HTMLElement | null {
  return document.querySelector<HTMLElement>('.editor-mount [contenteditable="true"]');
}

// Where the author works next when no text shows: the first control of what fills the window's
// middle (a view such as the codex or the timeline, the start screen), else the binder's row, else
// the binder's first control (a new book's "Add to Draft").
function workPlace(): HTMLElement | null {
  for (const css of ['.workspace-center', '.binder [role="tree"]', '.binder']) {
    const area = document.querySelector<HTMLElement>(css);
    const first = area && focusableIn(area)[0];
    if (first) return first;
  }
  return null;
}

// The focus, once it has nowhere to be: into the top dialog, else the last text typed in, else the
// manuscript, else the first control of the view that shows.
function focusHome(): void {
  const top = open[open.length - 1];
  const dialog = top?.element();
  if (top && dialog) {
    const target = top.last?.isConnected && dialog.contains(top.last) ? top.last : (focusableIn(dialog)[0] ?? dialog);
    if (target === dialog && !dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
    target.focus({ preventScroll: true });
    return;
  }
  const text = [lastText, manuscriptText()].find((element) => element?.isConnected && shown(element));
  (text ?? workPlace())?.focus({ preventScroll: true });
}

let listening = false;
function listen(): void {
  if (listening) return;
  listening = true;
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('focusin', (event) => {
    const target = event.target as Element;
    lastFocused = target;
    homeWanted = false;
    const top = open[open.length - 1];
    const dialog = top?.element();
    if (top && dialog) {
      if (behind(dialog, target)) {
        focusHome();
        return;
      }
      if (dialog.contains(target)) top.last = target as HTMLElement;
    }
    // The text the author was in, outside any dialog: where the keys go back to when the element
    // that had the focus before a dialog opened is gone.
    if (isText(target) && !target.closest('[role="dialog"], [role="menu"]')) lastText = target;
  });
  // An element the author left for nothing (a press on the bare page) leaves the keys there; one
  // taken off the page with the focus in it does not. Told apart once the change is done.
  document.addEventListener('focusout', (event) => {
    const target = event.target as Element;
    queueMicrotask(() => {
      if (lastFocused === target && !cannotHoldKeys(target)) lastFocused = null;
    });
  });
  // The focused element taken off the page (a view closed, a field turned back into its label)
  // leaves the keys with nothing: they go home instead, once something to hold them shows.
  // Looked at once the event that changed the page is over: the Enter that ended a rename must not
  // reach the text the focus goes to.
  // A focused button disabled while its work runs drops the keys the same way.
  new MutationObserver(goHomeSoon).observe(document.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: ['disabled'] });
}

let homeCheck: ReturnType<typeof setTimeout> | null = null;
function goHomeSoon(): void {
  if (homeCheck !== null) return;
  homeCheck = setTimeout(() => {
    homeCheck = null;
    const at = document.activeElement;
    if (at && at !== document.body) return;
    if (homeWanted || (lastFocused && cannotHoldKeys(lastFocused))) focusHome();
    // Dropped while it could not hold them (disabled for a moment) and able to again: back to it.
    else if (lastFocused instanceof HTMLElement) lastFocused.focus({ preventScroll: true });
  }, 0);
}

// Sends the keys home (the text, or the dialog on top) once it shows: for an action that puts
// the manuscript back in place of a view, from a control that stays where it is.
export function keysHomeSoon(): void {
  homeWanted = true;
  const at = document.activeElement;
  if (at instanceof HTMLElement && at !== document.body) at.blur();
  goHomeSoon();
}
if (typeof document !== 'undefined') listen();

// Gives the keyboard back after a dialog or a menu closed, unless the author has put it somewhere
// else meanwhile: through `back` when the opener gives it a place of its own (the text a toolbar
// acts on), else to `before` while it is still on the page, else to the last text typed in.
export function giveFocusBack(before: Element | null, from?: HTMLElement | null, back?: () => void): void {
  const at = document.activeElement;
  const lost = !at || at === document.body || !at.isConnected || (from != null && from.contains(at));
  if (!lost) return;
  if (back) return back();
  const target =
    before instanceof HTMLElement && before.isConnected && before !== document.body && shown(before)
      ? before
      : lastText?.isConnected
        ? lastText
        : null;
  target?.focus({ preventScroll: true });
}

// The focus behaviour of one dialog: the answer is the ref its element (role="dialog") takes.
// `onEscape` closes it; without it Escape is left to the dialog's own handling. `back` gives the
// keys a place of its own when it closes (see giveFocusBack).
export function useDialogFocus<T extends HTMLElement = HTMLDivElement>(onEscape?: () => void, back?: () => void): RefObject<T | null> {
  const ref = useRef<T | null>(null);
  const escape = useRef(onEscape);
  escape.current = onEscape;
  const giveBack = useRef(back);
  giveBack.current = back;
  // Read during the first render, before a field of the dialog takes the focus by itself.
  const before = useRef<Element | null | undefined>(undefined);
  if (before.current === undefined) before.current = typeof document === 'undefined' ? null : document.activeElement;
  useLayoutEffect(() => {
    const entry: OpenDialog = { element: () => ref.current, escape: () => escape.current, last: null };
    open.push(entry);
    const dialog = ref.current;
    if (dialog && !dialog.contains(document.activeElement)) {
      const first = dialog.querySelector<HTMLElement>('[autofocus]') ?? focusableIn(dialog)[0];
      if (first) first.focus({ preventScroll: true });
      else {
        if (!dialog.hasAttribute('tabindex')) dialog.tabIndex = -1;
        dialog.focus({ preventScroll: true });
      }
    }
    return () => {
      open.splice(open.indexOf(entry), 1);
      giveFocusBack(before.current ?? null, dialog, giveBack.current);
    };
    // The dialog's element stays for its life; the handler is read through the ref.
  }, []);
  return ref;
}

// The keyboard of a menu (role="menu"): it takes the focus on its first item when it opens, the
// arrows move among the items of the (sub)menu they are in and nothing behind it, Right opens a
// submenu and Left goes back to its owner, Escape and Tab close it; on closing the focus goes back
// as from a dialog. The answer is the ref the menu's element takes.
export function useMenuFocus<T extends HTMLElement = HTMLDivElement>(onClose: () => void, back?: () => void): RefObject<T | null> {
  const ref = useRef<T | null>(null);
  const close = useRef(onClose);
  close.current = onClose;
  const giveBack = useRef(back);
  giveBack.current = back;
  const before = useRef<Element | null | undefined>(undefined);
  if (before.current === undefined) before.current = typeof document === 'undefined' ? null : document.activeElement;
  useLayoutEffect(() => {
    const menu = ref.current;
    if (!menu) return;
    const itemsOf = (list: Element) =>
      Array.from(list.querySelectorAll<HTMLElement>('[role^="menuitem"]')).filter(
        (item) => item.closest('[role="menu"]') === list && !(item as HTMLButtonElement).disabled && shown(item),
      );
    itemsOf(menu)[0]?.focus({ preventScroll: true });
    const onKey = (event: KeyboardEvent) => {
      const at = document.activeElement as HTMLElement | null;
      const list = at?.closest('[role="menu"]') ?? menu;
      const items = itemsOf(list);
      const index = items.indexOf(at as HTMLElement);
      const step = (by: number) => items[(index + by + items.length) % items.length]?.focus();
      if (event.key === 'ArrowDown') step(1);
      else if (event.key === 'ArrowUp') step(index < 0 ? 0 : -1);
      else if (event.key === 'Home') items[0]?.focus();
      else if (event.key === 'End') items[items.length - 1]?.focus();
      else if (event.key === 'ArrowRight' && at?.getAttribute('aria-haspopup') === 'menu') {
        at.click();
        // The submenu shows once the click has been drawn.
        requestAnimationFrame(() => {
          const sub = at.parentElement?.querySelector('[role="menu"]');
          if (sub) itemsOf(sub)[0]?.focus();
        });
      } else if (event.key === 'ArrowLeft' && list !== menu) {
        list.parentElement?.querySelector<HTMLElement>('[aria-haspopup="menu"]')?.focus();
      } else if (event.key === 'Escape' || isTabKey(event)) close.current();
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    menu.addEventListener('keydown', onKey);
    return () => {
      menu.removeEventListener('keydown', onKey);
      giveFocusBack(before.current ?? null, menu, giveBack.current);
    };
  }, []);
  return ref;
}
