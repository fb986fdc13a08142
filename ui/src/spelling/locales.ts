// The spell checker's locales: which checker can serve each, the script checker's tag, and the
// words each checker must accept and reject to be trusted.

export type Engine = 'wasm' | 'script' | 'unavailable';

export interface LocaleSpec {
  // Served by the WebAssembly checker.
  wasm: boolean;
  // The script checker's tag; none where it cannot load the dictionary.
  scriptTag: string | null;
}

export const LOCALE_SPECS: Record<string, LocaleSpec> = {
  'en-us': { wasm: true, scriptTag: 'en_US' },
  'en-gb': { wasm: true, scriptTag: 'en_GB' },
  'en-ca': { wasm: true, scriptTag: 'en_CA' },
  'en-au': { wasm: true, scriptTag: 'en_AU' },
  'es-es': { wasm: true, scriptTag: 'es_ES' },
  'es-mx': { wasm: true, scriptTag: 'es_MX' },
  'de-de': { wasm: true, scriptTag: 'de_DE' },
  'de-ch': { wasm: true, scriptTag: 'de_CH' },
  'fr-fr': { wasm: true, scriptTag: 'fr_FR' },
  'it-it': { wasm: true, scriptTag: null },
  'nl-nl': { wasm: true, scriptTag: null },
  'pt-pt': { wasm: true, scriptTag: 'pt_PT' },
  'sv-se': { wasm: true, scriptTag: null },
  'tr-tr': { wasm: true, scriptTag: 'tr_TR' },
  'nb-no': { wasm: false, scriptTag: 'nb_NO' },
  'pl-pl': { wasm: true, scriptTag: 'pl_PL' },
};

// The health check's words: every good one should be accepted and every bad one rejected.
export const LOCALE_CANARIES: Record<string, { good: string[]; bad: string[] }> = (() => {
  const table: [string[], string[], string[]][] = [
    [['en-us', 'en-gb', 'en-ca', 'en-au'], ['house', 'writing'], ['definately', 'qwrtzxk']],
    [['es-es', 'es-mx'], ['casa', 'escribir'], ['casaaa', 'qwrtzxk']],
    [['de-de', 'de-ch'], ['Haus', 'schön'], ['Hausss', 'qwrtzxk']],
    [['fr-fr'], ['maison', 'écrire'], ['maisonnn', 'qwrtzxk']],
    [['it-it'], ['casa', 'bellissimo'], ['bellisimo', 'qwrtzxk']],
    [['nl-nl'], ['huis', 'schrijven'], ['huisss', 'qwrtzxk']],
    [['pt-pt'], ['casa', 'escrever'], ['casaaa', 'qwrtzxk']],
    [['sv-se'], ['hus', 'skriva'], ['skrivaaa', 'qwrtzxk']],
    [['tr-tr'], ['ev', 'yazmak'], ['yazmakkk', 'qwrtzxk']],
    [['nb-no'], ['hus', 'skrive'], ['skriveee', 'qwrtzxk']],
    [['pl-pl'], ['dom', 'pisać'], ['pisaćć', 'qwrtzxk']],
  ];
  return Object.fromEntries(table.flatMap(([locales, good, bad]) => locales.map((l) => [l, { good, bad }])));
})();

// Where the interface serves a locale's dictionary.
export function dictionaryUrls(locale: string): { aff: string; dic: string } {
  return { aff: `/dictionaries/${locale}/${locale}.aff`, dic: `/dictionaries/${locale}/${locale}.dic` };
}
