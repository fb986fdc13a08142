// What the editors read of the codex without knowing it: the page-wide matcher of entry names that
// the codex views hand over (for underlining names and revealing an entry's first mention).
import { emit } from '../app/events';

export interface CodexTextMatch {
  entryId: string;
  start: number;
  end: number;
}

export interface CodexTextMatcher {
  scan(text: string): CodexTextMatch[];
}

let matcher: CodexTextMatcher | null = null;

// Replaces the matcher (null: names are not underlined) and tells the editors.
export function setCodexMatcher(next: CodexTextMatcher | null): void {
  matcher = next;
  emit('codex-mentions-changed', undefined, window);
}

export function codexMatcher(): CodexTextMatcher | null {
  return matcher;
}

let revealMatcher: (() => CodexTextMatcher | null) | null = null;

// The matcher a reveal scans with, built on demand from every entry (also while underlining is off).
export function setCodexRevealMatcher(build: (() => CodexTextMatcher | null) | null): void {
  revealMatcher = build;
}

export function codexRevealMatcher(): CodexTextMatcher | null {
  return revealMatcher?.() ?? null;
}

// What the editor tells the codex's entry menu about an "@" typed in the text.
export interface CodexAtQuery {
  // The text typed after the at sign.
  query: string;
  // The at sign's box on the screen, and the caret's.
  rect: { left: number; top: number; bottom: number };
  docId: string | null;
  // Replaces the at sign and the query with a name.
  choose(name: string): void;
  // Closes the menu and keeps it closed for this at sign.
  dismiss(): void;
}

export interface CodexAtPicker {
  show(query: CodexAtQuery): void;
  close(): void;
  // A key pressed while the menu shows; true when the menu took it.
  key(event: KeyboardEvent): boolean;
}

let atPicker: CodexAtPicker | null = null;

export function registerCodexAtPicker(picker: CodexAtPicker | null): void {
  atPicker = picker;
}

export function codexAtPicker(): CodexAtPicker | null {
  return atPicker;
}
