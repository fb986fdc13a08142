// Where an editor popover stands and which editor it serves: the editor whose element sent an
// event, the window point under a text position, and a hook that keeps a popover inside the window.
import type { Editor } from '@tiptap/core';
import { useLayoutEffect, useRef, useState } from 'react';

export interface PopoverPlace {
  left: number;
  top: number;
}

// The editor whose element sent an event (TipTap keeps the editor on its element).
export function editorOfEvent(event: Event): Editor | null {
  let node = event.target as (HTMLElement & { editor?: Editor }) | null;
  while (node && !node.editor) node = node.parentElement as (HTMLElement & { editor?: Editor }) | null;
  const editor = node?.editor ?? null;
  return editor && !editor.isDestroyed ? editor : null;
}

// Just under the text position; the editor's top left corner when the position has no place.
export function placeUnder(editor: Editor, pos: number): PopoverPlace {
  try {
    const at = editor.view.coordsAtPos(Math.min(pos, editor.state.doc.content.size));
    return { left: at.left, top: at.bottom + 6 };
  } catch {
    const box = editor.view.dom.getBoundingClientRect();
    return { left: box.left + 24, top: box.top + 24 };
  }
}

// Keeps the popover inside the window: moved left when it would leave on the right, and above
// its place when there is no room below.
export function useFittedPlace(place: PopoverPlace) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState(place);
  useLayoutEffect(() => {
    const box = ref.current?.getBoundingClientRect();
    const width = box?.width ?? 0;
    const height = box?.height ?? 0;
    const left = Math.max(8, Math.min(place.left, window.innerWidth - width - 8));
    const below = place.top + height + 8 <= window.innerHeight;
    const top = below ? place.top : Math.max(8, place.top - height - 36);
    setAt({ left, top });
  }, [place.left, place.top]);
  return { ref, at };
}
