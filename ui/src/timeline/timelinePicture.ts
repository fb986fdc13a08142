// The timeline as a picture and an outline: the picture's description drawn from the board's
// layout, its own ruler ticks, the SVG text written from it, the outline of lanes and events, and
// the base name of exported files.
import type { BoardLayout } from './boardLayout';
import { DENSITY, keyToX } from './geometry';
import { dateLine, type Density, type Lane } from './lanes';
import { daysPerStep, formatKeyAsDate, granularityForStep, type TimelineCalendar } from './storyCalendar';
import type { EventDetails } from './useEventDetails';

export interface PictureTheme {
  background: string;
  text: string;
  muted: string;
  faint: string;
  border: string;
  gridline: string;
}

// The style variables the picture's colours come from, and the colour of each when one is unset.
export const THEME_VARIABLES: Record<keyof PictureTheme, [string, string]> = {
  background: ['--bg-panel', '#1a1a1a'],
  text: ['--text-primary', '#eeeeee'],
  muted: ['--text-muted', '#aaaaaa'],
  faint: ['--text-faint', '#777777'],
  border: ['--border-strong', '#444444'],
  gridline: ['--border-default', '#2a2a2a'],
};

export interface PictureTick {
  x: number;
  label: string;
}

export interface PictureMarker {
  label: string;
  labelX: number;
  row: number;
  startX: number;
  width: number | null;
  color: string;
}

export interface PictureLane {
  name: string;
  color: string;
  height: number;
  items: { title: string; x: number; row: number; barWidth: number | null }[];
  gaps: { row: number; x: number; text: string }[];
}

export interface TimelinePicture {
  title: string;
  subtitle: string;
  laneHeaderWidth: number;
  trackWidth: number;
  periodRows: number;
  rowHeight: number;
  ticks: PictureTick[];
  markers: PictureMarker[];
  lanes: PictureLane[];
  theme: PictureTheme;
}

const PICTURE_STEPS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000, 20000, 50000];
const PICTURE_TICK_CAP = 800;

// A tick at every multiple of a step of at least 90 px, labelled as a date where the calendar
// gives one.
export function pictureTicks(range: { min: number; max: number }, scale: number, calendar: TimelineCalendar, unitLabel: string): PictureTick[] {
  const n = PICTURE_STEPS.find((s) => s >= 90 / scale) ?? PICTURE_STEPS[PICTURE_STEPS.length - 1];
  const granularity = granularityForStep(daysPerStep(n, calendar));
  const ticks: PictureTick[] = [];
  for (let i = Math.ceil(range.min / n); ticks.length < PICTURE_TICK_CAP; i++) {
    const key = Math.round(i * n * 1000) / 1000 || 0;
    if (key > range.max) break;
    const label = formatKeyAsDate(key, calendar, granularity) ?? `${unitLabel.trim() || 'Day'} ${key}`;
    ticks.push({ x: keyToX(key, range, scale), label });
  }
  return ticks;
}

export function pictureSubtitle(plotlineFilterName: string | null, entryFilterName: string | null): string {
  return [plotlineFilterName !== null ? `Plotline: ${plotlineFilterName}` : '', entryFilterName !== null ? `With ${entryFilterName}` : '']
    .filter(Boolean)
    .join(' · ');
}

// The picture of a laid-out board.
export function describePicture(
  layout: BoardLayout,
  frame: { title: string; subtitle: string; laneHeaderWidth: number; density: Density; calendar: TimelineCalendar; unitLabel: string; theme: PictureTheme },
): TimelinePicture {
  return {
    title: frame.title,
    subtitle: frame.subtitle,
    laneHeaderWidth: frame.laneHeaderWidth,
    trackWidth: layout.track,
    periodRows: layout.periodRows,
    rowHeight: DENSITY[frame.density].rowHeight,
    ticks: pictureTicks(layout.range, layout.scale, frame.calendar, frame.unitLabel),
    markers: layout.periods.map((p) => ({
      label: p.marker.label,
      labelX: p.ranged ? (p.left + p.right) / 2 : p.left,
      row: p.row,
      startX: p.left,
      width: p.ranged ? p.right - p.left : null,
      color: p.marker.color,
    })),
    lanes: layout.lanes.map((l) => ({
      name: l.lane.name,
      color: l.lane.color,
      height: l.height,
      items: l.items.map((i) => ({ title: i.event.title || 'Untitled', x: i.x, row: i.row, barWidth: i.barWidth })),
      gaps: l.gaps,
    })),
    theme: frame.theme,
  };
}

