// The one checker that every editor of this page shares: none while checking is off or before it
// has loaded, else the checker of the chosen locales.
import { settingsStore } from '../settings/settingsStore';
import { loadChecker, type Checker } from './spellcheck';

let current: Checker | null = null;
let generation = 0;

export function sharedChecker(): Checker | null {
  return current;
}

// Loads the checker as the settings now say; answers it, or none when checking is off. A load
// overtaken by a later one answers what the later one brings, and a failed load leaves checking as
// it was.
export async function reloadSharedChecker(): Promise<Checker | null> {
  const mine = ++generation;
  if (settingsStore.getState().spellcheck_enabled === false) {
    current = null;
    return null;
  }
  try {
    const checker = await loadChecker();
    if (mine === generation) current = checker;
  } catch (error) {
    console.warn('[spellcheck] the checker could not be loaded:', error);
  }
  return current;
}
