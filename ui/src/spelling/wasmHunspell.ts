// The WebAssembly Hunspell checker behind the small interface the spell checker uses: load a
// dictionary from its two texts into a handle, check and suggest with a handle. The module
// (hunspell-asm, whose script carries the WebAssembly bytes as Base64, so nothing is fetched) is
// instantiated once, on first use; every call may throw, which the caller counts as a fault.
import type { Hunspell, HunspellFactory } from 'hunspell-asm';
import asmPackage from 'hunspell-asm/package.json';

export interface WasmHunspell {
  // A handle for the dictionary of these two texts; negative when it could not be loaded.
  load(aff: string, dic: string): number;
  // The text of the last failure.
  lastError(): string;
  check(handle: number, word: string): boolean;
  suggest(handle: number, word: string, max: number): string[];
  // Lets an abort inside the module surface as a thrown error rather than a dead page.
  installPanicHook(): void;
  version(): string;
}

// Instantiates the module; rejects when WebAssembly or the module cannot be loaded.
export async function instantiateWasmHunspell(): Promise<WasmHunspell> {
  const { loadModule } = await import('hunspell-asm');
  const factory: HunspellFactory = await loadModule();
  const checkers = new Map<number, Hunspell>();
  const encoder = new TextEncoder();
  let lastError = '';
  let next = 0;
  let panicked = false;
  const live = (handle: number): Hunspell => {
    if (panicked) throw new Error('the checker aborted earlier');
    const checker = checkers.get(handle);
    if (!checker) throw new Error(`no dictionary under handle ${handle}`);
    return checker;
  };
  return {
    load(aff, dic) {
      try {
        const id = next++;
        const affPath = factory.mountBuffer(encoder.encode(aff), `d${id}.aff`);
        const dicPath = factory.mountBuffer(encoder.encode(dic), `d${id}.dic`);
        checkers.set(id, factory.create(affPath, dicPath));
        // Hunspell keeps what it read; the mounted copies are not needed again.
        factory.unmount(affPath);
        factory.unmount(dicPath);
        return id;
      } catch (error) {
        lastError = String(error);
        return -1;
      }
    },
    lastError: () => lastError,
    check: (handle, word) => live(handle).spell(word),
    suggest: (handle, word, max) => live(handle).suggest(word).slice(0, Math.max(0, max)),
    installPanicHook() {
      // An abort inside the module rejects with a RuntimeError; from then on it is not trusted.
      const listen = typeof window !== 'undefined' ? window : undefined;
      listen?.addEventListener('unhandledrejection', (event) => {
        if (String(event.reason).includes('RuntimeError')) panicked = true;
      });
    },
    version: () => `hunspell-asm ${asmPackage.version}`,
  };
}
