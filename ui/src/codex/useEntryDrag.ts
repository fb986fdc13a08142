// Dragging entries in the codex sidebar: a press on a row that travels the drag threshold starts a
// drag, a copy of the row follows the pointer, the list scrolls near its edges, and the release
// files the entry where the marker shows.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { useDragThreshold } from '../binder/dragThreshold';
import { moveEntry } from './codexActions';
import { codexStore } from './codexStore';
import { type DropTarget, entryDrop } from './entryLists';

export interface EntryDragState {
  id: string;
  // The pointer, for the copy that follows it.
  x: number;
  y: number;
  target: DropTarget | null;
}

// The target under a point: an entry row other than the dragged one (before it in its upper half,
// after it in the lower), else a section block at its end.
function targetAt(x: number, y: number, draggedId: string): DropTarget | null {
  for (const element of document.elementsFromPoint(x, y)) {
    const row = element.closest<HTMLElement>('[data-drop-entry]');
    if (row && row.dataset.dropEntry !== draggedId) {
      const rect = row.getBoundingClientRect();
      return { kind: 'entry', id: row.dataset.dropEntry!, after: y > rect.top + rect.height / 2 };
    }
    if (row) continue;
    const block = element.closest<HTMLElement>('[data-drop-section]');
    if (block) return { kind: 'section', id: block.dataset.dropSection! };
  }
  return null;
}

const EDGE = 60;
const MAX_STEP = 14;

export function useEntryDrag(list: RefObject<HTMLElement | null>) {
  const threshold = useDragThreshold();
  const [drag, setDrag] = useState<EntryDragState | null>(null);
  const press = useRef<{ id: string; x: number; y: number } | null>(null);
  const current = useRef<EntryDragState | null>(null);
  const lastDropAt = useRef(0);
  const frame = useRef(0);

  const update = (next: EntryDragState | null) => {
    current.current = next;
    setDrag(next);
  };

  // Scrolls the list while the pointer is near its top or bottom edge, faster the nearer.
  const scrollFrame = useCallback(() => {
    const dragging = current.current;
    const element = list.current;
    if (!dragging || !element) return;
    const rect = element.getBoundingClientRect();
    const fromTop = dragging.y - rect.top;
    const fromBottom = rect.bottom - dragging.y;
    if (fromTop < EDGE) element.scrollTop -= Math.ceil(MAX_STEP * (1 - Math.max(0, fromTop) / EDGE));
    else if (fromBottom < EDGE) element.scrollTop += Math.ceil(MAX_STEP * (1 - Math.max(0, fromBottom) / EDGE));
    frame.current = requestAnimationFrame(scrollFrame);
  }, [list]);

  useEffect(() => {
    const onMove = (e: PointerEvent) => {
      const pressed = press.current;
      if (!pressed) return;
      if (!current.current) {
        if (Math.hypot(e.clientX - pressed.x, e.clientY - pressed.y) < threshold) return;
        document.body.classList.add('codex-dragging');
        frame.current = requestAnimationFrame(scrollFrame);
      }
      update({ id: pressed.id, x: e.clientX, y: e.clientY, target: targetAt(e.clientX, e.clientY, pressed.id) });
    };
    const onUp = () => {
      const dragging = current.current;
      press.current = null;
      if (!dragging) return;
      cancelAnimationFrame(frame.current);
      document.body.classList.remove('codex-dragging');
      lastDropAt.current = Date.now();
      update(null);
      if (!dragging.target) return;
      const drop = entryDrop(codexStore.getState().codexEntries, dragging.id, dragging.target);
      if (drop) void moveEntry(dragging.id, drop);
    };
    window.addEventListener('pointermove', onMove);
    window.addEventListener('pointerup', onUp);
    window.addEventListener('pointercancel', onUp);
    return () => {
      window.removeEventListener('pointermove', onMove);
      window.removeEventListener('pointerup', onUp);
      window.removeEventListener('pointercancel', onUp);
      cancelAnimationFrame(frame.current);
      document.body.classList.remove('codex-dragging');
    };
  }, [threshold, scrollFrame]);

  // Handed to an entry row's pointer-down.
  const pressRow = (id: string, e: ReactPointerEvent) => {
    if (e.button !== 0) return;
    press.current = { id, x: e.clientX, y: e.clientY };
  };

  // A click that comes just after a drag ended belongs to the drag.
  const justDropped = () => Date.now() - lastDropAt.current < 400;

  return { drag, pressRow, justDropped };
}
