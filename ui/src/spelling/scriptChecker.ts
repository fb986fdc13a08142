// The Hunspell checker written in script (nspell), with the compound words it does not build
// itself: an index of the compound flags that affixed forms carry, and the splitting of a word
// into parts that may begin, continue and end a compound.
import nspell from 'nspell';
import ruleCodes from 'nspell/lib/util/rule-codes.js';

interface AffixEntry {
  add: string;
  remove: RegExp | string;
  match: RegExp | string;
  continuation: string[];
}
interface AffixRule {
  type: 'PFX' | 'SFX';
  entries: AffixEntry[];
}
// What nspell keeps of the affix file and the dictionary.
interface NSpellInside {
  flags: Record<string, unknown>;
  rules: Record<string, AffixRule>;
  data: Record<string, string[] | null>;
  correct(word: string): boolean;
  suggest(word: string): string[];
}

export interface ScriptChecker {
  check(word: string): boolean;
  // The checker's own candidates (at most 20), ranked, at most `limit`.
  suggest(word: string, limit: number): string[];
  // Whether it builds compound words (the affix file names all three compound flags).
  compounds: boolean;
}

// The optimal-string-alignment distance: insertions, deletions, substitutions and swaps of
// neighbours, each costing 1, over UTF-16 code units.
export function editDistance(a: string, b: string): number {
  const rows = a.length + 1;
  const cols = b.length + 1;
  const d: number[][] = Array.from({ length: rows }, (_, i) => Array.from({ length: cols }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)));
  for (let i = 1; i < rows; i++) {
    for (let j = 1; j < cols; j++) {
      const cost = a[i - 1] === b[j - 1] ? 0 : 1;
      d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost);
      if (i > 1 && j > 1 && a[i - 1] === b[j - 2] && a[i - 2] === b[j - 1]) d[i][j] = Math.min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[rows - 1][cols - 1];
}

const withoutAccents = (word: string) => word.normalize('NFD').replace(/[\u0300-\u036f]/g, '');

// Candidates ordered by their distance from the word without accents, then with them; ties keep
// their order.
export function rankSuggestions(word: string, candidates: string[], limit: number): string[] {
  const plain = withoutAccents(word);
  return candidates
    .map((candidate, index) => ({ candidate, index, loose: editDistance(plain, withoutAccents(candidate)), exact: editDistance(word, candidate) }))
    .sort((a, b) => a.loose - b.loose || a.exact - b.exact || a.index - b.index)
    .slice(0, limit)
    .map((c) => c.candidate);
}

const COMPOUND_FLAGS = ['COMPOUNDBEGIN', 'COMPOUNDMIDDLE', 'COMPOUNDEND'] as const;
type CompoundFlag = (typeof COMPOUND_FLAGS)[number];

// The compound flags that affixed forms carry through their continuation flags: for each derived
// form, the flags of its entries that name no affix rule.
function compoundIndex(inside: NSpellInside, dic: string): Map<string, Set<string>> {
  const index = new Map<string, Set<string>>();
  const lines = dic.split(/\r?\n/).filter((line) => !line.startsWith('\t'));
  for (const line of lines.slice(1)) {
    const entry = line.split(/\s/, 1)[0];
    if (!entry) continue;
    const slash = entry.indexOf('/');
    if (slash < 0) continue;
    const word = entry.slice(0, slash);
    for (const code of ruleCodes(inside.flags, entry.slice(slash + 1)) as string[]) {
      const rule = inside.rules[code];
      if (!rule) continue;
      for (const affix of rule.entries) {
        if (affix.match && !(affix.match as RegExp).test(word)) continue;
        const stem = affix.remove ? word.replace(affix.remove, '') : word;
        const form = rule.type === 'SFX' ? stem + affix.add : affix.add + stem;
        const carried = affix.continuation.filter((flag) => !inside.rules[flag]);
        if (!carried.length) continue;
        const flags = index.get(form) ?? new Set<string>();
        carried.forEach((flag) => flags.add(flag));
        index.set(form, flags);
      }
    }
  }
  return index;
}

export function createScriptChecker(tag: string, aff: string, dic: string): ScriptChecker {
  const inside = nspell(aff, dic) as unknown as NSpellInside;
  const named = (flag: CompoundFlag): string | null => {
    const code = inside.flags[flag];
    return typeof code === 'string' && code ? code : null;
  };
  const compounds = COMPOUND_FLAGS.every((flag) => named(flag) !== null);
  let index: Map<string, Set<string>> | null = null;
  if (compounds) {
    const started = performance.now();
    index = compoundIndex(inside, dic);
    console.info(`[spellcheck] ${tag}: compound index of ${index.size} forms built in ${Math.round(performance.now() - started)} ms`);
  }
  const carries = (word: string, flag: CompoundFlag): boolean => {
    const code = named(flag);
    if (!code) return false;
    const has = (w: string) => !!inside.data[w]?.includes(code) || !!index?.get(w)?.has(code);
    return has(word) || (word.toLowerCase() !== word && has(word.toLowerCase()));
  };
  const minimum = (() => {
    const value = Number.parseInt(String(inside.flags.COMPOUNDMIN ?? ''), 10);
    return Number.isFinite(value) && value > 0 ? value : 3;
  })();
  const isCompound = (word: string): boolean => {
    const tried = new Set<string>();
    const split = (rest: string, first: boolean): boolean => {
      const key = `${first ? 1 : 0}:${rest}`;
      if (tried.has(key)) return false;
      tried.add(key);
      for (let at = minimum; at <= rest.length - minimum; at++) {
        const head = rest.slice(0, at);
        const tail = rest.slice(at);
        if (!carries(head, first ? 'COMPOUNDBEGIN' : 'COMPOUNDMIDDLE')) continue;
        if ((tail.length >= minimum && carries(tail, 'COMPOUNDEND')) || split(tail, false)) return true;
      }
      return false;
    };
    return split(word, true);
  };
  return {
    compounds,
    check: (word) => inside.correct(word) || (compounds && isCompound(word)),
    suggest: (word, limit) => rankSuggestions(word, inside.suggest(word).slice(0, 20), limit),
  };
}
