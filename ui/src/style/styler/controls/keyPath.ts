// Reading and writing one value of the style by its dotted key path.
import type { ProjectStyleConfig } from '../../styleConfig';
import type { KeyPath } from './fieldSpec';

type Bag = Record<string, unknown>;

export function readAt(config: ProjectStyleConfig, path: KeyPath): unknown {
  let here: unknown = config;
  for (const key of path.split('.')) {
    if (typeof here !== 'object' || here === null) return undefined;
    here = (here as Bag)[key];
  }
  return here;
}

// Stores `value` at `path` in `config` (a copy being edited); records on the way that are missing
// are made.
export function writeAt(config: ProjectStyleConfig, path: KeyPath, value: unknown): void {
  const keys = path.split('.');
  let here = config as unknown as Bag;
  for (const key of keys.slice(0, -1)) {
    const next = here[key];
    if (typeof next !== 'object' || next === null) here[key] = {};
    here = here[key] as Bag;
  }
  here[keys[keys.length - 1]] = value;
}
