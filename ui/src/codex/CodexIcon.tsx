// The sixteen icons a codex section can carry, drawn as small line pictures; a name outside the
// sixteen shows "sparkles".
import type { ReactNode } from 'react';

export const SECTION_ICONS = [
  'book-user',
  'map-pin',
  'gem',
  'sparkles',
  'users',
  'scroll',
  'crown',
  'swords',
  'building-2',
  'landmark',
  'wand',
  'skull',
  'flame',
  'mountain',
  'heart',
  'shield',
] as const;

export type SectionIconName = (typeof SECTION_ICONS)[number];

// Each picture on a 24-unit square, stroked in the text colour.
const DRAWINGS: Record<SectionIconName, ReactNode> = {
  'book-user': (
    <>
      <path d="M5 3h13a1 1 0 0 1 1 1v16a1 1 0 0 1-1 1H5z" />
      <path d="M5 3a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2" />
      <circle cx="12" cy="10" r="2.5" />
      <path d="M8.5 16.5c.8-1.8 2-2.6 3.5-2.6s2.7.8 3.5 2.6" />
    </>
  ),
  'map-pin': (
    <>
      <path d="M12 21s-6.5-6.2-6.5-11a6.5 6.5 0 0 1 13 0c0 4.8-6.5 11-6.5 11z" />
      <circle cx="12" cy="10" r="2.3" />
    </>
  ),
  gem: (
    <>
      <path d="M6 3h12l4 6-10 12L2 9z" />
      <path d="M2 9h20M9 3l3 6 3-6M12 21 9 9M12 21l3-12" />
    </>
  ),
  sparkles: (
    <>
      <path d="M10 3l1.6 4.9L16.5 9.5l-4.9 1.6L10 16l-1.6-4.9L3.5 9.5l4.9-1.6z" />
      <path d="M18 14l.8 2.2L21 17l-2.2.8L18 20l-.8-2.2L15 17l2.2-.8z" />
    </>
  ),
  users: (
    <>
      <circle cx="9" cy="8" r="3.2" />
      <path d="M3 20c.6-3.4 3-5.2 6-5.2s5.4 1.8 6 5.2" />
      <path d="M15.5 5.2a3.2 3.2 0 0 1 0 5.6M17.5 14.9c1.9.6 3.1 2.3 3.5 5.1" />
    </>
  ),
  scroll: (
    <>
      <path d="M7 4h11a2 2 0 0 1 2 2v1h-4" />
      <path d="M16 7v11a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-1h11" />
      <path d="M7 4a2 2 0 0 0-2 2v11M9 9h4M9 13h4" />
    </>
  ),
  crown: (
    <>
      <path d="M3 7l4.5 4L12 4l4.5 7L21 7l-2 11H5z" />
      <path d="M5 21h14" />
    </>
  ),
  swords: (
    <>
      <path d="M4 4l10 10M4 4v3.5L13 16.5M4 4h3.5L16.5 13" />
      <path d="M20 4 10 14M20 4v3.5M20 4h-3.5" />
      <path d="M14 17l3 3M17 14l3 3M7 17l-3 3M10 17l-3 3" />
    </>
  ),
  'building-2': (
    <>
      <path d="M4 21V5a1 1 0 0 1 1-1h8a1 1 0 0 1 1 1v16M14 10h5a1 1 0 0 1 1 1v10" />
      <path d="M2 21h20M7.5 8h3M7.5 12h3M7.5 16h3M16.5 14h1M16.5 17h1" />
    </>
  ),
  landmark: (
    <>
      <path d="M3 9l9-5 9 5z" />
      <path d="M5 9v9M9.7 9v9M14.3 9v9M19 9v9M3 21h18M4 18h16" />
    </>
  ),
  wand: (
    <>
      <path d="M4 20 15 9M13 7l4 4" />
      <path d="M18 3v3M16.5 4.5h3M20 9v2M19 10h2M10 3v2M9 4h2" />
    </>
  ),
  skull: (
    <>
      <path d="M12 3a8 8 0 0 0-8 8c0 2.6 1.2 4.4 3 5.5V20h10v-3.5c1.8-1.1 3-2.9 3-5.5a8 8 0 0 0-8-8z" />
      <circle cx="9" cy="11.5" r="1.6" />
      <circle cx="15" cy="11.5" r="1.6" />
      <path d="M10 20v-2M14 20v-2" />
    </>
  ),
  flame: (
    <>
      <path d="M12 21c-3.9 0-6.5-2.6-6.5-6.2 0-3.4 2.3-5.3 3.6-8.3.6 2 1.7 3 2.7 3.6.3-2.5 1.3-4.5 3-6.1.2 3.3 3.7 6 3.7 10.8 0 3.6-2.6 6.2-6.5 6.2z" />
    </>
  ),
  mountain: (
    <>
      <path d="M2 20 9 7l4 7 2.5-3.5L22 20z" />
      <path d="M7.3 10.2 9 11.5l1.8-1.2" />
    </>
  ),
  heart: (
    <>
      <path d="M12 20s-8-4.8-8-10.3A4.4 4.4 0 0 1 12 7a4.4 4.4 0 0 1 8 2.7C20 15.2 12 20 12 20z" />
    </>
  ),
  shield: (
    <>
      <path d="M12 3 4.5 6v5.5c0 4.6 3.2 8 7.5 9.5 4.3-1.5 7.5-4.9 7.5-9.5V6z" />
    </>
  ),
};

export function isSectionIcon(name: string): name is SectionIconName {
  return (SECTION_ICONS as readonly string[]).includes(name);
}

export function CodexIcon({ name, size = 16, title }: { name: string; size?: number; title?: string }) {
  const known = isSectionIcon(name) ? name : 'sparkles';
  return (
    <svg
      className="codex-icon"
      data-icon={known}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      role={title ? 'img' : undefined}
      aria-label={title}
      aria-hidden={title ? undefined : true}
    >
      {title && <title>{title}</title>}
      {DRAWINGS[known]}
    </svg>
  );
}
