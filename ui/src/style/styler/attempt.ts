// Runs one of the styler's commands (a preset or font operation) and shows its failure to the
// author as a toast with the command's own sentence.
import { showToast } from '../../app/appState';

export function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function attempt(action: () => Promise<unknown>): void {
  action().catch((error) => showToast(failureText(error)));
}
