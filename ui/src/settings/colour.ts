// Colour arithmetic of the theme engine: WCAG contrast, tonal palettes in the hue–chroma–tone
// space, and the searches along a palette that find a tone meeting a contrast target.
import { Hct } from '@material/material-color-utilities';

// A tonal palette: every tone of one hue and chroma (chroma lowered where sRGB cannot reach it).
export interface Palette {
  hue: number;
  chroma: number;
}

const VALID_COLOUR = /^#[0-9a-fA-F]{6}$/;

// "#" followed by exactly six hexadecimal digits, either case.
export function isValidColour(value: unknown): value is string {
  return typeof value === 'string' && VALID_COLOUR.test(value);
}

function channels(colour: string): [number, number, number] {
  const n = parseInt(colour.slice(1), 16);
  return [(n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff];
}

function toHex(argb: number): string {
  return '#' + (argb & 0xffffff).toString(16).padStart(6, '0');
}

function hctOf(colour: string): Hct {
  return Hct.fromInt(0xff000000 | parseInt(colour.slice(1), 16));
}

// WCAG 2 relative luminance.
export function luminance(colour: string): number {
  const [r, g, b] = channels(colour).map((value) => {
    const c = value / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export function contrastRatio(x: string, y: string): number {
  const a = luminance(x);
  const b = luminance(y);
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// Dark when white text reads at least as well on it as black text; a tie counts as dark.
export function isDarkColour(colour: string): boolean {
  return contrastRatio('#ffffff', colour) >= contrastRatio('#000000', colour);
}

// The preferred colour for text on `bg` where it reaches 4.5:1 there; otherwise black or white,
// whichever reads better.
export function readableOn(bg: string, preferred: string): string {
  if (contrastRatio(preferred, bg) >= 4.5) return preferred;
  return isDarkColour(bg) ? '#ffffff' : '#000000';
}

export function hueOf(colour: string): number {
  return hctOf(colour).hue;
}

export function chromaOf(colour: string): number {
  return hctOf(colour).chroma;
}

export function toneOf(colour: string): number {
  return hctOf(colour).tone;
}

export function palette(hue: number, chroma: number): Palette {
  return { hue, chroma };
}

// The palette of a colour's hue at its own chroma, or at the chroma given.
export function paletteOf(colour: string, chroma?: number): Palette {
  const hct = hctOf(colour);
  return { hue: hct.hue, chroma: chroma ?? hct.chroma };
}

// The colour of tone t (0..100) in a palette, in lower-case "#rrggbb".
export function tone(p: Palette, t: number): string {
  return toHex(Hct.from(p.hue, p.chroma, t).toInt());
}

export function clampTone(t: number): number {
  return Math.min(100, Math.max(0, Math.round(t)));
}

// The first colour of the palette, from tone `start` and moving away from `bg` in steps of 2
// (up to 100 on a dark background, down to 0 on a light one), whose contrast with `bg` reaches
// `target`; white or black when no tone does.
export function firstToneMeeting(p: Palette, bg: string, target: number, start: number): string {
  const meets = (t: number) => {
    const colour = tone(p, t);
    return contrastRatio(colour, bg) >= target ? colour : null;
  };
  const dark = isDarkColour(bg);
  const step = dark ? 2 : -2;
  const end = dark ? 100 : 0;
  for (let t = start; dark ? t < end : t > end; t += step) {
    const found = meets(t);
    if (found) return found;
  }
  return meets(end) ?? (dark ? '#ffffff' : '#000000');
}

// The colour itself when it reaches the target against `bg`; otherwise the nearest tone of its
// own hue and chroma, away from the background, that does.
export function ensureContrast(colour: string, bg: string, target: number): string {
  if (contrastRatio(colour, bg) >= target) return colour;
  return firstToneMeeting(paletteOf(colour), bg, target, Math.round(toneOf(colour)));
}

// The colour moved by d tones within its own palette (not rounded).
export function shiftTone(colour: string, d: number): string {
  return tone(paletteOf(colour), Math.min(100, Math.max(0, toneOf(colour) + d)));
}

// A hover state: lighter on a dark colour, darker on a light one.
export function hoverShade(colour: string, d: number): string {
  return shiftTone(colour, isDarkColour(colour) ? d : -d);
}

// "R, G, B" for rgba() in style sheets.
export function triple(colour: string): string {
  return channels(colour).join(', ');
}

export function rgba(colour: string, alpha: number): string {
  return `rgba(${channels(colour).join(',')},${alpha})`;
}