// A text cut to `width` px at `perChar` px per character, ending in "…" when cut.
export function cutText(text: string, width: number, perChar: number): string {
  const n = Math.floor(width / perChar);
  if (width <= 0 || n <= 1) return '';
  const chars = [...text];
  return chars.length <= n ? text : `${chars.slice(0, n - 1).join('')}…`;
}

// The room for an event's title before the next event of its row.
export function titleRoom(item: { x: number; row: number; barWidth: number | null }, items: readonly { x: number; row: number }[]): number {
  let next = Infinity;
  for (const other of items) if (other.row === item.row && other.x > item.x && other.x < next) next = other.x;
  if (next === Infinity) return 200;
  const room = next - (item.x + (item.barWidth ?? 0)) - 14;
  return room < 18 ? 0 : Math.min(200, room);
}

const num = (v: number) => String(Math.round(v * 100) / 100 || 0);
const escapeXml = (text: string) =>
  text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]!);

export function pictureSize(picture: TimelinePicture): { width: number; height: number } {
  const ruler = 12 + 34 * picture.periodRows + 42;
  return {
    width: picture.laneHeaderWidth + picture.trackWidth + 40,
    height: 44 + ruler + picture.lanes.reduce((sum, l) => sum + l.height, 0) + 40,
  };
}

// A ruler label's width per character (11 px, semibold) and its least distance from the right edge.
const TICK_LABEL_CHAR = 6.8;
const TICK_LABEL_MARGIN = 6;

