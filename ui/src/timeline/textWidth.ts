// The widths of the time board's texts, measured once per text on a drawing context in the body's
// font, or at 6.8 px per character where no drawing context exists.

export type TextKind = 'title' | 'detail' | 'major' | 'minor' | 'period';

export type Measure = (text: string, kind: TextKind) => number;

const FONTS: Record<TextKind, string> = {
  title: '600 12.5px',
  detail: '400 11.5px',
  major: '700 12px',
  minor: '400 11px',
  period: '600 11px',
};

export const FALLBACK_PX_PER_CHAR = 6.8;

export const fallbackMeasure: Measure = (text) => [...text].length * FALLBACK_PX_PER_CHAR;

let context: CanvasRenderingContext2D | null | undefined;
let family = '';
const cache = new Map<string, number>();

function drawingContext(): CanvasRenderingContext2D | null {
  if (context !== undefined) return context;
  try {
    const canvas = typeof document === 'undefined' ? null : document.createElement('canvas');
    const made = canvas?.getContext?.('2d') ?? null;
    context = made && typeof made.measureText === 'function' ? made : null;
    family = typeof document !== 'undefined' && document.body ? getComputedStyle(document.body).fontFamily || 'sans-serif' : 'sans-serif';
  } catch {
    context = null;
  }
  return context;
}

export const measureText: Measure = (text, kind) => {
  const key = `${kind}\u0000${text}`;
  const known = cache.get(key);
  if (known !== undefined) return known;
  const ctx = drawingContext();
  let width: number;
  if (ctx) {
    ctx.font = `${FONTS[kind]} ${family}`;
    width = ctx.measureText(text).width;
    if (!Number.isFinite(width)) width = fallbackMeasure(text, kind);
  } else {
    width = fallbackMeasure(text, kind);
  }
  cache.set(key, width);
  return width;
};
