// The synopsis field's height as the author dragged its grip, kept in the browser's storage and
// given back to the field of every document.
import { useRef, useState, type CSSProperties, type RefObject } from 'react';

export const SYNOPSIS_HEIGHT_KEY = 'tavlen.inspector.synopsisHeight';
const MIN_HEIGHT = 120; // the field's own least height

// The kept height in pixels, or null when none is kept or it is not a positive number.
export function keptSynopsisHeight(stored: string | null): number | null {
  if (stored === null || stored.trim() === '') return null;
  const height = Number(stored);
  return Number.isFinite(height) && height > 0 ? height : null;
}

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// The kept height as the style of the field's wrapper (the variable "--synopsis-height"), and the
// function that keeps a new one.
export function useSynopsisHeight(): [CSSProperties, (height: number) => void] {
  const [kept, setKept] = useState(() => keptSynopsisHeight(storage()?.getItem(SYNOPSIS_HEIGHT_KEY) ?? null));
  const keep = (height: number) => {
    storage()?.setItem(SYNOPSIS_HEIGHT_KEY, String(height));
    setKept(height);
  };
  return [(kept === null ? {} : { '--synopsis-height': `${kept}px` }) as CSSProperties, keep];
}

// The grip under the field: dragging it sets the field's height, the release keeps it.
export function SynopsisGrip({ wrap, css, onKeep }: { wrap: RefObject<HTMLElement | null>; css: string; onKeep: (height: number) => void }) {
  const start = useRef<{ y: number; height: number; field: HTMLElement } | null>(null);
  return (
    <div
      className="inspector-grip"
      role="separator"
      aria-orientation="horizontal"
      aria-label="Resize the synopsis"
      title="Drag to resize the synopsis"
      onPointerDown={(e) => {
        const field = wrap.current?.querySelector<HTMLElement>(css);
        if (!field) return;
        // The height as the style sets it, without the field's padding and border.
        start.current = { y: e.clientY, height: parseFloat(getComputedStyle(field).height), field };
        e.currentTarget.setPointerCapture?.(e.pointerId);
        e.preventDefault();
      }}
      onPointerMove={(e) => {
        const began = start.current;
        if (began) began.field.style.height = `${Math.max(MIN_HEIGHT, Math.round(began.height + e.clientY - began.y))}px`;
      }}
      onPointerUp={() => {
        const began = start.current;
        start.current = null;
        const height = began ? parseFloat(began.field.style.height) : NaN;
        if (!began || !(height > 0)) return;
        began.field.style.height = '';
        onKeep(Math.round(height));
      }}
    />
  );
}
