// The rules behind the settings views: custom-theme list changes, the builder's theme, word
// lists, dictionary choices, number fields and the dictionary messages.
import { describe, expect, it } from 'vitest';
import { boundedWhole } from './BackupTab';
import { addImportedTheme, deleteCustomTheme, saveBuiltTheme, uniqueThemeName } from './customThemes';
import { addedMessage } from './PersonalDictionary';
import { chooseMainDictionary, dictionariesInUse, addDictionary, removeDictionary } from './spellcheckLocales';
import { builtTheme } from './ThemeBuilder';
import type { CustomTheme } from './themes';
import { parseWordList } from './wordList';

const t = (id: string, name: string): CustomTheme => ({ id, name, seed: '#123456', mode: 'dark' });

describe('custom themes', () => {
  it.each([
    ['Dusk', ['Dawn'], 'Dusk'],
    ['Dusk', ['Dusk', 'Dusk (2)'], 'Dusk (3)'],
    ['Noir', ['Noir', 'Noir (3)'], 'Noir (2)'],
  ])('names an imported %s among %j as %s', (name, taken, expected) => {
    expect(uniqueThemeName(name, taken.map((n, i) => t(String(i), n)))).toBe(expected);
  });

  it('gives each import its own identifier and makes it active', () => {
    let settings = { theme: 'ink-quill', custom_themes: [] as CustomTheme[] };
    settings = addImportedTheme(settings, t('file-id', 'Noir'), 'a');
    settings = addImportedTheme(settings, t('file-id', 'Noir'), 'b');
    expect(settings.custom_themes.map((x) => [x.id, x.name])).toEqual([
      ['a', 'Noir'],
      ['b', 'Noir (2)'],
    ]);
    expect(settings.theme).toBe('custom:b');
  });

  it('replaces a saved theme in place or appends a new one', () => {
    const settings = { theme: 'slate', custom_themes: [t('a', 'A'), t('b', 'B')] };
    expect(saveBuiltTheme(settings, t('a', 'A2')).custom_themes.map((x) => x.name)).toEqual(['A2', 'B']);
    expect(saveBuiltTheme(settings, t('c', 'C'))).toEqual({
      theme: 'custom:c',
      custom_themes: [t('a', 'A'), t('b', 'B'), t('c', 'C')],
    });
  });

  it.each([
    ['custom:a', 'tavlen-dark'],
    ['custom:b', 'custom:b'],
    ['library', 'library'],
  ])('deleting theme a while %s is active leaves %s', (active, after) => {
    const result = deleteCustomTheme({ theme: active, custom_themes: [t('a', 'A'), t('b', 'B')] }, 'a');
    expect(result.theme).toBe(after);
    expect(result.custom_themes.map((x) => x.id)).toEqual(['b']);
  });
});

describe('builtTheme', () => {
  const state = {
    name: '  ',
    chromeSeed: '#101010',
    chromeMode: 'dark' as const,
    pageSeed: '#fafafa',
    pageMode: 'light' as const,
    accent: '#cc6633',
    overrides: {},
    touched: false,
    individualOpen: false,
  };
  it('keeps an older theme without surfaces as it was until a surface is touched', () => {
    const older: CustomTheme = { id: 'o', name: 'Old', seed: '#445566', mode: 'light' };
    expect(builtTheme(state, older)).toEqual({ id: 'o', name: 'Untitled', seed: '#445566', mode: 'light', accent: '#cc6633' });
    expect(builtTheme({ ...state, touched: true, overrides: { caret: '#ff0000' } }, older)).toEqual({
      id: 'o',
      name: 'Untitled',
      seed: '#101010',
      mode: 'dark',
      chrome: { seed: '#101010', mode: 'dark' },
      page: { seed: '#fafafa', mode: 'light' },
      accent: '#cc6633',
      overrides: { caret: '#ff0000' },
    });
  });
});

describe('parseWordList', () => {
  it.each([
    ['\uFEFFapple\r\nbanana', ['apple', 'banana']],
    ['3\nalpha\nbeta\ngamma', ['alpha', 'beta', 'gamma']],
    ['42', []],
    ['- dash\n* star\n• dot\n12. twelve\n3) three', ['dash', 'star', 'dot', 'twelve', 'three']],
    ['# comment\n\n  spaced  ', ['spaced']],
    ['one,two;three', ['one', 'two', 'three']],
    ['one,, two;;;three;', ['one', 'two', 'three']],
    ['New York, Paris', ['New']],
    ['hobbit/S', ['hobbit']],
    ['‘tis’', ["tis'"]],
    ['"quoted".', ['quoted']],
    ['123\n456', []],
    ['café\ncafé\nnaïve', ['café', 'naïve']],
  ])('%j gives %j', (text, words) => {
    expect(parseWordList(text)).toEqual(words);
  });
});

describe('dictionaries', () => {
  it.each([
    [{ spellcheck_locales: ['en-us', 'de-de', 'fr-fr', 'it-it'] }, ['en-us', 'de-de', 'fr-fr']],
    [{ spellcheck_locales: [], spellcheck_locale: 'sv-se' }, ['sv-se']],
    [{ spellcheck_locales: [], spellcheck_locale: '' }, ['en-us']],
    [{ spellcheck_locales: ['pl-pl', 'pl-pl'] }, ['pl-pl']],
  ])('%j uses %j', (settings, inUse) => {
    expect(dictionariesInUse(settings)).toEqual(inUse);
  });

  it.each([
    [['en-us', 'de-de'], 'fr-fr', ['fr-fr', 'de-de']],
    [['en-us', 'de-de'], 'de-de', ['de-de']],
  ])('choosing the main dictionary of %j as %s gives %j', (current, locale, list) => {
    expect(chooseMainDictionary(current, locale)).toEqual(list);
  });

  it('adds at most three and removes any', () => {
    expect(addDictionary(['en-us', 'de-de', 'fr-fr'], 'it-it')).toEqual(['en-us', 'de-de', 'fr-fr']);
    expect(removeDictionary(['en-us', 'de-de'], 'en-us')).toEqual(['de-de']);
  });
});

describe('number fields of the Backup tab', () => {
  it.each([
    ['2', 20, 3, 100, 3],
    ['', 20, 3, 100, 20],
    ['0', 20, 3, 100, 20],
    ['7.6', 20, 3, 100, 8],
    ['250', 500, 100, 5000, 250],
    ['7000', 500, 100, 5000, 5000],
  ])('%j stores %i within its range', (text, fallback, min, max, stored) => {
    expect(boundedWhole(text, fallback, min, max)).toBe(stored);
  });
});

describe('dictionary messages', () => {
  it.each([
    [0, 1, 'That word was already in your dictionary.'],
    [0, 3, 'All 3 words were already in your dictionary.'],
    [1, 1, 'Added 1 word.'],
    [3, 3, 'Added 3 words.'],
    [2, 5, 'Added 2 words. 3 were already there.'],
  ])('%i added of %i: %s', (added, offered, message) => {
    expect(addedMessage(added, offered)).toBe(message);
  });
});
