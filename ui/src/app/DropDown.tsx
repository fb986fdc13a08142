// The drop-down of the interface's forms: a button showing the chosen choice (with its colour as a
// dot) or the placeholder, and a list of the choices under it. The keyboard stays on the button:
// Arrow Down, Arrow Up, Enter or Space open the list, the arrows move the highlight, Enter picks,
// Escape and Tab close it. There is no choice of its own for "none": a caller that wants one
// offers a clear button beside it.
import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { createPortal } from 'react-dom';
import './dropDown.css';

export interface DropDownChoice {
  id: string;
  label: string;
  // A CSS colour drawn as a dot before the label.
  colour?: string;
}

export interface DropDownProps {
  choices: readonly DropDownChoice[];
  // The chosen id; one that is not among the choices shows the placeholder.
  value: string | null;
  placeholder: string;
  onPick: (id: string) => void;
  // The button's accessible name.
  label: string;
  disabled?: boolean;
  className?: string;
}

// The gap between the button and its list.
const GAP = 4;

interface Place {
  left: number;
  top: number;
  minWidth: number;
}

export function DropDown({ choices, value, placeholder, onPick, label, disabled, className }: DropDownProps) {
  const [open, setOpen] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const [place, setPlace] = useState<Place | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const listId = useId();
  const chosen = choices.find((c) => c.id === value) ?? null;

  const show = () => {
    if (disabled) return;
    setHighlight(Math.max(0, choices.findIndex((c) => c.id === value)));
    setPlace(null);
    setOpen(true);
  };
  const pick = (choice: DropDownChoice) => {
    setOpen(false);
    onPick(choice.id);
  };

  // Under the button, at least as wide; above it when it would pass the window's bottom.
  useLayoutEffect(() => {
    if (!open || !button.current || !list.current) return;
    const box = button.current.getBoundingClientRect();
    const height = list.current.offsetHeight;
    const below = box.bottom + GAP;
    const top = below + height <= window.innerHeight ? below : Math.max(0, box.top - GAP - height);
    setPlace({ left: box.left, top, minWidth: box.width });
  }, [open, choices.length]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node;
      if (button.current?.contains(target) || list.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [open]);

  useEffect(() => {
    if (open) list.current?.querySelector('[data-highlighted="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [open, highlight]);

  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (!open) {
      if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(event.key)) {
        event.preventDefault();
        show();
      }
      return;
    }
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (choices.length > 0) setHighlight((h) => (h + (event.key === 'ArrowDown' ? 1 : -1) + choices.length) % choices.length);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (choices[highlight]) pick(choices[highlight]);
    } else if (event.key === 'Escape') {
      // Closes the list only, not the dialog around it.
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
    } else if (event.key === 'Tab') setOpen(false);
  };

  return (
    <>
      <button
        ref={button}
        type="button"
        className={`drop-down${className ? ` ${className}` : ''}`}
        aria-label={label}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        value={chosen?.id ?? ''}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : show())}
        onKeyDown={onKeyDown}
      >
        {chosen?.colour && <span className="drop-down-dot" style={{ backgroundColor: chosen.colour }} />}
        <span className={chosen ? 'drop-down-text' : 'drop-down-text drop-down-placeholder'}>{chosen?.label ?? placeholder}</span>
        <span className="drop-down-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {open &&
        createPortal(
          <div
            ref={list}
            id={listId}
            role="listbox"
            aria-label={label}
            className="drop-down-list"
            style={place ? { left: place.left, top: place.top, minWidth: place.minWidth } : { visibility: 'hidden' }}
          >
            {choices.length === 0 && <div className="drop-down-empty">No options available</div>}
            {choices.map((c, i) => (
              <div
                key={c.id}
                role="option"
                aria-selected={c.id === value}
                data-highlighted={i === highlight}
                className="drop-down-option"
                onPointerEnter={() => setHighlight(i)}
                // The focus stays on the button.
                onPointerDown={(e) => e.preventDefault()}
                onClick={() => pick(c)}
              >
                {c.colour && <span className="drop-down-dot" style={{ backgroundColor: c.colour }} />}
                {c.label}
              </div>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}
