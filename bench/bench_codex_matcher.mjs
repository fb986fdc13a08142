// The codex name matcher scanning a 150,000-word manuscript for 300 entries with 600 aliases (the
// interface's module, loaded through Vite under Node) beside one plain regular expression of the
// same alternation run over the same text. Prints the medians and their ratio (aim: at most 1.5).
//
// Usage: node bench/bench_codex_matcher.mjs [runs]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const ui = path.join(here, '..', 'ui');
const runs = Number(process.argv[2] ?? 7);

const { createServer } = await import(path.join(ui, 'node_modules', 'vite', 'dist', 'node', 'index.js'));
const vite = await createServer({
  configFile: false,
  root: ui,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false },
  appType: 'custom',
});
const { buildNameMatcher } = await vite.ssrLoadModule('/src/codex/nameMatcher.ts');

// A deterministic stream of made-up words, so every run scans the same text.
let seed = 7;
const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
const SYLLABLES = ['ka', 'lo', 'mi', 'ren', 'tha', 'vor', 'el', 'sun', 'dra', 'fen', 'gal', 'ith', 'or', 'pa', 'qui', 'sel'];
const word = (parts) => Array.from({ length: parts }, () => SYLLABLES[next() % SYLLABLES.length]).join('');
const capital = (w) => w[0].toUpperCase() + w.slice(1);

const entries = Array.from({ length: 300 }, (_, i) => ({
  id: `e${i}`,
  name: i % 3 === 0 ? `${capital(word(2))} ${capital(word(3))}` : capital(word(3)),
  aliases: JSON.stringify([capital(word(2)) + 'x', capital(word(3)) + 'y']),
  fields: '{}',
}));
const names = entries.flatMap((e) => [e.name, ...JSON.parse(e.aliases)]);

// 150,000 words of ordinary words with a name about one word in 50.
const COMMON = 'the harbour lights were burning low when she came down to the water and counted boats'.split(' ');
const words = [];
for (let i = 0; i < 150000; i++) words.push(next() % 50 === 0 ? names[next() % names.length] : COMMON[next() % COMMON.length]);
const text = words.join(' ');

const escape = (t) => t.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
const plain = new RegExp([...names].sort((a, b) => b.length - a.length).map(escape).join('|'), 'giu');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const time = (work) => {
  const start = process.hrtime.bigint();
  const result = work();
  return [Number(process.hrtime.bigint() - start) / 1e6, result];
};

const matcher = buildNameMatcher(entries);
const ours = [];
const peer = [];
let found = 0;
let peerFound = 0;
for (let i = 0; i < runs; i++) {
  const [a, matches] = time(() => matcher.scan(text));
  ours.push(a);
  found = matches.length;
  const [b, count] = time(() => [...text.matchAll(plain)].length);
  peer.push(b);
  peerFound = count;
}
await vite.close();
const [a, b] = [median(ours), median(peer)];
console.log(
  `codex names in 150,000 words (300 entries, 600 aliases): matcher ${a.toFixed(1)} ms (${found} names), one RegExp ${b.toFixed(1)} ms (${peerFound} matches), ratio ${(a / b).toFixed(2)}`,
);
