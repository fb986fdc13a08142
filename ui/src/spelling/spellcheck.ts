// The spell checker of the interface: the chosen locales, one checker per locale (the WebAssembly
// Hunspell first, the script checker when it cannot serve), each proven by its canary words, several
// combined into one, and the personal dictionary and the ignore list with their case rules. The
// editors use `loadChecker`, `isCorrect` and `suggestions`; the settings read the engines.
import { emit } from '../app/events';
import { settingsCommands } from '../settings/commands';
import { settingsStore, updateSettings } from '../settings/settingsStore';
import { dictionariesInUse } from '../settings/spellcheckLocales';
import { LOCALE_CANARIES, LOCALE_SPECS, dictionaryUrls, type Engine } from './locales';
import { createScriptChecker } from './scriptChecker';
import { editDistance } from './scriptChecker';
import { instantiateWasmHunspell, type WasmHunspell } from './wasmHunspell';
import { WordSet } from './wordSet';

export type { Engine } from './locales';

export interface Checker {
  engine: Engine;
  locale: string;
  check(word: string): boolean;
  suggest(word: string, limit?: number): string[];
}

// How the module reaches the outside: the dictionaries' texts and the WebAssembly module. The page
// fetches from its own origin; tests hand in files, or a loader that fails.
export interface SpellingSources {
  fetchText(url: string): Promise<{ ok: boolean; status: number; text(): Promise<string> }>;
  loadWasm(): Promise<WasmHunspell>;
}

const pageSources: SpellingSources = {
  fetchText: (url) => fetch(url),
  loadWasm: instantiateWasmHunspell,
};

const SUGGESTION_LIMIT = 5;
const FAULT_BUDGET = 25;
const ROMAN_NUMERAL = /^(?=[MDCLXVI]{2})M{0,3}(?:CM|CD|D?C{0,3})(?:XC|XL|L?X{0,3})(?:IX|IV|V?I{0,3})$/;
const POLISH_ENDING = /^(?:a|e|i|y|u|ą|ę|m|em|ego|emu|owi|owie|ów|om|ami|ach|ow\p{Ll}*)$/u;

// ---- Module state, for the life of the page.

let sources: SpellingSources = pageSources;
const customWords = new WordSet();
const ignoredWords = new WordSet();
// Counts the changes of what the checker does not decide by itself (the personal dictionary, the
// ignored words), so that a verdict kept from before can tell whether it still holds.
let wordListsChanged = 0;
const cache = new Map<string, Promise<Checker>>();
const engines = new Map<string, Engine>();
let wasmState: 'idle' | 'loading' | 'ready' | 'unavailable' = 'idle';
let wasmModule: Promise<WasmHunspell | null> | null = null;
let faults = 0;

// Starts the module afresh with other sources: for the tests, which load real dictionaries from
// files and hand in failing loaders.
export function resetSpelling(next: SpellingSources = pageSources): void {
  sources = next;
  wordListsChanged++;
  customWords.replaceAll([]);
  customList = null;
  ignoredWords.replaceAll([]);
  cache.clear();
  engines.clear();
  wasmState = 'idle';
  wasmModule = null;
  faults = 0;
}

// The list the word set was last built from: the settings' copy changes with every addition or
// removal (here or in the settings), and the set follows it before it is next consulted.
let customList: readonly string[] | null = null;

function refreshCustomWords(): void {
  const list = settingsStore.getState().custom_dictionary ?? [];
  if (list === customList) return;
  wordListsChanged++;
  customList = list;
  customWords.replaceAll(list);
}

function recordEngine(locale: string, engine: Engine): void {
  engines.set(locale, engine);
  emit('spellcheck-engine-resolved', undefined, typeof window === 'undefined' ? undefined : window);
}

// The engine last recorded for a locale, or none.
export function engineOf(locale: string): Engine | null {
  return engines.get(locale) ?? null;
}

// The locales whose checker was last found "unavailable": nothing in them is being checked.
export function unavailableLocales(): string[] {
  return [...engines].filter(([, engine]) => engine === 'unavailable').map(([locale]) => locale);
}

export function announceSettingsChanged(): void {
  emit('spellcheck-settings-changed', undefined, typeof window === 'undefined' ? undefined : window);
}

// ---- The WebAssembly module and its fault budget.

function wasmUsable(): boolean {
  return wasmState === 'ready' && faults < FAULT_BUDGET;
}

function fault(error: unknown): void {
  faults++;
  if (faults <= 5 || faults === FAULT_BUDGET) {
    console.warn(`[spellcheck-wasm] fault ${faults}, treating the word as correctly spelled:`, error);
  }
  if (faults === FAULT_BUDGET) {
    console.warn('[spellcheck-wasm] the fault budget is spent; the checker is off until the interface is reloaded');
  }
}

