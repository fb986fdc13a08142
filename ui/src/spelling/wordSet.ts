// A set of words that spell checking accepts (the personal dictionary, the ignore list) with the
// case rules that let an entry cover its other spellings: an entry in lower case covers the word
// capitalised and in capitals, a capitalised entry the capitalised and the all-capitals forms, an
// all-capitals or mixed-case entry only itself.

export type CaseClass = 'lower' | 'title' | 'upper' | 'mixed';
const RANK: Record<Exclude<CaseClass, 'mixed'>, number> = { lower: 0, title: 1, upper: 2 };

// Single quotation marks read as the apostrophe.
export function withApostrophes(word: string): string {
  return word.replace(/[\u2018\u2019]/g, "'");
}

export function caseClass(word: string): CaseClass {
  if (word === word.toLowerCase()) return 'lower';
  if (word === word.toUpperCase()) return 'upper';
  const [first = ''] = word;
  if (word === first.toUpperCase() + word.slice(first.length).toLowerCase()) return 'title';
  return 'mixed';
}

export class WordSet {
  private readonly words = new Set<string>();
  // The entries under their lower-case form.
  private readonly byLower = new Map<string, Set<string>>();

  add(word: string): void {
    const entry = withApostrophes(word).trim();
    if (!entry || this.words.has(entry)) return;
    this.words.add(entry);
    const key = entry.toLowerCase();
    const entries = this.byLower.get(key) ?? new Set<string>();
    entries.add(entry);
    this.byLower.set(key, entries);
  }

  remove(word: string): void {
    const entry = withApostrophes(word);
    if (!this.words.delete(entry)) return;
    const key = entry.toLowerCase();
    this.byLower.get(key)?.delete(entry);
    if (this.byLower.get(key)?.size === 0) this.byLower.delete(key);
  }

  replaceAll(words: Iterable<string>): void {
    this.words.clear();
    this.byLower.clear();
    for (const word of words) this.add(word);
  }

  has(word: string): boolean {
    const wanted = withApostrophes(word);
    if (this.words.has(wanted)) return true;
    const kind = caseClass(wanted);
    if (kind === 'mixed') return false;
    for (const entry of this.byLower.get(wanted.toLowerCase()) ?? []) {
      const entryKind = caseClass(entry);
      if (entryKind !== 'mixed' && RANK[kind] >= RANK[entryKind]) return true;
    }
    return false;
  }

  entries(): string[] {
    return [...this.words];
  }
}
