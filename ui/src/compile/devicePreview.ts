// What the device preview works from: the devices it imitates, their screens and reading margins,
// the device kept for each book, when it asks again, and the page label.
import { autosaveDelay } from '../editor/autosave';

export type PreviewDevice = 'kindle' | 'iphone' | 'ipad' | 'print';

export interface DeviceSpec {
  id: PreviewDevice;
  label: string;
  // The screen in CSS pixels, as the device lays a page out.
  width: number;
  height: number;
  // The margin its reading view keeps around the text, in the same pixels.
  margin: number;
}

// The devices in the order the menu lists them. Print shows pages of its own (a 6 × 9 inch page).
export const PREVIEW_DEVICES: readonly DeviceSpec[] = [
  { id: 'kindle', label: 'Kindle', width: 536, height: 724, margin: 32 },
  { id: 'iphone', label: 'iPhone', width: 390, height: 844, margin: 20 },
  { id: 'ipad', label: 'iPad', width: 820, height: 1180, margin: 56 },
  { id: 'print', label: 'Print', width: 576, height: 864, margin: 0 },
];

// The widest screen fills the preview; the others keep their size beside it.
const WIDEST = Math.max(...PREVIEW_DEVICES.filter((d) => d.id !== 'print').map((d) => d.width));

export function deviceSpec(device: PreviewDevice): DeviceSpec {
  return PREVIEW_DEVICES.find((d) => d.id === device) ?? PREVIEW_DEVICES[0];
}

export function deviceLabel(device: PreviewDevice): string {
  return deviceSpec(device).label;
}

// The share of the preview's width that a device's frame takes.
export function frameShare(device: PreviewDevice): number {
  return deviceSpec(device).width / WIDEST;
}

// The mark put at the end of the reader's text: the page it stands on is the last.
export const END_MARK = 'data-tavlen-end';

// The reader's text laid out in pages of the device's screen, as a reading system lays out a
// chapter: columns of the screen's height, each the screen's width less its margins, side by side,
// so that the page n shows at n times the screen's width. Pictures fit inside a page.
export function asPages(html: string, device: PreviewDevice): string {
  const { width, height, margin } = deviceSpec(device);
  const style =
    '<style>' +
    `html { margin: 0 !important; padding: 0 !important; width: ${width}px !important; height: ${height}px !important; overflow: hidden !important; }` +
    `body { margin: 0 !important; box-sizing: border-box !important; width: ${width}px !important; height: ${height}px !important;` +
    ` padding: ${margin}px !important; column-width: ${width - 2 * margin}px !important; column-gap: ${2 * margin}px !important;` +
    ' column-fill: auto !important; overflow: visible !important; }' +
    `img, svg, video { max-width: 100% !important; max-height: ${height - 2 * margin}px !important; object-fit: contain; break-inside: avoid; }` +
    '</style>';
  const end = `<span ${END_MARK}=""></span>`;
  const head = html.search(/<\/head>/i);
  const withStyle = head >= 0 ? html.slice(0, head) + style + html.slice(head) : style + html;
  const bodyEnd = withStyle.toLowerCase().lastIndexOf('</body>');
  return bodyEnd >= 0 ? withStyle.slice(0, bodyEnd) + end + withStyle.slice(bodyEnd) : withStyle + end;
}

// The page that shows a point of the laid-out text, by its distance from the first page's left.
export function pageAt(left: number, device: PreviewDevice): number {
  return Math.max(0, Math.floor(left / deviceSpec(device).width));
}

// The device chosen last for a book, kept in the window's storage under the book's path; Kindle
// until one is chosen.
const DEVICE_KEY = 'tavlen.preview.device:';

export function keptDevice(bookPath: string | null, storage: Storage | undefined = globalThis.localStorage): PreviewDevice {
  try {
    const kept = bookPath ? storage?.getItem(DEVICE_KEY + bookPath) : null;
    return PREVIEW_DEVICES.find((d) => d.id === kept)?.id ?? 'kindle';
  } catch {
    return 'kindle';
  }
}

export function keepDevice(bookPath: string | null, device: PreviewDevice, storage: Storage | undefined = globalThis.localStorage): void {
  if (!bookPath) return;
  try {
    storage?.setItem(DEVICE_KEY + bookPath, device);
  } catch {
    // The choice holds while the preview shows.
  }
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
