// The timeline's records as the back end answers them, and the palette its views share.

export interface TimelineEvent {
  id: string;
  title: string;
  description: string;
  story_date_label: string;
  story_sort_key: number;
  plotline_id: string | null;
  document_id: string | null;
  created_at: string;
  updated_at: string;
  end_sort_key: number | null;
  // The JSON text of an array of codex entry ids.
  linked_entry_ids: string;
}

export interface TimelinePlotline {
  id: string;
  name: string;
  color: string;
  position: number;
  codex_entry_id: string | null;
  created_at: string;
}

export interface TimelineMarker {
  id: string;
  label: string;
  start_key: number;
  end_key: number | null;
  color: string;
  draw_band: boolean;
  created_at: string;
}

// The seven named colours of new plotlines, entry lanes and periods.
export const PALETTE: readonly { name: string; color: string }[] = [
  { name: 'Clay', color: '#8a7a63' },
  { name: 'Amber', color: '#d4a853' },
  { name: 'Rose', color: '#c9566b' },
  { name: 'Sage', color: '#5a8c6e' },
  { name: 'Slate', color: '#5a7a94' },
  { name: 'Lavender', color: '#8b7db8' },
  { name: 'Terracotta', color: '#b06840' },
];
export const PALETTE_COLOURS = PALETTE.map((p) => p.color);
