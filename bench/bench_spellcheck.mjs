// The spell checker's full recheck of a 50,000-word chapter: the interface's module (the same
// WebAssembly checker and staged en-us dictionary as the page, loaded through Vite under Node)
// beside Debian's `hunspell -l` listing the misspelt words of the same text. Prints the medians
// and their ratio.
//
// Usage: node bench/bench_spellcheck.mjs [runs]   (after a build: it reads build/assets/dictionaries)
import { spawnSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, '..', 'ui');
const staged = path.join(here, '..', 'build', 'assets', 'dictionaries');
const runs = Number(process.argv[2] ?? 7);

const { createServer } = await import(path.join(ui, 'node_modules', 'vite', 'dist', 'node', 'index.js'));
// Without the interface's own build settings: Node loads the WebAssembly checker's package itself,
// as the interface's tests do.
const vite = await createServer({
  configFile: false,
  root: ui,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false },
  ssr: { external: ['hunspell-asm'] },
  appType: 'custom',
});
const load = (file) => vite.ssrLoadModule(file);
const { getSchema } = await load('@tiptap/core');
const { vocabularyExtensions } = await load('/src/editor/editorExtensions.ts');
const spelling = await load('/src/spelling/spellcheck.ts');
const { flagged } = await load('/src/spelling/spellcheckExtension.ts');

// A chapter of 50,000 words in paragraphs of 120, about one word in 40 misspelt.
const WORDS = 'the harbour lights were burning low when she came down to the water and counted boats drifting past'.split(' ');
const MISSPELT = ['wrold', 'becuase', 'definately', 'recieve', 'seperate'];
const paragraphs = [];
for (let p = 0, n = 0; n < 50000; p++) {
  const words = [];
  for (let i = 0; i < 120 && n < 50000; i++, n++) words.push(n % 40 === 39 ? MISSPELT[n % MISSPELT.length] : WORDS[(n * 7 + p) % WORDS.length]);
  paragraphs.push(`${words.join(' ')}.`);
}
const text = paragraphs.join('\n');

spelling.resetSpelling({
  fetchText: async (url) => {
    const body = await readFile(path.join(staged, url), 'utf8');
    return { ok: true, status: 200, text: async () => body };
  },
  loadWasm: (await load('/src/spelling/wasmHunspell.ts')).instantiateWasmHunspell,
});
const checker = await spelling.loadChecker();
const schema = getSchema(vocabularyExtensions());
const doc = schema.nodeFromJSON({
  type: 'doc',
  content: paragraphs.map((t) => ({ type: 'paragraph', content: [{ type: 'text', text: t }] })),
});

const median = (times) => times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
const time = (work) => {
  const start = process.hrtime.bigint();
  const result = work();
  return [Number(process.hrtime.bigint() - start) / 1e6, result];
};

const ours = [];
let flaggedCount = 0;
for (let i = 0; i < runs; i++) {
  const [ms, marks] = time(() => flagged(checker, doc));
  ours.push(ms);
  flaggedCount = marks.length;
}
const peer = [];
let peerCount = 0;
const dictionary = path.join(staged, 'dictionaries', 'en-us', 'en-us');
for (let i = 0; i < runs; i++) {
  const [ms, result] = time(() => spawnSync('hunspell', ['-l', '-d', dictionary], { input: text, encoding: 'utf8' }));
  if (result.error || result.status !== 0) throw new Error(`hunspell -l failed: ${result.error ?? result.stderr}`);
  peer.push(ms);
  peerCount = result.stdout.split('\n').filter(Boolean).length;
}
await vite.close();
const [a, b] = [median(ours), median(peer)];
console.log(`spell check of 50,000 words: module ${a.toFixed(1)} ms (${flaggedCount} flagged, ${checker.engine}), hunspell -l ${b.toFixed(1)} ms (${peerCount} listed), ratio ${(a / b).toFixed(2)}`);
