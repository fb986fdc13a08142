// The spelling menu: shown by an editor's host when a flagged word is right-clicked inside it, with
// the suggestions (or "No suggestions"), "Add … to Dictionary" and "Ignore". It stays 8 px inside
// the window; Escape or a press outside closes it.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { showToast } from '../app/appState';
import { on, type PageEvents } from '../app/events';
import { addToDictionary, ignoreWord } from './spellcheck';
import { rebuildSpelling, spellcheckView } from './spellcheckExtension';
import './spelling.css';

const EDGE = 8;

type Opened = PageEvents['spellcheck-context'] & { target: EventTarget | null };

// Where the menu goes: at the click, moved to stay `EDGE` pixels inside the window.
export function menuPosition(x: number, y: number, width: number, height: number, windowWidth: number, windowHeight: number) {
  return {
    left: Math.max(EDGE, Math.min(x, windowWidth - width - EDGE)),
    top: Math.max(EDGE, Math.min(y, windowHeight - height - EDGE)),
  };
}

// Listens for right-clicks on flagged words inside `within` and shows the menu for them.
export function SpellMenuHost({ within }: { within: RefObject<HTMLElement | null> }) {
  const [opened, setOpened] = useState<Opened | null>(null);
  useEffect(() => {
    const element = within.current;
    if (!element) return;
    return on('spellcheck-context', (detail, event) => setOpened({ ...detail, target: event.target }), { target: element });
  }, [within]);
  // On the page itself, so that no scroll container or transform of the editor moves or clips it.
  return opened ? createPortal(<SpellMenu opened={opened} close={() => setOpened(null)} />, document.body) : null;
}

function SpellMenu({ opened, close }: { opened: Opened; close: () => void }) {
  const menu = useRef<HTMLDivElement>(null);
  // Measured first at the window's top left, where nothing squeezes it, then placed.
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const [busy, setBusy] = useState(false);
  const view = spellcheckView(opened.target);

  useLayoutEffect(() => {
    const box = menu.current?.getBoundingClientRect();
    if (box) setPlace(menuPosition(opened.x, opened.y, box.width, box.height, window.innerWidth, window.innerHeight));
  }, [opened]);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && close();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  const replace = (suggestion: string) => {
    if (view && !view.isDestroyed) {
      view.focus();
      view.dispatch(view.state.tr.insertText(suggestion, opened.from, opened.to));
    }
    close();
  };
  const add = async () => {
    setBusy(true);
    try {
      await addToDictionary(opened.word);
    } catch (error) {
      // The menu stays open and the word marked, with the reason shown.
      showToast(`Couldn't add "${opened.word}" to the dictionary: ${error}`);
      setBusy(false);
      return;
    }
    close();
    if (view && !view.isDestroyed) rebuildSpelling(view);
  };
  const ignore = () => {
    ignoreWord(opened.word);
    close();
    if (view && !view.isDestroyed) rebuildSpelling(view);
  };

  return (
    <div className="spell-menu-backdrop" onMouseDown={close} onContextMenu={(e) => e.preventDefault()}>
      <div
        ref={menu}
        className="spell-menu"
        role="menu"
        style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, visibility: 'hidden' }}
        onMouseDown={(e) => e.stopPropagation()}
      >
        {opened.suggestions.length ? (
          opened.suggestions.map((suggestion) => (
            <button key={suggestion} type="button" role="menuitem" className="spell-suggestion" onClick={() => replace(suggestion)}>
              {suggestion}
            </button>
          ))
        ) : (
          <div className="spell-none">No suggestions</div>
        )}
        <hr />
        <button type="button" role="menuitem" disabled={busy} onClick={() => void add()}>
          <span aria-hidden="true">+</span> Add "{opened.word}" to Dictionary
        </button>
        <button type="button" role="menuitem" onClick={ignore}>
          <span aria-hidden="true">⊘</span> Ignore
        </button>
      </div>
    </div>
  );
}
