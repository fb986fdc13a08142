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

// Where a popover of the given size goes for its place in a window of the given size: moved left
// when it would leave on the right; below its place when it fits there, else `aboveBy` higher than
// its own height above it (clear of the line or button it belongs to), else as low as it can stand
// and still end inside the window (a popover is never taller than the window less its margins).
export function fitPlace(
  place: PopoverPlace,
  size: { width: number; height: number },
  window: { width: number; height: number },
  aboveBy = 36,
): PopoverPlace {
  const left = Math.max(8, Math.min(place.left, window.width - size.width - 8));
  if (place.top + size.height + 8 <= window.height) return { left, top: place.top };
  const above = place.top - size.height - aboveBy;
  if (above >= 8) return { left, top: above };
  return { left, top: Math.max(8, window.height - size.height - 8) };
}

// Keeps the popover inside the window, also when its content grows (a form opened inside it) or
// the window shrinks.
export function useFittedPlace(place: PopoverPlace) {
  const ref = useRef<HTMLDivElement>(null);
  const [at, setAt] = useState(place);
  useLayoutEffect(() => {
    const fit = () => {
      const box = ref.current?.getBoundingClientRect();
      const size = { width: box?.width ?? 0, height: box?.height ?? 0 };
      const next = fitPlace(place, size, { width: window.innerWidth, height: window.innerHeight });
      setAt((was) => (was.left === next.left && was.top === next.top ? was : next));
    };
    fit();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(fit);
    if (ref.current) observer?.observe(ref.current);
    window.addEventListener('resize', fit);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', fit);
    };
  }, [place.left, place.top]);
  return { ref, at };
}
