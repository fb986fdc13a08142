// The header's "Find an event" box: at most eight ranked events while it has focus, picked with the
// arrows and Enter or a press.
import { useMemo, useState } from 'react';
import { dateLine, NONE_LANE_COLOUR, searchEvents, type Lane } from './lanes';
import type { TimelineEvent } from './records';
import type { TimelineCalendar } from './storyCalendar';

export function EventSearch({
  events,
  laneOf,
  unitLabel,
  calendar,
  onPick,
}: {
  events: TimelineEvent[];
  laneOf: Map<string, Lane>;
  unitLabel: string;
  calendar: TimelineCalendar;
  onPick: (e: TimelineEvent) => void;
}) {
  const [text, setText] = useState('');
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const results = useMemo(() => searchEvents(events, text), [events, text]);
  const showing = open && text.trim() !== '';
  const pick = (e: TimelineEvent) => {
    setText('');
    setHighlight(0);
    onPick(e);
  };
  return (
    <div className="timeline-search">
      <input
        type="search"
        placeholder="Find an event"
        aria-label="Find an event"
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          setHighlight(0);
          setOpen(true);
        }}
        onFocus={() => setOpen(true)}
        onBlur={() => window.setTimeout(() => setOpen(false), 150)}
        onKeyDown={(e) => {
          if (!showing) return;
          if (e.key === 'ArrowDown' && results.length) {
            e.preventDefault();
            setHighlight((h) => (h + 1) % results.length);
          } else if (e.key === 'ArrowUp' && results.length) {
            e.preventDefault();
            setHighlight((h) => (h - 1 + results.length) % results.length);
          } else if (e.key === 'Enter' && results[highlight]) {
            e.preventDefault();
            pick(results[highlight]);
          } else if (e.key === 'Escape') {
            setOpen(false);
            e.currentTarget.blur();
          }
        }}
      />
      {showing && (
        <ul className="timeline-search-results" role="listbox">
          {results.length === 0 && <li className="timeline-search-none">{`No event matches “${text.trim()}”.`}</li>}
          {results.map((e, i) => (
            <li
              key={e.id}
              role="option"
              aria-selected={i === highlight}
              onMouseDown={(ev) => {
                ev.preventDefault();
                pick(e);
              }}
            >
              <span className="timeline-dot" style={{ background: laneOf.get(e.id)?.color ?? NONE_LANE_COLOUR }} />
              <span className="timeline-search-title">{e.title}</span>
              <span className="timeline-search-date">{dateLine(e, unitLabel, calendar)}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
