// The community board on the home screen: the hourly writing sprint and the next events of the
// sharing service, folded to one button or open.
import { useEffect, useState } from 'react';
import { editorCommands } from '../editor/commands';
import { world } from '../app/world';
import { clockTime, decorateLink, eventTiming, sprintAt, upcomingEvents, type WorldEvent } from './worldBoard';
import { worldEvents } from './worldEvents';
import './world.css';

const COLLAPSED_KEY = 'tavlen.world.collapsed';
const TICK_MS = 10_000;

// Every link of the board and the card opens in the system's browser; a failure is only logged.
export function openWorldLink(address: string): void {
  editorCommands.openExternalUrl(decorateLink(address)).catch((error) => console.error('open_external_url:', error));
}

function storedCollapsed(): boolean {
  try {
    return globalThis.localStorage?.getItem(COLLAPSED_KEY) === '1';
  } catch {
    return false;
  }
}

function storeCollapsed(collapsed: boolean): void {
  try {
    globalThis.localStorage?.setItem(COLLAPSED_KEY, collapsed ? '1' : '0');
  } catch {
    // storage that cannot be written is ignored
  }
}

export function WorldBoard() {
  return world.on ? <Board /> : null;
}

function Board() {
  const [collapsed, setCollapsed] = useState(storedCollapsed);
  const [now, setNow] = useState(() => Date.now());
  const [events, setEvents] = useState<WorldEvent[]>(() => worldEvents.cached());

  useEffect(() => {
    let live = true;
    const refresh = () => {
      const time = Date.now();
      setNow(time);
      void worldEvents.events(time).then((found) => live && setEvents(found));
    };
    refresh();
    const timer = setInterval(refresh, TICK_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, []);

  const fold = (value: boolean) => {
    setCollapsed(value);
    storeCollapsed(value);
  };
  const sprint = sprintAt(now);

  if (collapsed) {
    return (
      <button type="button" className="world-board world-board-folded" aria-label="Show Tavlen World" onClick={() => fold(false)}>
        Tavlen World · {sprint.on ? `sprint on now, ${sprint.minutes} min left` : `next sprint in ${sprint.minutes} min`}
      </button>
    );
  }
  const upcoming = upcomingEvents(events, now);
  return (
    <section className="world-board" aria-label="Tavlen World">
      <header className="world-board-header">
        <div>
          <h2>Tavlen World</h2>
          <p>Write alongside other authors. Free for Tavlen owners.</p>
        </div>
        <button type="button" className="world-board-fold" aria-label="Fold Tavlen World" onClick={() => fold(true)}>
          Fold
        </button>
      </header>
      <button type="button" className="world-board-row world-board-sprint" data-on={sprint.on ? 'true' : 'false'} onClick={() => openWorldLink(world.community)}>
        <span className="world-board-title">{sprint.on ? 'Writing sprint' : 'Next sprint'}</span>
        <span className="world-board-time">{clockTime(sprint.start)}</span>
        <span className="world-board-when">{sprint.on ? `On now, ${sprint.minutes} min left` : `Starts in ${sprint.minutes} min`}</span>
      </button>
      {upcoming.length > 0 ? (
        upcoming.map((event) => (
          <button type="button" key={event.id} className="world-board-row world-board-event" onClick={() => openWorldLink(event.url)}>
            <span className="world-board-title">{event.title}</span>
            <span className="world-board-when">
              {eventTiming(event, now)}
              {event.place && ` · ${event.place}`}
            </span>
          </button>
        ))
      ) : (
        <p className="world-board-places">Lounge · Writing Hall · Library · Circles</p>
      )}
      <button type="button" className="world-board-go" onClick={() => openWorldLink(world.community)}>
        Go to Tavlen World
      </button>
    </section>
  );
}
