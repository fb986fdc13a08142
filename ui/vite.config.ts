// Build of the interface: static files with relative URLs, carried inside the executable.
/// <reference types="vitest/config" />
import { readdirSync, readFileSync } from 'node:fs';
import { availableParallelism } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';

// pdf.js reads character maps, standard fonts and picture decoders by name from folders it is
// given; they go beside the page under "pdfjs/" with their names kept.
function pdfjsData(): Plugin {
  const from = fileURLToPath(new URL('node_modules/pdfjs-dist', import.meta.url));
  return {
    name: 'pdfjs-data',
    apply: 'build',
    generateBundle() {
      for (const folder of ['cmaps', 'standard_fonts', 'wasm']) {
        for (const name of readdirSync(join(from, folder))) {
          this.emitFile({ type: 'asset', fileName: `pdfjs/${folder}/${name}`, source: readFileSync(join(from, folder, name)) });
        }
      }
    },
  };
}

export default defineConfig({
  // The page is served from the application's own URI scheme, so every URL stays relative.
  base: './',
  plugins: [pdfjsData()],
  resolve: {
    // The WebAssembly spell checker's ES builds call a CommonJS dependency (nanoid) through a
    // namespace import, which fails at run time; their CommonJS builds require it properly.
    alias: [
      { find: /^hunspell-asm$/, replacement: 'hunspell-asm/dist/cjs/index.js' },
      { find: /^emscripten-wasm-loader$/, replacement: 'emscripten-wasm-loader/dist/cjs/index.js' },
    ],
  },
  build: {
    // Every asset stays a file of its own, served from the application's origin; nothing becomes a
    // data: URL that the content-security policy would have to allow.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    // The page is read from memory inside the executable, so one large script costs no download.
    chunkSizeWarningLimit: 2000,
    // The npm packages whose modules the bundle carries, with their licences, and the manifest of
    // the files it carries (fonts and workers from npm packages among them): the build writes the
    // settings' open-source notices from both.
    license: { fileName: 'licences.json' },
    manifest: true,
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setupSpelling.ts'],
    // Each test file still runs in a process of its own; one process more than the cores keeps
    // them busy while tests wait on timers (the testing library's polling), which left a third
    // of two cores idle.
    maxWorkers: availableParallelism() + 1,
    // The colour utilities' package index imports one module without its ".js" extension, which
    // Node's resolver refuses; Vite's own resolver (as in the build) accepts it.
    server: { deps: { inline: ['@material/material-color-utilities'] } },
  },
});
