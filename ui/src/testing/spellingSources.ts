// The spell checker's sources in the tests: the dictionaries as the build stages them
// (scripts/build.sh runs before the interface's tests), read from files, and the real WebAssembly
// checker. Set up for every test file, so that editors made in tests check their words as the
// page's do.
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { SpellingSources } from '../spelling/spellcheck';
import { instantiateWasmHunspell } from '../spelling/wasmHunspell';

const STAGED = join(dirname(fileURLToPath(import.meta.url)), '../../../build/assets/dictionaries');

async function fromFiles(url: string) {
  try {
    const text = await readFile(STAGED + url, 'utf8');
    return { ok: true, status: 200, text: async () => text };
  } catch {
    return { ok: false, status: 404, text: async () => '' };
  }
}

export function testSpellingSources(loadWasm: SpellingSources['loadWasm'] = instantiateWasmHunspell): SpellingSources {
  return { fetchText: fromFiles, loadWasm };
}
