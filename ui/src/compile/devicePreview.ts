// What the device preview works from: the devices it imitates, the shape of their screens, when
// it asks again, and the page label.
import { autosaveDelay } from '../editor/autosave';

export type PreviewDevice = 'kindle' | 'iphone' | 'ipad' | 'print';

// The devices in the order the menu lists them, with their screens' width over height.
export const PREVIEW_DEVICES: readonly { id: PreviewDevice; label: string; aspect: number }[] = [
  { id: 'kindle', label: 'Kindle', aspect: 1072 / 1448 },
  { id: 'iphone', label: 'iPhone', aspect: 390 / 844 },
  { id: 'ipad', label: 'iPad', aspect: 820 / 1180 },
  { id: 'print', label: 'Print', aspect: 6 / 9 },
];

export function deviceLabel(device: PreviewDevice): string {
  return PREVIEW_DEVICES.find((d) => d.id === device)?.label ?? device;
}

export function deviceAspect(device: PreviewDevice): number {
  return PREVIEW_DEVICES.find((d) => d.id === device)?.aspect ?? 1;
}

// The nested preview stops after this many words, at the end of a chapter.
export const NESTED_WORD_LIMIT = 30000;

// After an edit the preview waits for the autosave to have written the text it reads back: the
// autosave delay, then a margin for the save itself.
export const FOLLOW_MARGIN_MS = 500;

export function followEditMs(autosaveIntervalMs: number): number {
  return autosaveDelay(autosaveIntervalMs) + FOLLOW_MARGIN_MS;
}

// What of the binder a preview shows besides the texts: titles, kinds, places in the book, the
// heading switch and what the export leaves out. Chapter numbers come from the whole book, so every
// document counts.
export interface OutlineDoc {
  id: string;
  name?: string;
  doc_type?: string;
  parent_id?: string | null;
  position?: number;
  show_heading?: unknown;
  excluded_from_compile?: unknown;
}

export function outlineKey(docs: readonly OutlineDoc[]): string {
  return JSON.stringify(
    docs.map((d) => [d.id, d.name ?? '', d.doc_type ?? '', d.parent_id ?? null, d.position ?? 0, d.show_heading ?? null, d.excluded_from_compile ?? null]),
  );
}

export function pageLabel(index: number, count: number): string {
  return count > 0 ? `Page ${index + 1} of ${count}` : '';
}

// An SVG page as a picture address: shown in an <img>, nothing in it runs or links.
export function svgPageSource(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

// The index of the page whose top is the last one at or above a third of the way down the view.
export function pageInView(pageTops: readonly number[], scrollTop: number, viewHeight: number): number {
  const line = scrollTop + viewHeight / 3;
  let index = 0;
  pageTops.forEach((top, i) => {
    if (top <= line) index = i;
  });
  return index;
}
