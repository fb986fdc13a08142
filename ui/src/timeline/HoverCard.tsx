// The card that shows what the timeline knows about an event once the pointer rests on it, the
// hook that times the rest, and the avatar of a person (portrait or initials).
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { on } from '../app/events';
import { initials } from '../codex/entryLists';
import { displayAddress } from '../editor/pictureAddress';
import { hoverCardPlace, portraitName, type Person } from './eventDetails';
import { dateLine } from './lanes';
import type { TimelineEvent } from './records';
import type { TimelineCalendar } from './storyCalendar';
import type { EventDetails } from './useEventDetails';

export const HOVER_REST_MS = 320;

// Portraits that failed to load are not tried again while the view shows; the view clears this
// when it opens.
const brokenPortraits = new Set<string>();
export const forgetBrokenPortraits = () => brokenPortraits.clear();

// Re-renders when the picture folder changes, so portraits load from the new one.
export function usePictureFolder(): number {
  const [version, setVersion] = useState(0);
  useEffect(() => on('images-dir-changed', () => setVersion((v) => v + 1)), []);
  return version;
}

export function PersonAvatar({ person, size }: { person: Person; size: number }) {
  const [, setFailed] = useState(0);
  const name = portraitName(person.portrait);
  const src = name && !brokenPortraits.has(name) ? displayAddress(name) : '';
  const style = { width: size, height: size, fontSize: Math.round(size * 0.42) };
  if (src) {
    return (
      <img
        className="tb-avatar"
        style={style}
        src={src}
        alt=""
        title={person.name}
        draggable={false}
        onError={() => {
          brokenPortraits.add(name!);
          setFailed((n) => n + 1);
        }}
      />
    );
  }
  return (
    <span className="tb-avatar tb-initials" title={person.name} style={{ ...style, background: person.colour }}>
      {initials(person.name)}
    </span>
  );
}

export interface HoverTarget {
  event: TimelineEvent;
  lane: { name: string; color: string } | null;
}

interface Shown extends HoverTarget {
  x: number;
  y: number;
}

// Times the rest of the pointer on an event: `rest` on entering and moving (the card stands by
// the place the rest began), `hide` on leaving, scrolling or dragging.
export function useHoverCard() {
  const [shown, setShown] = useState<Shown | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const showing = useRef(false);
  showing.current = shown !== null;
  const hide = useCallback(() => {
    window.clearTimeout(timer.current);
    timer.current = undefined;
    showing.current = false;
    setShown(null);
  }, []);
  const rest = useCallback((target: HoverTarget, x: number, y: number) => {
    if (showing.current) return;
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setShown({ ...target, x, y }), HOVER_REST_MS);
  }, []);
  useEffect(() => () => window.clearTimeout(timer.current), []);
  return { shown, rest, hide };
}

export function HoverCard({
  shown,
  details,
  unitLabel,
  calendar,
  clashFlagsShown,
}: {
  shown: Shown | null;
  details: EventDetails;
  unitLabel: string;
  calendar: TimelineCalendar;
  clashFlagsShown: boolean;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const [corner, setCorner] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!shown || !el) return setCorner(null);
    setCorner(hoverCardPlace({ x: shown.x, y: shown.y }, { width: el.offsetWidth, height: el.offsetHeight }, { width: window.innerWidth, height: window.innerHeight }));
  }, [shown]);
  if (!shown) return null;
  const { event, lane } = shown;
  const place = details.place(event);
  const people = details.people(event);
  const description = event.description.trim().slice(0, 240);
  const clash = clashFlagsShown ? details.clashes.get(event.id) : undefined;
  return (
    <div
      ref={ref}
      className="tb-hover-card"
      role="tooltip"
      style={corner ? { left: corner.left, top: corner.top } : { left: shown.x + 14, top: shown.y + 18, visibility: 'hidden' }}
    >
      <div className="tb-card-lane">
        <span className="timeline-dot" style={{ background: lane?.color ?? '#888' }} />
        {lane && <span>{lane.name}</span>}
      </div>
      <div className="tb-card-title">{event.title || 'Untitled'}</div>
      <div className="tb-card-date">{dateLine(event, unitLabel, calendar)}</div>
      {place && <div className="tb-card-place">{place}</div>}
      {people.length > 0 && (
        <ul className="tb-card-people">
          {people.map((person) => (
            <li key={person.id}>
              <PersonAvatar person={person} size={20} />
              <span className="tb-card-name">{person.name}</span>
              {person.age !== null && <span className="tb-card-age">{person.age}</span>}
            </li>
          ))}
        </ul>
      )}
      {description && <p className="tb-card-notes">{description}</p>}
      {clash && <p className="tb-card-clash">{clash}</p>}
    </div>
  );
}