function loadWasmModule(): Promise<WasmHunspell | null> {
  if (!wasmModule) {
    wasmState = 'loading';
    wasmModule = (async () => {
      try {
        const module = await sources.loadWasm();
        module.installPanicHook();
        console.info(`[spellcheck-wasm] ${module.version()} ready`);
        wasmState = 'ready';
        return module;
      } catch (error) {
        console.warn('[spellcheck-wasm] unavailable, every locale falls back to the script checker:', error);
        wasmState = 'unavailable';
        return null;
      }
    })();
  }
  return wasmModule;
}

// ---- Checkers.

const unavailable = (locale: string): Checker => ({ engine: 'unavailable', locale, check: () => true, suggest: () => [] });

async function fetchDictionary(locale: string): Promise<{ aff: string; dic: string } | { statuses: [number, number] }> {
  const urls = dictionaryUrls(locale);
  const [aff, dic] = await Promise.all([sources.fetchText(urls.aff), sources.fetchText(urls.dic)]);
  if (!aff.ok || !dic.ok) return { statuses: [aff.status, dic.status] };
  const [affText, dicText] = await Promise.all([aff.text(), dic.text()]);
  return { aff: affText, dic: dicText };
}

// The Polish rule: an inflected name ("Kaleth'a") is correct when its stem is.
function polish(base: (word: string) => boolean): (word: string) => boolean {
  return (word) => {
    if (base(word)) return true;
    const at = word.lastIndexOf("'");
    if (at < 1 || !POLISH_ENDING.test(word.slice(at + 1))) return false;
    const stem = word.slice(0, at);
    refreshCustomWords();
    return customWords.has(stem) || base(stem);
  };
}

async function wasmChecker(locale: string): Promise<Checker | null> {
  const module = await loadWasmModule();
  if (!module || !wasmUsable()) return null;
  const files = await fetchDictionary(locale);
  if (!('aff' in files)) {
    console.warn(`[spellcheck-wasm] ${locale}: the dictionary could not be fetched (${files.statuses.join(', ')})`);
    return null;
  }
  let handle: number;
  try {
    handle = module.load(files.aff, files.dic);
  } catch (error) {
    fault(error);
    return null;
  }
  if (handle < 0) {
    console.warn(`[spellcheck-wasm] ${locale}: dictionary rejected: ${module.lastError()}`);
    return null;
  }
  const check = (word: string): boolean => {
    if (!word || !wasmUsable()) return true;
    try {
      return module.check(handle, word);
    } catch (error) {
      fault(error);
      return true;
    }
  };
  const suggest = (word: string, limit: number): string[] => {
    if (!word || !wasmUsable()) return [];
    try {
      return module.suggest(handle, word, limit).filter((s) => typeof s === 'string' && s !== '');
    } catch (error) {
      fault(error);
      return [];
    }
  };
  if (locale !== 'pl-pl') return { engine: 'wasm', locale, check, suggest: (word, limit = SUGGESTION_LIMIT) => suggest(word, limit) };
  return {
    engine: 'wasm',
    locale,
    check: polish(check),
    suggest: (word, limit = SUGGESTION_LIMIT) => {
      const found = suggest(word, limit + 3);
      return found.filter((s) => !(s.includes('-') && found.includes(s.replace(/-/g, ' ')))).slice(0, limit);
    },
  };
}

async function scriptChecker(locale: string): Promise<Checker> {
  const files = await fetchDictionary(locale);
  if (!('aff' in files)) {
    const urls = dictionaryUrls(locale);
    throw new Error(`no dictionary for ${locale} (${files.statuses.join(', ')}); expected at ${urls.aff} and ${urls.dic}`);
  }
  let tag = LOCALE_SPECS[locale]?.scriptTag;
  if (!tag) {
    console.warn(`[spellcheck] ${locale} has no script checker tag; using en_US`);
    tag = 'en_US';
  }
  const checker = createScriptChecker(tag, files.aff, files.dic);
  return { engine: 'script', locale, check: checker.check, suggest: (word, limit = SUGGESTION_LIMIT) => checker.suggest(word, limit) };
}

// The health check: a checker that accepts every known misspelling, or rejects every everyday
// word, cannot be trusted and is replaced by the "unavailable" one.
function proven(checker: Checker): Checker {
  const canaries = LOCALE_CANARIES[checker.locale];
  if (!canaries) {
    console.warn(`[spellcheck] ${checker.locale} has no canary words; trusting its checker`);
    return checker;
  }
  let failure: string | null = null;
  if (canaries.bad.every((word) => checker.check(word))) {
    failure = `accepts known misspellings (${canaries.bad.join(', ')}) — the checker is reporting every word as correct`;
  } else if (canaries.good.every((word) => !checker.check(word))) {
    failure = `rejects everyday words (${canaries.good.join(', ')}) — the dictionary loaded but its contents are unusable`;
  }
  if (!failure) return checker;
  console.warn(`[spellcheck] ${checker.locale} (${checker.engine}) ${failure}`);
  return unavailable(checker.locale);
}

