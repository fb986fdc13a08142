// A toolbar menu drawn above the whole page: the toolbar clips what overflows it, so its menus and
// popovers are placed at the window's level, 4 px below their trigger (above it when there is no
// room below) and kept inside the window, where they scroll when the window is short. A menu
// (role "menu") takes the focus and the arrows; any other popover holds the keyboard as a dialog
// does; both close on Escape.
import { useLayoutEffect, useState, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { useDialogFocus, useMenuFocus } from '../../app/dialogFocus';
import { fitPlace, type PopoverPlace } from '../popoverPlace';

const GAP_PX = 4;

export interface ToolbarMenuProps {
  // The element the menu opens from.
  anchor: RefObject<HTMLElement | null>;
  className: string;
  role?: 'menu';
  label?: string;
  // Closes it (Escape, Tab out of a menu).
  onClose: () => void;
  // Gives the keys back to the text the toolbar acts on, once it has closed.
  onFocusBack: () => void;
  children: ReactNode;
}

export function ToolbarMenu(props: ToolbarMenuProps) {
  return props.role === 'menu' ? <KeyedMenu {...props} /> : <KeyedPopover {...props} />;
}

function KeyedMenu(props: ToolbarMenuProps) {
  return <ToolbarLayer {...props} role="menu" layer={useMenuFocus(props.onClose, props.onFocusBack)} />;
}

function KeyedPopover(props: ToolbarMenuProps) {
  return <ToolbarLayer {...props} role="dialog" layer={useDialogFocus(props.onClose, props.onFocusBack)} />;
}

function ToolbarLayer({ anchor, className, role, label, children, layer: menu }: Omit<ToolbarMenuProps, 'role' | 'onClose' | 'onFocusBack'> & { role: string; layer: RefObject<HTMLDivElement | null> }) {
  const [place, setPlace] = useState<PopoverPlace | null>(null);

  useLayoutEffect(() => {
    const measure = () => {
      const trigger = anchor.current?.getBoundingClientRect();
      const box = menu.current?.getBoundingClientRect();
      if (!trigger || !box) return;
      const next = fitPlace(
        { left: trigger.left, top: trigger.bottom + GAP_PX },
        { width: box.width, height: box.height },
        { width: window.innerWidth, height: window.innerHeight },
        trigger.height + 2 * GAP_PX,
      );
      setPlace((was) => (was?.left === next.left && was.top === next.top ? was : next));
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
      // Unplaced, it is see-through rather than hidden, so that it can take the focus as it opens.
      style={place ? { left: place.left, top: place.top } : { left: 0, top: 0, opacity: 0 }}
    >
      {children}
    </div>,
    document.body,
  );
}
