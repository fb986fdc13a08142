// The one way to call the back end: a command by name with its arguments, and the fallback that
// a read answers in place of a failure.
import { invoke } from './bridge';

// SQLite's sentence for a damaged file. A command that meets it means the open book (if any)
// needs the repair, whatever the command was.
const DAMAGED_FILE = 'database disk image is malformed';
let onDamagedFile: (() => void) | null = null;

// Who hears that a command met a damaged file (the workspace, which offers the repair).
export function whenFileDamaged(handler: (() => void) | null): void {
  onDamagedFile = handler;
}

// Calls a command by name; rejects with the command's error text unchanged.
export function callCommand<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(cmd, args).catch((error: unknown) => {
    if (onDamagedFile && String(error).includes(DAMAGED_FILE)) onDamagedFile();
    throw error;
  });
}

// Answers `fallback` instead of rejecting.
export async function orElse<T>(call: Promise<T>, fallback: T): Promise<T> {
  try {
    return await call;
  } catch {
    return fallback;
  }
}
