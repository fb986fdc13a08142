// The left cell of a lane row: grip, colour dot or avatar, name, count and the lane's buttons, and
// the lane menu that the colour dot opens.
import '../codex/codex.css';
import { useEffect, useRef, type MouseEvent as ReactMouseEvent, type PointerEvent as ReactPointerEvent } from 'react';
import { EntryAvatar } from '../codex/EntryAvatar';
import type { CodexEntry } from '../codex/records';
import type { Lane } from './lanes';
import { PALETTE } from './records';

const plural = (n: number) => (n === 1 ? '' : 's');

// Where the lane menu opens: 6 px below the dot, at least 190 px above the window's bottom and
// 230 px left of its right edge.
export function laneMenuPlace(dot: DOMRect): { x: number; y: number } {
  return { x: Math.min(dot.left, window.innerWidth - 230), y: Math.min(dot.bottom + 6, window.innerHeight - 190) };
}

export interface LaneHeaderProps {
  lane: Lane;
  // The codex entry of an entry lane.
  entry?: CodexEntry;
  onRename: (id: string, name: string) => void;
  // A plotline just added: its name takes the keys, selected for typing over.
  takeKeys?: boolean;
  onMenu: (id: string, x: number, y: number) => void;
  onAddEvent: () => void;
  onAddExisting: () => void;
  gripDown: (e: ReactPointerEvent) => void;
}

export function LaneHeader({ lane, entry, onRename, takeKeys, onMenu, onAddEvent, onAddExisting, gripDown }: LaneHeaderProps) {
  const n = lane.events.length;
  const openMenu = (e: ReactMouseEvent<HTMLButtonElement>) => {
    const { x, y } = laneMenuPlace(e.currentTarget.getBoundingClientRect());
    onMenu(lane.id, x, y);
  };
  return (
    <div className="timeline-lane-header">
      {lane.kind !== 'none' && (
        <span className="timeline-grip" title="Drag to reorder" aria-label="Drag to reorder" onPointerDown={gripDown}>
          ⋮⋮
        </span>
      )}
      {lane.kind === 'plotline' && (
        <>
          <button type="button" className="timeline-dot" title="Colour and more" aria-label="Colour and more" style={{ background: lane.color }} onClick={openMenu} />
          <input
            className="timeline-lane-name"
            aria-label="Plotline name"
            value={lane.name}
            autoFocus={takeKeys}
            onFocus={takeKeys ? (e) => e.target.select() : undefined}
            onChange={(e) => onRename(lane.id, e.target.value)}
          />
        </>
      )}
      {lane.kind === 'entry' && (
        <>
          {entry ? <EntryAvatar entry={entry} size={22} /> : <span className="timeline-dot" style={{ background: lane.color }} />}
          <span className="timeline-lane-name">{lane.name}</span>
        </>
      )}
      {lane.kind === 'none' && <span className="timeline-lane-name">{lane.name}</span>}
      <span className="timeline-count">{`${n} event${plural(n)}`}</span>
      {lane.kind !== 'none' && (
        <button type="button" title="Add event" aria-label="Add event" onClick={onAddEvent}>
          +
        </button>
      )}
      {lane.kind === 'plotline' && (
        <>
          <button type="button" title="Add existing chapters/scenes" aria-label="Add existing chapters/scenes" onClick={onAddExisting}>
            ☰
          </button>
          <button type="button" className="timeline-lane-more" title="More for this plotline" aria-label="More for this plotline" onClick={openMenu}>
            ⋯
          </button>
        </>
      )}
    </div>
  );
}

// The header of a lane in the story-order grid: its colour and name only.
export function LaneLabel({ lane }: { lane: Lane }) {
  return (
    <div className="timeline-lane-header">
      <span className="timeline-dot" style={{ background: lane.color }} />
      <span className="timeline-lane-name">{lane.name}</span>
    </div>
  );
}

export function LaneMenu({
  x,
  y,
  onColour,
  onAddExisting,
  onDelete,
  onClose,
}: {
  x: number;
  y: number;
  onColour: (c: string) => void;
  onAddExisting: () => void;
  onDelete: () => void;
  onClose: () => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // A press on the dot or the lane's "More" button toggles the menu itself.
    const outside = (e: MouseEvent) => {
      const target = e.target as HTMLElement;
      if (ref.current && !ref.current.contains(target) && !target.closest?.('.timeline-dot, .timeline-lane-more')) onClose();
    };
    document.addEventListener('mousedown', outside);
    window.addEventListener('resize', onClose);
    return () => {
      document.removeEventListener('mousedown', outside);
      window.removeEventListener('resize', onClose);
    };
  }, [onClose]);
  return (
    <div ref={ref} className="timeline-lane-menu" role="menu" style={{ left: x, top: y }}>
      <div className="timeline-menu-label">Colour</div>
      <div className="timeline-swatches">
        {PALETTE.map((p) => (
          <button key={p.color} type="button" title={p.name} aria-label={p.name} style={{ background: p.color }} onClick={() => onColour(p.color)} />
        ))}
      </div>
      <button type="button" role="menuitem" onClick={onAddExisting}>
        Add existing chapters…
      </button>
      <button type="button" role="menuitem" onClick={onDelete}>
        Delete plotline…
      </button>
    </div>
  );
}