async function buildChecker(locale: string): Promise<Checker> {
  const spec = LOCALE_SPECS[locale];
  if (spec?.wasm) {
    const served = await wasmChecker(locale);
    if (served) return proven(served);
  }
  if (spec && !spec.scriptTag) return unavailable(locale);
  return proven(await scriptChecker(locale));
}

function localeChecker(locale: string): Promise<Checker> {
  const cached = cache.get(locale);
  if (cached) return cached;
  const loading = buildChecker(locale).then(
    (checker) => {
      refreshCustomWords();
      recordEngine(locale, checker.engine);
      return checker;
    },
    (error) => {
      cache.delete(locale);
      recordEngine(locale, 'unavailable');
      throw error;
    },
  );
  cache.set(locale, loading);
  return loading;
}

// Several checkers as one: a word is correct when any accepts it; suggestions interleave.
function combined(checkers: Checker[]): Checker {
  return {
    engine: checkers[0].engine,
    locale: checkers[0].locale,
    check: (word) => checkers.some((c) => c.check(word)),
    suggest(word, limit = SUGGESTION_LIMIT) {
      const lists = checkers.map((c) => c.suggest(word, limit));
      const out: string[] = [];
      for (let i = 0; lists.some((list) => i < list.length); i++) {
        for (const list of lists) if (i < list.length && !out.includes(list[i])) out.push(list[i]);
      }
      return out;
    },
  };
}

// The locales the settings choose: the list, else the main one, else US English; no repeats, at
// most three.
export function chosenLocales(): string[] {
  return dictionariesInUse(settingsStore.getState());
}

// One checker for the chosen locales.
export async function loadChecker(): Promise<Checker> {
  const locales = chosenLocales();
  const settled = await Promise.allSettled(locales.map(localeChecker));
  const loaded = settled.flatMap((s) => {
    if (s.status === 'fulfilled') return [s.value];
    console.warn('[spellcheck]', s.reason);
    return [];
  });
  if (!loaded.length) return unavailable(locales[0]);
  const working = loaded.filter((c) => c.engine !== 'unavailable');
  if (working.length === 0) return loaded[0];
  return working.length === 1 ? working[0] : combined(working);
}

// ---- Judging words.

export function isCorrect(checker: Checker, word: string): boolean {
  refreshCustomWords();
  const normal = word.normalize('NFC');
  return customWords.has(normal) || ignoredWords.has(normal) || ROMAN_NUMERAL.test(normal) || checker.check(normal);
}

// At most five replacements: the personal dictionary's near entries first, then the checker's.
export function suggestions(checker: Checker, word: string): string[] {
  refreshCustomWords();
  const normal = word.normalize('NFC');
  const lower = normal.toLowerCase();
  const allowed = normal.length <= 4 ? 1 : 2;
  const near = customWords
    .entries()
    .filter((entry) => Math.abs(entry.length - normal.length) <= allowed)
    .map((entry, order) => ({ entry, order, distance: editDistance(lower, entry.toLowerCase()) }))
    .filter((c) => c.distance > 0 && c.distance <= allowed)
    .sort((a, b) => a.distance - b.distance || a.order - b.order)
    .slice(0, 2)
    .map((c) => c.entry);
  return [...new Set([...near, ...checker.suggest(normal, SUGGESTION_LIMIT)])].slice(0, SUGGESTION_LIMIT);
}

// Accepts the word until the interface is reloaded.
export function ignoreWord(word: string): void {
  wordListsChanged++;
  ignoredWords.add(word);
}

// Which state of the word lists the verdicts of `isCorrect` follow now: the same number, with the
// same checker, gives the same verdict for the same word.
export function wordListsVersion(): number {
  refreshCustomWords();
  return wordListsChanged;
}

// ---- The personal dictionary: each change keeps the settings' copy and the word set in step.

function tookList(list: string[]): void {
  updateSettings({ custom_dictionary: list });
  refreshCustomWords();
}

export async function addToDictionary(word: string): Promise<void> {
  tookList(await settingsCommands.addToDictionary(word));
}

// Answers the number of words that were new.
export async function addWordsToDictionary(words: string[]): Promise<number> {
  const before = settingsStore.getState().custom_dictionary.length;
  const after = await settingsCommands.addWordsToDictionary(words);
  tookList(after);
  return after.length - before;
}

export async function removeWordsFromDictionary(words: string[]): Promise<void> {
  tookList(await settingsCommands.removeWordsFromDictionary(words));
}
