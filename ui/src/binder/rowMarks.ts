// What a binder row shows of a document's status and label: how far round the status ring is
// filled, and whether it shows as done.
export interface ColourTag {
  id: string;
  name: string;
  color?: string;
}

// The colour every new status starts with; a ring of that colour takes the row's own ink instead.
export const PLAIN_STATUS_COLOUR = '#8a8578';

export interface StatusRing {
  fraction: number;
  done: boolean;
  status: ColourTag | null;
}

// A status's place in the workflow order: index / (count − 1); the last status is done.
export function statusRing(statuses: ColourTag[], statusId: unknown): StatusRing {
  const index = statuses.findIndex((s) => s.id === statusId);
  if (index < 0) return { fraction: 0, done: false, status: null };
  const done = index === statuses.length - 1;
  return { fraction: done ? 1 : index / (statuses.length - 1), done, status: statuses[index] };
}
