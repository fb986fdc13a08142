// Escape closes the view that fills the editor area and shows a close button (the outliner, the
// codex, the statistics, the timeline, the sources, the comments, the continuous view), as its ✕ does,
// unless the key did something else first: a dialog, a menu or a field of the view took it, a
// menu of the view is open, or it closed something of the view's own (its menus close on Escape
// without saying so, so what tells is that the page changed).
import { appState, type ViewMode } from '../app/appState';
import { keysHomeSoon } from '../app/dialogFocus';

const CLOSABLE: ReadonlySet<ViewMode> = new Set(['outliner', 'codex', 'stats', 'timeline', 'sources', 'comments', 'scrivenings']);

// A field whose own Escape (cancelling its edit) comes first, or the text of a document.
function inField(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false;
  if (element.isContentEditable || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  return element instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'range', 'color', 'submit'].includes(element.type);
}

export function closeViewOnEscape(): () => void {
  const onKey = (event: KeyboardEvent) => {
    if (event.key !== 'Escape' || event.ctrlKey || event.altKey || event.metaKey || event.shiftKey) return;
    const state = appState.getState();
    // Focus mode's own way out comes first.
    if (state.focusMode || !state.projectOpen || !CLOSABLE.has(state.activeViewMode)) return;
    const at = document.activeElement;
    if (inField(at) || at?.closest('[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], [data-editor-popover]')) return;
    // A menu of the view still open: the key is meant for it, whether it answers or not.
    if (document.querySelector('[role="menu"], [role="listbox"], [aria-haspopup][aria-expanded="true"]')) return;
    const view = state.activeViewMode;
    let changed = false;
    const watch = new MutationObserver(() => (changed = true));
    watch.observe(document.body, { childList: true, subtree: true });
    // Once every handler of the key has run and what it changed has been drawn into the page.
    setTimeout(() => {
      watch.disconnect();
      if (changed || event.defaultPrevented || appState.getState().activeViewMode !== view) return;
      appState.setState({ activeViewMode: 'editor' });
      keysHomeSoon();
    }, 0);
  };
  document.addEventListener('keydown', onKey, true);
  return () => document.removeEventListener('keydown', onKey, true);
}
