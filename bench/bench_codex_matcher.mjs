// The codex name matcher scanning a 150,000-word manuscript for 300 entries with 600 aliases (the
// interface's module, loaded through Vite under Node) beside one plain regular expression of the
// same alternation run over the same text, then for 2,000 entries with 4,000 aliases beside its own
// 300-entry run: the expression is no peer there, taking minutes under Node. Prints the medians and
// both ratios (aims: at most 1.5 against the expression, and at most 1.5 for 2,000 entries against
// 300, the matcher's time following the text and not the number of names).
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
// Its high bits: the low bits of this generator repeat after a few steps.
const next = () => Math.floor((seed = (seed * 1103515245 + 12345) % 2147483648) / 65536);
const SYLLABLES = ['ka', 'lo', 'mi', 'ren', 'tha', 'vor', 'el', 'sun', 'dra', 'fen', 'gal', 'ith', 'or', 'pa', 'qui', 'sel'];
const word = (parts) => Array.from({ length: parts }, () => SYLLABLES[next() % SYLLABLES.length]).join('');
const capital = (w) => w[0].toUpperCase() + w.slice(1);

function book(count) {
  const entries = Array.from({ length: count }, (_, i) => ({
    id: `e${i}`,
    name: i % 3 === 0 ? `${capital(word(2))} ${capital(word(3))}` : capital(word(3)),
    aliases: JSON.stringify([capital(word(2)) + 'x', capital(word(3)) + 'y']),
    fields: '{}',
  }));
  const names = entries.flatMap((e) => [e.name, ...JSON.parse(e.aliases)]);
  // 150,000 words of ordinary words with a name about one word in 50.
  const words = [];
  for (let i = 0; i < 150000; i++) words.push(next() % 50 === 0 ? names[next() % names.length] : COMMON[next() % COMMON.length]);
  return { entries, names, text: words.join(' ') };
}

const COMMON = 'the harbour lights were burning low when she came down to the water and counted boats'.split(' ');
const escape = (t) => t.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const time = (work) => {
  const start = process.hrtime.bigint();
  const result = work();
  return [Number(process.hrtime.bigint() - start) / 1e6, result];
};

// The median of the matcher on one generated book, and with `withPeer` the plain expression's,
// run in turn with it.
function measure(count, withPeer) {
  const { entries, names, text } = book(count);
  const plain = new RegExp([...names].sort((a, b) => b.length - a.length).map(escape).join('|'), 'giu');
  const matcher = buildNameMatcher(entries);
  const ours = [];
  const peer = [];
  let found = 0;
  let peerFound = 0;
  for (let i = 0; i < runs; i++) {
    const [a, matches] = time(() => matcher.scan(text));
    ours.push(a);
    found = matches.length;
    if (!withPeer) continue;
    const [b, count] = time(() => [...text.matchAll(plain)].length);
    peer.push(b);
    peerFound = count;
  }
  const a = median(ours);
  const size = `${count.toLocaleString('en')} entries, ${(2 * count).toLocaleString('en')} aliases`;
  let line = `codex names in 150,000 words (${size}): matcher ${a.toFixed(1)} ms (${found} names)`;
  if (withPeer) {
    const b = median(peer);
    line += `, one RegExp ${b.toFixed(1)} ms (${peerFound} matches), ratio ${(a / b).toFixed(2)}`;
  }
  console.log(line);
  return a;
}

const small = measure(300, true);
const large = measure(2000, false);
await vite.close();
console.log(`2,000 entries against 300: ratio ${(large / small).toFixed(2)}`);
