// Focus mode's ways out and its column: the × button and Escape, as the setting "focus_exit" lets
// them ("both", "button" or "escape"), and the column's edge, whose drag sets "focus_width_pct".
import { useEffect, useRef } from 'react';
import { appState } from '../app/appState';
import { saveSettings, updateSettings, useSettings } from '../settings/settingsStore';

export const leaveFocusMode = () => appState.setState({ focusMode: false });

// The column's width for a pointer at `x` in a window `width` wide: twice its distance from the
// centre, in percent of the window, to the nearest whole number within 30 to 100.
export function focusWidthAt(x: number, width: number): number {
  if (!(width > 0)) return 60;
  const pct = Math.round((Math.abs(x - width / 2) * 2 * 100) / width);
  return Math.min(100, Math.max(30, pct));
}

// Escape leaves focus mode unless something lies on top of the text that Escape closes first: a
// dialog (modal or not: Insert Image, a comment's or a footnote's pop-over), a menu, a list of
// choices or the find bar. The key is seen before the text takes it: the editor marks Escape as
// its own.
const ON_TOP = '[aria-modal="true"], [role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"], .find-bar';

function useEscapeLeaves(enabled: boolean): void {
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      if ([...document.querySelectorAll(ON_TOP)].some((shown) => shown.getClientRects().length > 0)) return;
      leaveFocusMode();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [enabled]);
}

function ColumnEdge() {
  const dragging = useRef(false);
  const move = (event: React.PointerEvent) => {
    if (dragging.current) updateSettings({ focus_width_pct: focusWidthAt(event.clientX, window.innerWidth) });
  };
  const end = (event: React.PointerEvent) => {
    if (!dragging.current) return;
    dragging.current = false;
    event.currentTarget.releasePointerCapture?.(event.pointerId);
    saveSettings().catch((error) => console.error('Saving the focus mode width failed:', error));
  };
  return (
    <div
      className="focus-column-edge"
      role="separator"
      aria-orientation="vertical"
      aria-label="Focus mode width"
      onPointerDown={(event) => {
        dragging.current = true;
        event.currentTarget.setPointerCapture?.(event.pointerId);
        event.preventDefault();
      }}
      onPointerMove={move}
      onPointerUp={end}
      onPointerCancel={end}
    />
  );
}

export function FocusModeControls() {
  const exit = useSettings((s) => s.focus_exit);
  const byEscape = exit !== 'button';
  const byButton = exit !== 'escape';
  useEscapeLeaves(byEscape);
  return (
    <>
      <ColumnEdge />
      {byButton && (
        <button type="button" className="focus-mode-exit" title="Leave focus mode" aria-label="Leave focus mode" onClick={leaveFocusMode}>
          ×
        </button>
      )}
    </>
  );
}
