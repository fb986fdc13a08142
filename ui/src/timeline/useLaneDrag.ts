// Dragging a lane by its grip: a vertical drag that starts after the drag threshold, scrolls the
// board near its edges, shows the drop place and hands it over on release. The lane rows are the
// elements under the board carrying `data-lane-row` with their lane's id; the element that scrolls
// is the one marked `data-board-scroll`, else the board itself.
import { useCallback, useEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from 'react';
import { useDragThreshold } from '../binder/dragThreshold';
import { laneDropPlace, type LaneDrop } from './laneOrder';

export interface LaneDragState {
  laneId: string;
  drop: LaneDrop | null;
}

const EDGE = 40;
const STEP = 12;

function rowBoxes(board: HTMLElement) {
  return [...board.querySelectorAll<HTMLElement>('[data-lane-row]')].map((el) => {
    const r = el.getBoundingClientRect();
    return { id: el.dataset.laneRow ?? '', top: r.top, bottom: r.bottom };
  });
}

export function useLaneDrag(board: RefObject<HTMLElement | null>, onDrop: (laneId: string, drop: LaneDrop) => void) {
  const threshold = useDragThreshold();
  const [drag, setDrag] = useState<LaneDragState | null>(null);
  const onDropRef = useRef(onDrop);
  onDropRef.current = onDrop;
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);

  const gripDown = useCallback(
    (laneId: string) => (e: ReactPointerEvent) => {
      if (e.button !== 0) return;
      e.preventDefault();
      const startY = e.clientY;
      let y = startY;
      let started = false;
      let current: LaneDrop | null = null;
      let frame = 0;
      const place = () => {
        const el = board.current;
        current = el ? laneDropPlace(rowBoxes(el), laneId, y) : null;
        setDrag({ laneId, drop: current });
      };
      // Near the board's top or bottom edge it scrolls a step each frame.
      const scroll = () => {
        const el = board.current?.querySelector<HTMLElement>('[data-board-scroll]') ?? board.current;
        if (el) {
          const r = el.getBoundingClientRect();
          const by = y < r.top + EDGE ? -STEP : y > r.bottom - EDGE ? STEP : 0;
          if (by !== 0) {
            el.scrollTop += by;
            place();
          }
        }
        frame = requestAnimationFrame(scroll);
      };
      const move = (ev: PointerEvent) => {
        y = ev.clientY;
        if (!started) {
          if (Math.abs(y - startY) < threshold) return;
          started = true;
          frame = requestAnimationFrame(scroll);
        }
        place();
      };
      const end = (commit: boolean) => {
        window.removeEventListener('pointermove', move);
        window.removeEventListener('pointerup', up);
        window.removeEventListener('pointercancel', cancel);
        document.removeEventListener('keydown', key, true);
        cancelAnimationFrame(frame);
        stop.current = null;
        setDrag(null);
        if (commit && started && current) onDropRef.current(laneId, current);
      };
      const up = () => end(true);
      const cancel = () => end(false);
      const key = (ev: KeyboardEvent) => {
        if (ev.key !== 'Escape') return;
        ev.stopPropagation();
        end(false);
      };
      window.addEventListener('pointermove', move);
      window.addEventListener('pointerup', up);
      window.addEventListener('pointercancel', cancel);
      document.addEventListener('keydown', key, true);
      stop.current = () => end(false);
    },
    [board, threshold],
  );

  // The class a lane row takes while it is dragged or is the drop place.
  const rowClass = (laneId: string) => {
    if (!drag) return '';
    if (drag.laneId === laneId) return ' timeline-lane-dragged';
    if (drag.drop?.id === laneId) return drag.drop.after ? ' timeline-drop-after' : ' timeline-drop-before';
    return '';
  };

  return { drag, gripDown, rowClass };
}
