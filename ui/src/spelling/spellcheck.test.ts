// The spell-check module on the real checkers and the dictionaries the build stages: the chosen
// locales, the personal dictionary's case rules, numerals, suggestions, combined locales, the
// Polish rule, compounds, and what happens when the WebAssembly checker fails or misbehaves.
import { beforeEach, describe, expect, it } from 'vitest';
import { settingsStore } from '../settings/settingsStore';
import { testSpellingSources as sources } from '../testing/spellingSources';
import { createScriptChecker } from './scriptChecker';
import { chosenLocales, engineOf, isCorrect, loadChecker, resetSpelling, suggestions, type Checker } from './spellcheck';
import type { WasmHunspell } from './wasmHunspell';

function choose(locales: string[], words: string[] = []): void {
  settingsStore.setState({ spellcheck_locales: locales, spellcheck_locale: locales[0] ?? 'en-us', custom_dictionary: words });
}

// A checker that knows no word at all, to see what the module accepts by itself.
const knowsNothing: Checker = { engine: 'wasm', locale: 'en-us', check: () => false, suggest: () => [] };

beforeEach(() => {
  resetSpelling(sources());
  choose(['en-us']);
});

describe('the chosen locales', () => {
  it.each([
    [[], 'de-ch', ['de-ch']],
    [['en-us', 'en-us', 'fr-fr', 'de-de', 'es-es'], 'en-us', ['en-us', 'fr-fr', 'de-de']],
  ])('%j with %s gives %j', (list, main, expected) => {
    settingsStore.setState({ spellcheck_locales: list, spellcheck_locale: main });
    expect(chosenLocales()).toEqual(expected);
  });
});

describe('words the module accepts by itself', () => {
  it.each([
    [['kaleth'], { Kaleth: true, KALETH: true, kaleth: true, KaLeth: false }],
    [['Kaleth'], { Kaleth: true, KALETH: true, kaleth: false }],
    [['KALETH'], { KALETH: true, Kaleth: false }],
    [['Thessaly\u2019s'], { "Thessaly's": true }],
    [[], { XIV: true, MMXXIV: true, Mix: false, I: false, IIII: false }],
  ])('with %j in the dictionary', (words, expected) => {
    choose(['en-us'], words);
    for (const [word, correct] of Object.entries(expected)) expect(isCorrect(knowsNothing, word), word).toBe(correct);
  });

  it('suggests near entries of the personal dictionary only within their distance', () => {
    choose(['en-us'], ['kaleth', 'vorn', 'Thessaly']);
    // Three letters: one edit at most, so "vorn" (two away from "vxr") is not offered.
    expect(suggestions(knowsNothing, 'vxr')).toEqual([]);
    expect(suggestions(knowsNothing, 'vorm')).toEqual(['vorn']);
    // Seven letters: two edits allowed.
    expect(suggestions(knowsNothing, 'Thesaaly')).toEqual(['Thessaly']);
    expect(suggestions(knowsNothing, 'kalteh')).toEqual(['kaleth']);
  });
});

describe('the checkers', () => {
  it('checks and suggests in US English through WebAssembly', async () => {
    const checker = await loadChecker();
    expect(checker.engine).toBe('wasm');
    expect(isCorrect(checker, 'writing')).toBe(true);
    expect(isCorrect(checker, 'wrold')).toBe(false);
    expect(suggestions(checker, 'wrold')).toContain('world');
  });

  it('accepts a word of either language and interleaves their suggestions', async () => {
    choose(['en-us', 'de-de']);
    const both = await loadChecker();
    expect(['house', 'Haus', 'schön'].every((w) => isCorrect(both, w))).toBe(true);
    expect(isCorrect(both, 'Hausss')).toBe(false);
    choose(['en-us']);
    const english = (await loadChecker()).suggest('Hause');
    choose(['de-de']);
    const german = (await loadChecker()).suggest('Hause');
    const expected: string[] = [];
    for (let i = 0; i < Math.max(english.length, german.length); i++) {
      for (const list of [english, german]) if (i < list.length && !expected.includes(list[i])) expected.push(list[i]);
    }
    expect(both.suggest('Hause')).toEqual(expected);
  });

  it('reads Polish inflections of a name in the personal dictionary', async () => {
    choose(['pl-pl'], ['Kaleth']);
    const checker = await loadChecker();
    expect(checker.engine).toBe('wasm');
    expect(isCorrect(checker, 'pisać')).toBe(true);
    expect(isCorrect(checker, "Kaleth'a")).toBe(true);
    expect(isCorrect(checker, "Kaleth'owie")).toBe(true);
    expect(isCorrect(checker, "Kaleth'xyz")).toBe(false);
  });

  it('builds compounds in the script checker from the compound flags', () => {
    const aff = ['SET UTF-8', 'COMPOUNDMIN 3', 'COMPOUNDBEGIN B', 'COMPOUNDMIDDLE M', 'COMPOUNDEND E', 'SFX S Y 1', 'SFX S 0 s/BM .', ''].join('\n');
    const dic = ['3', 'haus/S', 'tür/E', 'boot/BE', ''].join('\n');
    const checker = createScriptChecker('de_DE', aff, dic);
    expect(checker.compounds).toBe(true);
    const cases: [string, boolean][] = [
      ['hausstür', true], // "hauss" begins (a derived form's flags), "tür" ends
      ['bootboot', true],
      ['boothausstür', true], // "hauss" may stand in the middle too
      ['haustür', false], // "haus" itself may not begin a compound
      ['türboot', false], // "tür" may only end one
      ['boottü', false], // parts shorter than COMPOUNDMIN
    ];
    expect(cases.map(([word]) => [word, checker.check(word)])).toEqual(cases);
  });
});

describe('when the WebAssembly checker cannot serve', () => {
  it('serves US English by the script checker and leaves Swedish unchecked', async () => {
    resetSpelling(sources(() => Promise.reject(new Error('WebAssembly is not available'))));
    choose(['en-us']);
    const english = await loadChecker();
    expect([english.engine, engineOf('en-us')]).toEqual(['script', 'script']);
    expect(isCorrect(english, 'wrold')).toBe(false);
    choose(['sv-se']);
    const swedish = await loadChecker();
    expect([swedish.engine, engineOf('sv-se')]).toEqual(['unavailable', 'unavailable']);
    expect(isCorrect(swedish, 'qwrtzxk')).toBe(true);
  });

  // A module that answers every word with `check`, as a broken build of it might.
  const module = (check: () => boolean, calls = { n: 0 }): (() => Promise<WasmHunspell>) => () =>
    Promise.resolve({
      load: () => 0,
      lastError: () => '',
      check: () => {
        calls.n++;
        return check();
      },
      suggest: () => [],
      installPanicHook: () => {},
      version: () => 'test',
    });

  it('does not trust a checker that accepts every misspelling', async () => {
    resetSpelling(sources(module(() => true)));
    choose(['it-it']);
    expect((await loadChecker()).engine).toBe('unavailable');
    expect(engineOf('it-it')).toBe('unavailable');
  });

  it('switches the module off after 25 throws', async () => {
    const calls = { n: 0 };
    let thrown = 0;
    resetSpelling(
      sources(
        module(() => {
          // The canaries pass; then every call throws.
          if (calls.n <= 2) return calls.n === 1;
          thrown++;
          throw new Error('unreachable executed');
        }, calls),
      ),
    );
    choose(['nl-nl']);
    const checker = await loadChecker();
    expect(checker.engine).toBe('wasm');
    for (let i = 0; i < 40; i++) expect(checker.check(`woord${i}`)).toBe(true);
    expect(thrown).toBe(25);
  });
});