export function timelineSvg(picture: TimelinePicture): string {
  const t = picture.theme;
  const { width, height } = pictureSize(picture);
  const tickTop = 12 + 34 * picture.periodRows;
  const ruler = tickTop + 42;
  const x0 = 20 + picture.laneHeaderWidth;
  const out: string[] = [];
  const text = (x: number, y: number, attrs: string, body: string) => out.push(`<text x="${num(x)}" y="${num(y)}" ${attrs}>${escapeXml(body)}</text>`);
  const line = (x1: number, y1: number, x2: number, y2: number, attrs: string) =>
    out.push(`<line x1="${num(x1)}" y1="${num(y1)}" x2="${num(x2)}" y2="${num(y2)}" ${attrs}/>`);

  out.push(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${num(width)}" height="${num(height)}" viewBox="0 0 ${num(width)} ${num(height)}" font-family="Inter, Segoe UI, Helvetica, Arial, sans-serif">`,
  );
  out.push(`<rect x="0" y="0" width="${num(width)}" height="${num(height)}" fill="${escapeXml(t.background)}"/>`);
  text(20, 24, `font-size="17" font-weight="700" fill="${escapeXml(t.text)}"`, picture.title);
  if (picture.subtitle) text(20, 40, `font-size="11" fill="${escapeXml(t.muted)}"`, picture.subtitle);

  for (const m of picture.markers) {
    const colour = escapeXml(m.color);
    if (m.width !== null) {
      out.push(`<rect x="${num(x0 + m.startX)}" y="${num(44 + tickTop - 6)}" width="${num(m.width)}" height="4" fill="${colour}" opacity="0.55"/>`);
    }
    text(x0 + m.labelX, 44 + 12 + 34 * m.row + 12, `font-size="11" font-weight="600" fill="${colour}" text-anchor="middle"`, m.label);
  }
  for (const tick of picture.ticks) {
    // A label centred on a tick near the right edge would run off the picture: it ends at the
    // edge's margin instead.
    const tickLabel = (x: number, anchor: string) =>
      text(x, 44 + tickTop + 11, `font-size="11" font-weight="600" fill="${escapeXml(t.muted)}" text-anchor="${anchor}"`, tick.label);
    const lastX = width - TICK_LABEL_MARGIN;
    if (tick.x < 16) {
      // too close to the lane names for a label
    } else if (x0 + tick.x + (tick.label.length * TICK_LABEL_CHAR) / 2 > lastX) tickLabel(lastX, 'end');
    else tickLabel(x0 + tick.x, 'middle');
    line(x0 + tick.x, 44 + tickTop + 17, x0 + tick.x, 44 + tickTop + 25, `stroke="${escapeXml(t.border)}" stroke-width="1"`);
  }

  let top = 44 + ruler;
  for (const lane of picture.lanes) {
    const colour = escapeXml(lane.color);
    for (const tick of picture.ticks) line(x0 + tick.x, top, x0 + tick.x, top + lane.height, `stroke="${escapeXml(t.gridline)}" stroke-width="1"`);
    for (const m of picture.markers) {
      if (m.width === null) continue;
      out.push(`<rect x="${num(x0 + m.startX)}" y="${num(top)}" width="${num(m.width)}" height="${num(lane.height)}" fill="${escapeXml(m.color)}" opacity="0.07"/>`);
    }
    line(20, top, width - 20, top, `stroke="${escapeXml(t.border)}" stroke-width="1"`);
    out.push(`<circle cx="28" cy="${num(top + 12 + 6)}" r="5" fill="${colour}"/>`);
    text(40, top + 12 + 10, `font-size="12" font-weight="700" fill="${escapeXml(t.text)}"`, cutText(lane.name, picture.laneHeaderWidth - 26, 6.6));
    const axis = top + 12 + picture.rowHeight / 2;
    line(x0, axis, x0 + picture.trackWidth, axis, `stroke="${escapeXml(t.border)}" stroke-width="1" opacity="0.6"`);
    for (const g of lane.gaps) {
      text(x0 + g.x, top + 12 + g.row * picture.rowHeight - 4, `font-size="9.5" fill="${escapeXml(t.faint)}" text-anchor="middle"`, g.text);
    }
    for (const item of lane.items) {
      const y = top + 12 + item.row * picture.rowHeight + 6;
      if (item.barWidth !== null) {
        out.push(`<rect x="${num(x0 + item.x)}" y="${num(y - 5)}" width="${num(item.barWidth)}" height="10" rx="5" fill="${colour}"/>`);
      } else {
        out.push(`<circle cx="${num(x0 + item.x)}" cy="${num(y)}" r="5.5" fill="${colour}"/>`);
      }
      const title = cutText(item.title, titleRoom(item, lane.items), 6.2);
      if (title) text(x0 + item.x + 9, y + 4, `font-size="11" fill="${escapeXml(t.text)}"`, title);
    }
    top += lane.height;
  }
  line(20, top, width - 20, top, `stroke="${escapeXml(t.border)}" stroke-width="1"`);
  out.push('</svg>');
  return out.join('\n');
}

// The base of an exported file's name: the title with the characters no file name may hold
// replaced by "-", and " Timeline".
export function exportBaseName(title: string | null): string {
  return `${(title || 'Timeline').replace(/[\\/:*?"<>|]/g, '-')} Timeline`;
}

export interface OutlineEvent {
  title: string;
  date: string;
  gap: string;
  document: string;
  characters: string;
  notes: string;
}

export interface TimelineOutline {
  title: string;
  subtitle: string;
  plotlines: { name: string; events: OutlineEvent[] }[];
}

// Every lane of the grouping with its events, as the Word outline writes them.
export function timelineOutline(
  lanes: readonly Lane[],
  details: Pick<EventDetails, 'people' | 'place'>,
  frame: { title: string; subtitle: string; unitLabel: string; calendar: TimelineCalendar },
): TimelineOutline {
  return {
    title: frame.title,
    subtitle: frame.subtitle,
    plotlines: lanes.map((lane) => ({
      name: lane.name,
      events: lane.events.map((e) => ({
        title: e.title,
        date: e.story_date_label !== '' ? e.story_date_label : dateLine(e, frame.unitLabel, frame.calendar),
        gap: '',
        document: details.place(e) ?? '',
        characters: details
          .people(e)
          .map((p) => (p.age !== null ? `${p.name} (${p.age})` : p.name))
          .join(', '),
        notes: e.description,
      })),
    })),
  };
}
