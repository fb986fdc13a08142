// `TourHelpButton`: the small "?" that offers the guided tour of one area of the window; the
// workspace runs the tour it names.
import { emit } from './events';

export function TourHelpButton({ tour, label }: { tour: string; label: string }) {
  return (
    <button
      type="button"
      className="tour-help-button"
      title={`Show me around the ${label}`}
      aria-label={`Show me around the ${label}`}
      onClick={() => emit('start-area-tour', { tour })}
    >
      ?
    </button>
  );
}

// The offer at the top of a view: a line and a button that starts the view's tour.
export function ViewTourOffer({ tour, label }: { tour: string; label: string }) {
  return (
    <div className="view-tour-offer" role="note">
      <span>New to the {label}?</span>
      <button type="button" className="view-tour-offer-button" onClick={() => emit('start-area-tour', { tour })}>
        Show me around
      </button>
    </div>
  );
}
