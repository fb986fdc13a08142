// The spell checker's dictionaries as the settings choose them: the main one first, at most three.

// The dictionaries the spell checker offers, in this order.
export const SPELLCHECK_DICTIONARIES: readonly [string, string][] = [
  ['en-us', 'English (US)'],
  ['en-gb', 'English (UK)'],
  ['en-ca', 'English (Canada)'],
  ['en-au', 'English (Australia)'],
  ['es-es', 'Español (España)'],
  ['es-mx', 'Español (México)'],
  ['de-de', 'Deutsch (Deutschland)'],
  ['de-ch', 'Deutsch (Schweiz)'],
  ['fr-fr', 'Français'],
  ['it-it', 'Italiano'],
  ['nl-nl', 'Nederlands'],
  ['pt-pt', 'Português (Portugal)'],
  ['sv-se', 'Svenska'],
  ['tr-tr', 'Türkçe'],
  ['nb-no', 'Norsk (Bokmål)'],
  ['pl-pl', 'Polski'],
];

export const MAX_DICTIONARIES = 3;

export function dictionaryLabel(locale: string): string {
  return SPELLCHECK_DICTIONARIES.find(([value]) => value === locale)?.[1] ?? locale;
}

function tidy(locales: readonly string[]): string[] {
  return [...new Set(locales)].slice(0, MAX_DICTIONARIES);
}

// The dictionaries in use: the stored list, else the main dictionary, else US English.
export function dictionariesInUse(settings: { spellcheck_locales?: string[]; spellcheck_locale?: string }): string[] {
  const list = settings.spellcheck_locales ?? [];
  return tidy(list.length > 0 ? list : [settings.spellcheck_locale || 'en-us']);
}

// A new main dictionary replaces the old one; the extras keep their order.
export function chooseMainDictionary(current: readonly string[], locale: string): string[] {
  return tidy([locale, ...current.slice(1).filter((l) => l !== locale)]);
}

export function addDictionary(current: readonly string[], locale: string): string[] {
  return tidy([...current, locale]);
}

export function removeDictionary(current: readonly string[], locale: string): string[] {
  return tidy(current.filter((l) => l !== locale));
}

// The settings a changed list is stored as; an empty list stores nothing.
export function dictionarySettings(list: string[]): { spellcheck_locales?: string[]; spellcheck_locale?: string } {
  return list.length === 0 ? {} : { spellcheck_locales: list, spellcheck_locale: list[0] };
}
