// A toolbar menu drawn above the whole page: the toolbar clips what overflows it, so its menus and
// popovers are placed at the window's level, 4 px below their trigger and kept inside the window.
import { useLayoutEffect, useRef, useState, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';

// Space kept between a menu and the window's edges.
const EDGE_PX = 8;
const GAP_PX = 4;

export interface MenuPlace {
  left: number;
  top: number;
  maxHeight: number;
}

// Where a menu of the given size goes for a trigger's box in a window of the given size: below the
// trigger, moved left to end inside the window; above it when it fits only there; otherwise below,
// as high as the room below allows (the menu then scrolls).
export function placeMenu(
  trigger: { left: number; top: number; bottom: number },
  menu: { width: number; height: number },
  window: { width: number; height: number },
): MenuPlace {
  const left = Math.max(EDGE_PX, Math.min(trigger.left, window.width - menu.width - EDGE_PX));
  const below = trigger.bottom + GAP_PX;
  const roomBelow = window.height - below - EDGE_PX;
  const roomAbove = trigger.top - GAP_PX - EDGE_PX;
  if (menu.height > roomBelow && menu.height <= roomAbove) {
    return { left, top: trigger.top - GAP_PX - menu.height, maxHeight: roomAbove };
  }
  return { left, top: below, maxHeight: Math.max(roomBelow, 0) };
}

export interface ToolbarMenuProps {
  // The element the menu opens from.
  anchor: RefObject<HTMLElement | null>;
  className: string;
  role?: string;
  label?: string;
  children: ReactNode;
}

export function ToolbarMenu({ anchor, className, role, label, children }: ToolbarMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<MenuPlace | null>(null);

  useLayoutEffect(() => {
    const measure = () => {
      const trigger = anchor.current?.getBoundingClientRect();
      const box = menu.current;
      if (!trigger || !box) return;
      setPlace(placeMenu(trigger, { width: box.offsetWidth, height: box.scrollHeight }, { width: window.innerWidth, height: window.innerHeight }));
    };
    measure();
    // The menu's own content can grow (a custom colour's picker, the link form's document list).
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    if (menu.current) observer?.observe(menu.current);
    window.addEventListener('resize', measure);
    return () => {
      observer?.disconnect();
      window.removeEventListener('resize', measure);
    };
  }, [anchor]);

  return createPortal(
    <div
      ref={menu}
      className={`${className} tb-layer`}
      role={role}
      aria-label={label}
      data-editor-popover
      style={place ? { left: place.left, top: place.top, maxHeight: place.maxHeight } : { visibility: 'hidden' }}
    >
      {children}
    </div>,
    document.body,
  );
}
