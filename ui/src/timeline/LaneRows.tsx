// The lanes as plain rows: each lane's header and its events in story order. The view shows them
// where no board of its own draws the lanes.
import { useImperativeHandle } from 'react';
import type { BoardProps } from './boardProps';
import { dateLine } from './lanes';

export function LaneRows(p: BoardProps) {
  useImperativeHandle(p.handle, () => ({ zoom: (factor) => p.setScale(p.scale * factor), fit: () => {} }), [p]);
  return (
    <div className="timeline-lanes">
      {p.lanes.map((lane) => (
        <div
          key={lane.id}
          className={`timeline-lane${p.filtering && !lane.events.some(p.matches) ? ' timeline-dimmed' : ''}${p.laneRowClass(lane.id)}`}
          data-lane-row={lane.id}
          data-lane-kind={lane.kind}
        >
          {p.laneHeader(lane)}
          <div className="timeline-track">
            {lane.events.map((e) => (
              <button
                key={e.id}
                type="button"
                className={`timeline-event${p.flashId === e.id ? ' timeline-flash' : ''}${p.filtering && !p.matches(e) ? ' timeline-dimmed' : ''}`}
                data-event-id={e.id}
                title={dateLine(e, p.unitLabel, p.calendar)}
                onClick={() => p.openEvent(e)}
              >
                {e.title}
              </button>
            ))}
          </div>
        </div>
      ))}
    </div>
  );
}
