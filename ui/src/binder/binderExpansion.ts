// Which binder nodes are open, per project: kept in memory, saved in the project 400 ms after the
// last change, and read back when a project opens.
import { create } from 'zustand';
import { binderCommands } from './commands';

export const binderExpansion = create<{ open: Record<string, boolean> }>()(() => ({ open: {} }));

let generation = 0;
let saveTimer: ReturnType<typeof setTimeout> | undefined;

function scheduleSave(): void {
  clearTimeout(saveTimer);
  const noted = generation;
  saveTimer = setTimeout(() => {
    if (noted !== generation) return;
    binderCommands.setBinderExpansion(JSON.stringify(binderExpansion.getState().open)).catch(() => {});
  }, 400);
}

export function isExpanded(id: string, fallback = false): boolean {
  const value = binderExpansion.getState().open[id];
  return value === undefined ? fallback : value;
}

export function setExpanded(id: string, open: boolean): void {
  if (binderExpansion.getState().open[id] === open) return;
  binderExpansion.setState((s) => ({ open: { ...s.open, [id]: open } }));
  scheduleSave();
}

export function toggleExpanded(id: string, fallback = false): void {
  setExpanded(id, !isExpanded(id, fallback));
}

// Forgets everything when a project closes; a save still pending for it is dropped.
export function resetBinderExpansion(): void {
  generation += 1;
  clearTimeout(saveTimer);
  binderExpansion.setState({ open: {} });
}

// Reads the project's stored map; entries already set in memory win, and nothing is saved.
export async function loadBinderExpansion(): Promise<void> {
  const noted = generation;
  let stored: unknown = {};
  try {
    const text = await binderCommands.getBinderExpansion();
    if (text !== null && text !== undefined) stored = JSON.parse(text);
  } catch {
    stored = {};
  }
  if (noted !== generation || !stored || typeof stored !== 'object' || Array.isArray(stored)) return;
  const open = { ...binderExpansion.getState().open };
  for (const [id, value] of Object.entries(stored as Record<string, unknown>)) {
    if (typeof value === 'boolean' && !(id in open)) open[id] = value;
  }
  binderExpansion.setState({ open });
}
