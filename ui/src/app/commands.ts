// The one way to call the back end: a command by name with its arguments, and the fallback that
// a read answers in place of a failure.
import { invoke } from './bridge';

// Calls a command by name; rejects with the command's error text unchanged.
export function callCommand<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(cmd, args);
}

// Answers `fallback` instead of rejecting.
export async function orElse<T>(call: Promise<T>, fallback: T): Promise<T> {
  try {
    return await call;
  } catch {
    return fallback;
  }
}
