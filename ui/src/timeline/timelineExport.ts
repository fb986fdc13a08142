// The timeline's three exports: the board laid out afresh and written as an SVG picture, the
// picture rasterised at twice its size into PNG bytes for the image and the PDF, and the outline
// of lanes and events for the Word document.
import { getProjectDisplayTitle } from '../app/appState';
import { layoutBoard } from './boardLayout';
import { timelineCommands } from './commands';
import type { ExportRequest } from './exportMenu';
import { notesLine, visibleWidth } from './geometry';
import { dateLine } from './lanes';
import { measureText } from './textWidth';
import {
  describePicture,
  exportBaseName,
  pictureSize,
  pictureSubtitle,
  THEME_VARIABLES,
  timelineOutline,
  timelineSvg,
  type PictureTheme,
} from './timelinePicture';

export const RENDER_FAILED = 'Could not render the timeline image.';

function theme(): PictureTheme {
  const style = getComputedStyle(document.documentElement);
  const out = {} as PictureTheme;
  for (const [key, [variable, fallback]] of Object.entries(THEME_VARIABLES)) {
    out[key as keyof PictureTheme] = style.getPropertyValue(variable).trim() || fallback;
  }
  return out;
}

const titleOf = () => getProjectDisplayTitle() || 'Timeline';

// The picture of the time board as the request describes it, whichever view shows.
export function pictureOf(request: ExportRequest): { svg: string; width: number; height: number } {
  const { details, density, calendar, unitLabel } = request;
  const layout = layoutBoard({
    lanes: request.lanes,
    visible: request.visible,
    markers: request.markers,
    scale: request.scale,
    visibleWidth: visibleWidth(request.boardWidth, request.nameColumn),
    density,
    calendar,
    unitLabel,
    laneHeights: request.laneHeights,
    labelParts: (e) => ({
      title: e.title,
      dateLine: dateLine(e, unitLabel, calendar),
      notes: notesLine(e.description),
      people: details.people(e).length,
      readingBadge: request.readingOrderShown && details.readingNumber(e) !== null,
      clashSign: request.clashFlagsShown && details.clashes.has(e.id),
    }),
    measure: measureText,
  });
  const picture = describePicture(layout, {
    title: titleOf(),
    subtitle: pictureSubtitle(request.plotlineFilterName, request.entryFilterName),
    laneHeaderWidth: request.nameColumn,
    density,
    calendar,
    unitLabel,
    theme: theme(),
  });
  return { svg: timelineSvg(picture), ...pictureSize(picture) };
}

// The SVG drawn on a canvas at twice its size and encoded as PNG.
export async function rasterise(svg: string, width: number, height: number): Promise<Uint8Array> {
  const address = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml;charset=utf-8' }));
  try {
    const image = new Image();
    await new Promise<void>((resolve, reject) => {
      image.onload = () => resolve();
      image.onerror = () => reject(new Error(RENDER_FAILED));
      image.src = address;
    });
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(width * 2));
    canvas.height = Math.max(1, Math.round(height * 2));
    const context = canvas.getContext('2d');
    if (!context) throw new Error(RENDER_FAILED);
    context.scale(2, 2);
    context.drawImage(image, 0, 0, width, height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (!blob) throw new Error(RENDER_FAILED);
    return new Uint8Array(await blob.arrayBuffer());
  } catch {
    throw new Error(RENDER_FAILED);
  } finally {
    URL.revokeObjectURL(address);
  }
}

async function png(request: ExportRequest): Promise<Uint8Array> {
  const { svg, width, height } = pictureOf(request);
  return rasterise(svg, width, height);
}

export const exportPng = async (request: ExportRequest) => timelineCommands.exportTimelinePng(await png(request), exportBaseName(titleOf()));
export const exportPdf = async (request: ExportRequest) => timelineCommands.exportTimelinePdf(await png(request), exportBaseName(titleOf()));
export const exportOutline = (request: ExportRequest) =>
  timelineCommands.exportTimelineOutlineDocx(
    timelineOutline(request.lanes, request.details, {
      title: titleOf(),
      subtitle: pictureSubtitle(request.plotlineFilterName, request.entryFilterName),
      unitLabel: request.unitLabel,
      calendar: request.calendar,
    }),
    exportBaseName(titleOf()),
  );
