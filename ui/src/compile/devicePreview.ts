// What the device preview works from: the devices it imitates, the shape of their screens and
// the page label.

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

// After an edit the preview waits for the autosave to have written the text it reads back.
export const FOLLOW_EDIT_MS = 1000;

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
