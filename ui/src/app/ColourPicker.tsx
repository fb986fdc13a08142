// A colour picker: a button painted in the colour that opens a floating panel, or the panel
// standing inline; the panel has a saturation-and-value square, a hue strip, a preview and a
// "#rrggbb" field.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { createPortal } from 'react-dom';
import { hexToHsv, hsvToHex, isHexColour, type Hsv } from './colour';

const PANEL_WIDTH = 220;
const PANEL_HEIGHT = 272;

export interface ColourPickerProps {
  value?: string;
  className?: string;
  inline?: boolean;
  onChange: (value: string) => void;
}

function Panel({ value, onChange, style, panelRef }: {
  value: string;
  onChange: (value: string) => void;
  style?: React.CSSProperties;
  panelRef?: React.Ref<HTMLDivElement>;
}) {
  const [hsv, setHsv] = useState<Hsv>(() => (isHexColour(value) ? hexToHsv(value) : { h: 0, s: 0, v: 0 }));
  const [text, setText] = useState(value);
  const lastSent = useRef(value);

  // A value changed from outside is shown; one this panel sent keeps the panel's own hue.
  useEffect(() => {
    if (value === lastSent.current) return;
    lastSent.current = value;
    if (isHexColour(value)) setHsv(hexToHsv(value));
    setText(value);
  }, [value]);

  const send = (next: Hsv) => {
    setHsv(next);
    const hex = hsvToHex(next);
    setText(hex);
    lastSent.current = hex;
    onChange(hex);
  };

  const drag = (read: (x: number, y: number) => Hsv) => (event: ReactPointerEvent<HTMLDivElement>) => {
    const target = event.currentTarget;
    target.setPointerCapture(event.pointerId);
    const apply = (e: { clientX: number; clientY: number }) => {
      const box = target.getBoundingClientRect();
      const x = Math.min(Math.max((e.clientX - box.left) / box.width, 0), 1);
      const y = Math.min(Math.max((e.clientY - box.top) / box.height, 0), 1);
      send(read(x, y));
    };
    apply(event);
    const move = (e: PointerEvent) => apply(e);
    const up = () => {
      target.removeEventListener('pointermove', move);
      target.removeEventListener('pointerup', up);
    };
    target.addEventListener('pointermove', move);
    target.addEventListener('pointerup', up);
  };

  return (
    <div className="colour-panel" ref={panelRef} style={style}>
      <div
        className="colour-square"
        style={{ backgroundColor: hsvToHex({ h: hsv.h, s: 100, v: 100 }) }}
        onPointerDown={drag((x, y) => ({ h: hsv.h, s: x * 100, v: (1 - y) * 100 }))}
      >
        <span className="colour-handle" style={{ left: `${hsv.s}%`, top: `${100 - hsv.v}%` }} />
      </div>
      <div className="colour-hue" onPointerDown={drag((x) => ({ ...hsv, h: x * 360 }))}>
        <span className="colour-handle" style={{ left: `${(hsv.h / 360) * 100}%` }} />
      </div>
      <div className="colour-row">
        <span className="colour-preview" style={{ backgroundColor: hsvToHex(hsv) }} />
        <input
          value={text}
          placeholder="#rrggbb"
          maxLength={7}
          spellCheck={false}
          onChange={(e) => {
            const typed = e.target.value;
            setText(typed);
            if (isHexColour(typed)) {
              setHsv(hexToHsv(typed));
              lastSent.current = typed;
              onChange(typed);
            }
          }}
        />
      </div>
    </div>
  );
}

export function ColourPicker({ value = '#000000', className, inline = false, onChange }: ColourPickerProps) {
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ left: 0, top: 0 });
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (!open || !button.current) return;
    const box = button.current.getBoundingClientRect();
    const left = Math.min(box.left, window.innerWidth - 8 - PANEL_WIDTH);
    const below = box.bottom + 6;
    const top = below + PANEL_HEIGHT <= window.innerHeight ? below : box.top - 6 - PANEL_HEIGHT;
    setPlace({ left, top });
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      const target = event.target as Node;
      if (button.current?.contains(target) || panel.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [open]);

  if (inline) {
    return (
      <div className={className}>
        <Panel value={value} onChange={onChange} />
      </div>
    );
  }
  return (
    <>
      <button
        ref={button}
        type="button"
        aria-label="Pick color"
        className={`colour-button${className ? ` ${className}` : ''}`}
        style={{ backgroundColor: value }}
        onClick={() => setOpen((o) => !o)}
      />
      {open &&
        createPortal(
          <Panel
            value={value}
            onChange={onChange}
            panelRef={panel}
            style={{ position: 'fixed', left: place.left, top: place.top, width: PANEL_WIDTH, height: PANEL_HEIGHT }}
          />,
          document.body,
        )}
    </>
  );
}
