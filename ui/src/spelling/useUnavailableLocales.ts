// The locales the spell checker cannot serve, for the settings' warning: read again whenever the
// module records the engine of a locale.
import { useEffect, useState } from 'react';
import { on } from '../app/events';
import { unavailableLocales } from './spellcheck';

export function useUnavailableLocales(): string[] {
  const [locales, setLocales] = useState(unavailableLocales);
  useEffect(() => on('spellcheck-engine-resolved', () => setLocales(unavailableLocales()), { target: window }), []);
  return locales;
}
