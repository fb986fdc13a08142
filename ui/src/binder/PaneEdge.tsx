// The widths of the binder and the inspector: the author drags the edge between a pane and the
// editor, the pane follows live, and on release a changed width is kept in the settings
// ("binder_width", "inspector_width"; 0 leaves the pane at its own width).
import { useRef, type CSSProperties } from 'react';
import { saveSettings, settingsStore, updateSettings, useSettings } from '../settings/settingsStore';

export type Pane = 'binder' | 'inspector';

const KEY = { binder: 'binder_width', inspector: 'inspector_width' } as const;
const MIN_WIDTH = 180;

// A pane's width for the setting: never below 180 pixels nor above half the window.
export function paneWidth(wanted: number, windowWidth: number): number {
  return Math.round(Math.max(MIN_WIDTH, Math.min(wanted, Math.max(MIN_WIDTH, windowWidth / 2))));
}

// The workspace's style: the kept widths as the panes' CSS variables.
export function usePaneWidths(): CSSProperties {
  const binder = useSettings((s) => s.binder_width);
  const inspector = useSettings((s) => s.inspector_width);
  const style: Record<string, string> = {};
  if (binder > 0) style['--binder-width'] = `${binder}px`;
  if (inspector > 0) style['--inspector-width'] = `${inspector}px`;
  return style as CSSProperties;
}

export function PaneEdge({ pane }: { pane: Pane }) {
  const start = useRef<{ x: number; width: number; kept: number } | null>(null);
  const label = pane === 'binder' ? 'Resize binder' : 'Resize inspector';
  return (
    <div
      className={`pane-edge pane-edge-${pane}`}
      role="separator"
      aria-orientation="vertical"
      aria-label={label}
      title={label}
      onPointerDown={(e) => {
        const element = document.querySelector<HTMLElement>(pane === 'binder' ? '.workspace-body > .binder' : '.workspace-body > .inspector');
        if (!element) return;
        // The width as the style sets it, without the pane's padding and border.
        start.current = { x: e.clientX, width: parseFloat(getComputedStyle(element).width), kept: settingsStore.getState()[KEY[pane]] };
        e.currentTarget.setPointerCapture?.(e.pointerId);
        e.preventDefault();
      }}
      onPointerMove={(e) => {
        const began = start.current;
        if (!began) return;
        const moved = pane === 'binder' ? e.clientX - began.x : began.x - e.clientX;
        updateSettings({ [KEY[pane]]: paneWidth(began.width + moved, window.innerWidth) });
      }}
      onPointerUp={() => {
        const began = start.current;
        start.current = null;
        if (began && settingsStore.getState()[KEY[pane]] !== began.kept) {
          void saveSettings().catch((error) => console.error('Saving the pane width failed:', error));
        }
      }}
    />
  );
}
