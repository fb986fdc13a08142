// A small menu of the codex view at a point of the window: items, headings and notes; Escape, a
// press outside or a chosen item closes it.
import { useEffect, useRef, type ReactNode } from 'react';

export interface MenuItem {
  label: string;
  // A second, quieter line under the label.
  note?: string;
  disabled?: boolean;
  run: () => void;
}

export type MenuLine = MenuItem | { heading: string } | { text: string };

export function CodexMenu({ x, y, lines, label, onClose }: { x: number; y: number; lines: MenuLine[]; label: string; onClose: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        onClose();
      }
    };
    const onDown = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) onClose();
    };
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('mousedown', onDown, true);
    ref.current?.querySelector<HTMLButtonElement>('button:not([disabled])')?.focus();
    return () => {
      window.removeEventListener('keydown', onKey, true);
      window.removeEventListener('mousedown', onDown, true);
    };
  }, [onClose]);
  // Kept inside the window: a menu near the right or bottom edge opens towards the middle.
  const left = Math.min(x, window.innerWidth - 240);
  const top = Math.min(y, window.innerHeight - 40 - 32 * lines.length);
  return (
    <div ref={ref} className="codex-menu" role="menu" aria-label={label} style={{ left: Math.max(4, left), top: Math.max(4, top) }}>
      {lines.map((line, i): ReactNode => {
        if ('heading' in line) return <div key={i} className="codex-menu-heading">{line.heading}</div>;
        if ('text' in line) return <p key={i} className="codex-menu-text">{line.text}</p>;
        return (
          <button
            key={i}
            type="button"
            role="menuitem"
            disabled={line.disabled}
            onClick={() => {
              onClose();
              line.run();
            }}
          >
            <span>{line.label}</span>
            {line.note && <small>{line.note}</small>}
          </button>
        );
      })}
    </div>
  );
}
