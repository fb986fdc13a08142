// The rules of a date typed part by part: the parts in the order the author's language writes
// them, when a typed part is complete, and the parts read as an ISO date.

export type PartName = 'day' | 'month' | 'year';

export interface DatePart {
  name: PartName;
  digits: number; // the most digits the part takes
}

const PART_DIGITS: Record<PartName, number> = { day: 2, month: 2, year: 4 };

// The parts in the order the language writes a numeric date (11/22/2000, 22.11.2000, 2000/11/22),
// and the mark between them; day, month, year when the language cannot say.
export function dateLayout(language?: string): { parts: DatePart[]; separator: string } {
  try {
    const shown = new Intl.DateTimeFormat(language, { year: 'numeric', month: '2-digit', day: '2-digit', timeZone: 'UTC' }).formatToParts(
      new Date(Date.UTC(2000, 10, 22)),
    );
    const names = shown.map((p) => p.type).filter((t): t is PartName => t === 'day' || t === 'month' || t === 'year');
    const separator = shown.find((p) => p.type === 'literal')?.value.trim() || '/';
    if (names.length === 3 && new Set(names).size === 3) return { parts: names.map((name) => ({ name, digits: PART_DIGITS[name] })), separator };
  } catch {
    // an unknown language: the fallback below
  }
  return { parts: (['day', 'month', 'year'] as const).map((name) => ({ name, digits: PART_DIGITS[name] })), separator: '/' };
}

// True when a part typed so far takes no further digit: it is full, or its first digit cannot
// begin a two-digit month (above 1) or day (above 3).
export function partComplete(part: DatePart, text: string): boolean {
  if (text.length >= part.digits) return true;
  if (text.length !== 1 || part.name === 'year') return false;
  return Number(text) > (part.name === 'month' ? 1 : 3);
}

// The ISO date ("1989-04-01") of the typed parts, or null when they are not a date of a
// four-digit year, a month 1 to 12 and a day that the month has.
export function isoOfParts(parts: Record<PartName, string>): string | null {
  const [y, m, d] = [parts.year, parts.month, parts.day].map((t) => (/^\d+$/.test(t) ? Number(t) : NaN));
  if (parts.year.length !== 4 || !(m >= 1 && m <= 12) || !(d >= 1)) return null;
  if (d > new Date(Date.UTC(y, m, 0)).getUTCDate()) return null;
  return `${parts.year}-${String(m).padStart(2, '0')}-${String(d).padStart(2, '0')}`;
}

// The parts of an ISO date for the fields; empty parts for anything else.
export function partsOfIso(iso: string): Record<PartName, string> {
  const found = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  return found ? { year: found[1], month: found[2], day: found[3] } : { year: '', month: '', day: '' };
}
